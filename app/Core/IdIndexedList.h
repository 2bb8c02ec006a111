#pragma once

#include "Core/UUID.h"

#include <QList>
#include <map>
#include <utility>

namespace vexa::app {

// A list of the model's items beside an index by their ids, so a lookup
// costs the same at any length of the list. The list changes only through
// this type, which keeps the index in step: no path can leave it stale. An
// item's id never changes. Ordered, not hashed: ids come from files too.
template <class Item> class IdIndexedList {
  public:
    IdIndexedList() = default;
    IdIndexedList(QList<Item*> items) : items_(std::move(items)) { reindex(); }
    IdIndexedList& operator=(QList<Item*> items) {
        items_ = std::move(items);
        reindex();
        return *this;
    }

    const QList<Item*>& list() const { return items_; }
    operator const QList<Item*>&() const { return items_; }

    // The first item of that id, as a walk through the list would find it.
    Item* find(const UUID& id) const {
        const auto found = byID_.find(id);
        return found == byID_.end() ? nullptr : found->second;
    }

    void append(Item* item) {
        items_.append(item);
        byID_.try_emplace(item->id(), item);
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    Item* front() const { return items_.front(); }
    Item* back() const { return items_.back(); }
    bool contains(const Item* item) const { return items_.contains(item); }

  private:
    void reindex() {
        byID_.clear();
        for (Item* item : items_)
            byID_.try_emplace(item->id(), item);
    }

    QList<Item*> items_;
    std::map<UUID, Item*> byID_;
};

} // namespace vexa::app
