#pragma once

#include <QLabel>
#include <QTextOption>

namespace vexa::app {

// Plain text wrapped to the label's width, at most `maximumLines` lines of it
// (every line without a limit of 0): each line shows whole, and the last one
// shown ends in "…" where the text goes on. Shortened, its tooltip holds the
// whole text. Its height fits the lines it shows, or, with a steady height,
// is that of all its lines, so changing text never moves what is below.
class LineLimitedLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString fullText READ fullText)

  public:
    explicit LineLimitedLabel(QWidget* parent = nullptr);
    // At most `lines` lines, always as high as all of them.
    static LineLimitedLabel* steady(int lines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    void setMaximumLines(int lines);
    int maximumLines() const { return maximumLines_; }

    bool hasHeightForWidth() const override { return !steady_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Wrapped {
        QStringList lines;
        bool shortened = false;
    };
    Wrapped linesFor(int width) const;
    Wrapped linesFor(int width, QTextOption::WrapMode mode) const;
    int heightOf(qsizetype lines) const;
    void wrap();

    QString full_;
    int maximumLines_ = 0;
    bool steady_ = false;
};

} // namespace vexa::app
