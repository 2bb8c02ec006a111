/*
 * Drives one RowStack through appends, inserts, a move, a deletion, a hide and a clear, comparing
 * each row's top and height with the expected layout. The steps build on each other, so every
 * expectation depends on the rows left by the ones before.
 */
#include "app/Window/RowStack.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <vector>

using namespace vexa::app;

namespace {

QWidget* fixedRow(int height) {
    auto* row = new QWidget;
    row->setFixedHeight(height);
    return row;
}

// Each row's top and height, in stack order.
std::vector<std::pair<int, int>> places(const RowStack& stack) {
    std::vector<std::pair<int, int>> result;
    for (int i = 0; i < stack.count(); ++i)
        result.emplace_back(stack.at(i)->y(), stack.at(i)->height());
    return result;
}

using Places = std::vector<std::pair<int, int>>;

} // namespace

TEST(RowStack, StacksRowsAtTheirHeightsAndClosesGaps) {
    RowStack stack(2);
    stack.resize(200, 50);
    stack.show();
    QWidget* a = fixedRow(10);
    QWidget* b = fixedRow(20);
    QWidget* c = fixedRow(30);
    stack.append(a);
    stack.append(c);
    stack.insert(1, b);
    // With a gap of 2, tops are 0, 0+10+2=12 and 12+20+2=34, and the last row ends at 64.
    EXPECT_EQ(places(stack), (Places{{0, 10}, {12, 20}, {34, 30}}));
    EXPECT_EQ(stack.sizeHint().height(), 64);
    EXPECT_EQ(c->width(), 200);

    stack.insert(0, c); // moves a held row
    EXPECT_EQ(stack.count(), 3);
    EXPECT_EQ(places(stack), (Places{{0, 30}, {32, 10}, {44, 20}}));

    // Deleting a row directly must also take it out of the stack, leaving 30+2+20=52.
    delete a;
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(places(stack), (Places{{0, 30}, {32, 20}}));
    EXPECT_EQ(stack.sizeHint().height(), 52);

    // A hidden row takes up neither height nor gap, so b moves to the top.
    c->hide();
    b->setFixedHeight(25);
    QCoreApplication::processEvents();
    EXPECT_EQ(b->geometry(), QRect(0, 0, 200, 25));
    EXPECT_EQ(stack.sizeHint().height(), 25);

    stack.resize(150, 10); // a narrower stack narrows the rows; its height is its rows'
    EXPECT_EQ(b->width(), 150);
    EXPECT_EQ(b->y(), 0);

    stack.clear();
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(stack.sizeHint().height(), 0);
}
