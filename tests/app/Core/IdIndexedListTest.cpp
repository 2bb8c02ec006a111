#include "app/Core/IdIndexedList.h"

#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// An item that counts how often its id is read: a lookup that walks the list reads every one.
struct CountedItem {
    UUID key = UUID::random();
    const UUID& id() const {
        ++idReads;
        return key;
    }
    static inline int idReads = 0;
};

} // namespace

TEST(IdIndexedList, LookupsReadNoEntryAtAnyLength) {
    std::vector<CountedItem> items(1000);
    QList<CountedItem*> pointers;
    for (CountedItem& item : items)
        pointers << &item;
    IdIndexedList<CountedItem> list(pointers);
    CountedItem::idReads = 0;
    for (const CountedItem& item : items)
        EXPECT_EQ(list.find(item.key), &item);
    EXPECT_EQ(list.find(UUID::random()), nullptr);
    EXPECT_EQ(CountedItem::idReads, 0);
}

TEST(IdIndexedList, EveryChangeKeepsTheIndexInStep) {
    CountedItem a, b, c;
    CountedItem twin;
    twin.key = a.key;
    IdIndexedList<CountedItem> list;
    EXPECT_EQ(list.find(a.key), nullptr);
    list.append(&a);
    list.append(&b);
    list.append(&twin);
    EXPECT_EQ(list.find(a.key), &a); // the first of that id, as a walk finds it
    EXPECT_EQ(list.find(b.key), &b);
    list = QList<CountedItem*>{&b, &twin, &c}; // a removal, then one added
    EXPECT_EQ(list.find(a.key), &twin);
    EXPECT_EQ(list.find(c.key), &c);
    list = QList<CountedItem*>{};
    for (const CountedItem* gone : {&a, &b, &c})
        EXPECT_EQ(list.find(gone->key), nullptr);
    EXPECT_TRUE(list.isEmpty());
}
