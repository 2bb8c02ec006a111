#pragma once

#include "app/Style/WholeTextEdit.h"

#include <QString>
#include <functional>

namespace vexa::app {

// A text field that edits a draft of its owner's value and hands the draft
// over on Return, when it loses the focus, and when it goes away changed.
// While it has the focus a change of the owner's value is not shown; after
// Return it shows what the owner stored. It wraps and grows with its text.
class CommitField : public WholeTextEdit {
    Q_OBJECT

  public:
    using Commit = std::function<void(const QString& draft)>;
    CommitField(const QString& prompt, Commit commit, QWidget* parent = nullptr);
    ~CommitField() override;

    // The owner's value; shown at once unless the field has the focus.
    void setText(const QString& text);
    const QString& text() const { return text_; }
    QString draft() const { return wholeText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showDraft(const QString& draft);
    int heightForText() const;

    Commit commit_;
    QString text_;
};

} // namespace vexa::app
