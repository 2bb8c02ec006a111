#pragma once

#include "app/Style/ItemsInView.h"

#include <QWidget>
#include <map>

namespace vexa::app {

// Lets go of an item's widget that may be the sender of the click being
// handled: hidden and out of its window at once, deleted later.
void letGoLater(QWidget* widget);

// The widgets made for the items in view, by the key of the item each shows,
// so an item keeps its widget while it stays in view.
template <class Key, class Widget = QWidget> class MadeInView {
  public:
    const std::map<Key, Widget*>& widgets() const { return made_; }
    Widget* find(const Key& key) const {
        const auto found = made_.find(key);
        return found == made_.end() ? nullptr : found->second;
    }

    // Lets go of the widgets whose key `keep` refuses, each through `letGo(key, widget)`.
    template <class Keep, class LetGo> void letGoUnless(Keep keep, LetGo letGo) {
        for (auto it = made_.begin(); it != made_.end();) {
            if (keep(it->first)) {
                ++it;
                continue;
            }
            const auto [key, widget] = *it;
            it = made_.erase(it);
            letGo(key, widget);
        }
    }

    // Lets go of every widget, each through `letGo(key, widget)`.
    template <class LetGo> void letGoOfAll(LetGo letGo) {
        letGoUnless([](const Key&) { return false; }, letGo);
    }

    // Makes, in order, the widgets of the items of `range` not made yet:
    // `make(index)` makes one, kept by `keyOf(index)` before `made(index, widget)`
    // is told. True when any was made.
    template <class KeyOf, class Make, class Made>
    bool makeMissing(IndexRange range, KeyOf keyOf, Make make, Made made) {
        bool any = false;
        for (size_t index = range.first; index < range.end; ++index) {
            const Key key = keyOf(index);
            if (made_.contains(key)) continue;
            Widget* widget = make(index);
            made_.emplace(key, widget);
            made(index, widget);
            any = true;
        }
        return any;
    }

  private:
    std::map<Key, Widget*> made_;
};

} // namespace vexa::app
