#pragma once

#include <QLabel>

namespace vexa::app {

// One line of text that shortens itself to the room it has, by default in the
// middle, so both ends of a path or file name stay readable. It asks for the
// room its whole text needs, a screen's width at most, and gives way down to a
// few characters; shortened, its tooltip holds the whole text. Cut at its end,
// a text of thousands of characters costs what a line of them does.
class ElidedLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString fullText READ fullText)

  public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();

    QString full_;
    Qt::TextElideMode mode_;
};

} // namespace vexa::app
