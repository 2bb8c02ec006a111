#pragma once

#include <QWidget>

namespace vexa::app {

// Chips left to right, 8 px apart, in as many rows as the width needs: every
// chip shows whole, however many marks a pair has.
class ChipFlow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 8;

    explicit ChipFlow(QWidget* parent = nullptr);

    // Shows `chips`, in order, in place of the ones before (which the caller has deleted).
    void setChips(QList<QWidget*> chips);
    // The height of one row.
    int rowHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Places the chips at `width`, or only measures when `place` is false; the height used.
    int flow(int width, bool place) const;

    QList<QWidget*> chips_;
};

} // namespace vexa::app
