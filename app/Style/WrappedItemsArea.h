#pragma once

#include "app/Style/MadeInView.h"
#include "app/Style/WrappedPlaces.h"

#include <QScrollArea>
#include <functional>
#include <vector>

namespace vexa::app {

// A scroll area of many like items wrapped into lines at its width, every line
// as tall: an item's width is known without making it, and only the items on
// the lines in view, and a line either side, are made. Thousands of items open
// and scroll as quickly as a few.
class WrappedItemsArea : public QScrollArea {
    Q_OBJECT

  public:
    using Make = std::function<QWidget*(size_t index, QWidget* parent)>;

    WrappedItemsArea(int spacing, QWidget* parent = nullptr);

    // Replaces every item: `widths` wide (an item wider than the line narrowed
    // to it), `lineHeight` tall, each made by `make` when first in view.
    void setItems(std::vector<int> widths, int lineHeight, Make make);
    size_t count() const { return widths_.size(); }
    // The height of the first `lines` lines at `width`; 0 without items.
    int heightOfLines(int width, int lines) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();
    void showInView();
    QRect placeOf(size_t index) const;

    int spacing_;
    std::vector<int> widths_;
    int lineHeight_ = 0;
    Make make_;
    std::vector<WrappedPlace> places_;
    int placedAt_ = -1; // the width the places were wrapped at
    MadeInView<size_t> made_;
    QWidget* items_ = nullptr;
};

} // namespace vexa::app
