#pragma once

#include <QLineEdit>

namespace vexa::app {

// A one-line field that, while it is not being typed in, shows a text too long
// for it from its start, shortened at the end with an ellipsis, and the whole
// text in its tooltip. Typed in, it scrolls as any field does.
class ElidingLineEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool elidesText READ elidesText CONSTANT)

  public:
    explicit ElidingLineEdit(QWidget* parent = nullptr);

    bool elidesText() const { return true; }
    // The text does not fit and the field shows it shortened.
    bool isElided() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QRect textRect() const;
    bool textIsTooLong() const;
    void updateToolTip();
};

} // namespace vexa::app
