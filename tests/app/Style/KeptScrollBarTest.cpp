#include "app/Style/KeptScrollBar.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <gtest/gtest.h>

using vexa::app::KeptScrollBar;

namespace {

// A kept bar looks as the style draws a plain one in the same state, both when
// its picture is drawn for it and when it is kept from a bar before; bars that
// differ only in place, range or colours never share a picture.
TEST(KeptScrollBar, LooksAsThePlainBarInTheSameState) {
    struct State {
        const char* name;
        QSize size;
        int maximum;
        int page;
        int position;
        QPalette palette;
    };
    const State states[] = {
        {"at the top of a long form", {14, 600}, 4000, 600, 0, QPalette()},
        {"part way down it", {14, 600}, 4000, 600, 1700, QPalette()},
        {"a short form", {14, 600}, 30, 600, 0, QPalette()},
        {"other colours", {14, 600}, 4000, 600, 0, QPalette(QColor(120, 30, 30))},
        {"another size", {16, 420}, 900, 420, 900, QPalette()},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        QScrollBar plain(Qt::Vertical);
        KeptScrollBar drawn(Qt::Vertical);
        KeptScrollBar copied(Qt::Vertical);
        for (QScrollBar* bar :
             {&plain, static_cast<QScrollBar*>(&drawn), static_cast<QScrollBar*>(&copied)}) {
            bar->setPalette(state.palette);
            bar->setRange(0, state.maximum);
            bar->setPageStep(state.page);
            bar->setValue(state.position);
            bar->resize(state.size);
        }
        const QImage expected = plain.grab().toImage();
        EXPECT_TRUE(drawn.grab().toImage() == expected);
        EXPECT_TRUE(copied.grab().toImage() == expected);
    }
}

} // namespace
