#pragma once

#include <QPushButton>
#include <QString>

namespace vexa::app {

// Puts one plain text on the clipboard (emptied first) and reads "Copied" for
// 1.5 s; disabled while there is nothing to copy.
class CopyButton : public QPushButton {
    Q_OBJECT

  public:
    explicit CopyButton(QWidget* parent = nullptr);

    void setCopyText(const QString& text);
    const QString& copyText() const { return text_; }
    bool showsCopied() const { return copied_; }

    // How long "Copied" stays.
    static constexpr int copiedMs = 1500;

  private:
    void copy();
    void showCopied(bool copied);

    QString text_;
    bool copied_ = false;
};

// Empties the clipboard and puts `text` on it as plain text.
void copyPlainText(const QString& text);

} // namespace vexa::app
