#pragma once

#include <QLabel>

namespace vexa::app {

// Plain text wrapped onto at most a given number of lines, the last one cut with
// an ellipsis when the text goes on; cut, its tooltip holds the whole text. It
// keeps the height of all its lines, so changing text never moves what is below.
class FixedLinesLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString fullText READ fullText)

  public:
    explicit FixedLinesLabel(int lines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void wrap();
    int linesHeight() const;

    QString full_;
    int lines_;
};

} // namespace vexa::app
