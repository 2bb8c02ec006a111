#pragma once

#include <QComboBox>

namespace vexa::app {

// A pop-up menu as wide as its layout gives it, never as wide as its longest
// entry: a chosen entry too long for it shows shortened at the end with an
// ellipsis and whole in the tooltip; the menu itself lists every entry whole.
class ElidingComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(bool elidesText READ elidesText CONSTANT)

  public:
    // Asks for room for `shortest` characters.
    explicit ElidingComboBox(int shortest, QWidget* parent = nullptr);

    bool elidesText() const { return true; }
    // The chosen entry does not fit and shows shortened.
    bool isElided() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect textRect() const;
};

} // namespace vexa::app
