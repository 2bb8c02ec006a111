#include "app/Style/EntryText.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>
#include <string>

using namespace vexa::app;

namespace {

// An entry of parts reads as the entry of the parts joined whole, however
// little of them is joined to find what shows.
TEST(EntryText, AnEntryOfPartsReadsAsThePartsJoined) {
    const QFontMetrics metrics(QApplication::font());
    const std::size_t room = std::size_t(entryRoom(metrics));
    std::string letters; // a letter beyond the basic plane, four bytes each
    for (std::size_t i = 0; i < room; ++i)
        letters += "\xF0\x9D\x90\x80";
    const std::string marks(8 * room, '\x01'); // control characters, which take no width
    struct Case {
        std::string label, url;
    };
    const Case cases[] = {
        {"Strava", "https://x.test"},
        {"Strava", "https://example.com/" + std::string(10'000, 'W')},
        {std::string(10'000, 'W'), "https://x.test"},
        {"a" + letters, letters},
        {marks, "https://x.test/" + std::string(1'000, 'W')},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuEntry({c.label, " – ", c.url}, metrics),
                  menuEntry(QString::fromStdString(c.label + " – " + c.url), metrics))
            << c.label.substr(0, 20) << " / " << c.url.substr(0, 20);
}

} // namespace
