#include "platform/geo/ZoneTable.h"

#include "support/Fixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vexa::geo {
namespace {

// Lines as tzdata writes them: codes, an ISO 6709 position, the zone, a comment.
constexpr std::string_view sample = "# tzdb timezone descriptions\n"
                                    "#codes\tcoordinates\tTZ\tcomments\n"
                                    "AE,OM,RE,SC,TF\t+2518+05518\tAsia/Dubai\tCrozet\n"
                                    "US\t+404251-0740023\tAmerica/New_York\tEastern (most areas)\n"
                                    "US\t+394421-1045903\tAmerica/Denver\tMountain (most areas)\n"
                                    "US\t+340308-1181434\tAmerica/Los_Angeles\tPacific\n"
                                    "CH,DE,LI\t+4723+00832\tEurope/Zurich\r\n"
                                    "\n";

TEST(ZoneTable, LinesGiveTheirCountriesPositionAndZone) {
    const std::vector<ZoneEntry> table = parseZoneTable(sample);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0].countries, (std::vector<std::string>{"AE", "OM", "RE", "SC", "TF"}));
    EXPECT_NEAR(table[0].lat, 25.3, 1e-9);
    EXPECT_NEAR(table[0].lon, 55.3, 1e-9);
    EXPECT_NEAR(table[2].lat, 39 + 44 / 60.0 + 21 / 3600.0, 1e-9);
    EXPECT_NEAR(table[2].lon, -(104 + 59 / 60.0 + 3 / 3600.0), 1e-9);
    EXPECT_EQ(table[4].zone, "Europe/Zurich");
}

TEST(ZoneTable, AMalformedLineIsNamed) {
    const struct {
        std::string_view line;
        std::string_view why;
    } cases[] = {
        {"US\t+404251-0740023", "fewer than three fields"},
        {"us\t+404251-0740023\tAmerica/New_York", "not a country code list"},
        {"US,\t+404251-0740023\tAmerica/New_York", "not a country code list"},
        {"US\t+4042-07400233\tAmerica/New_York", "not a position"},
        {"US\t+9142-07400\tAmerica/New_York", "not a position"},
        {"US\t+4072-07400\tAmerica/New_York", "not a position"},
        {"US\t4042-07400\tAmerica/New_York", "not a position"},
        {"US\t+4042-07400\t../../etc/passwd", "not a zone name"},
        {"US\t+4042-07400\t", "not a zone name"},
    };
    for (const auto& c : cases) {
        const std::string text = "# header\n" + std::string(c.line) + "\n";
        try {
            parseZoneTable(text);
            ADD_FAILURE() << c.line;
        } catch (const ZoneTableError& error) {
            EXPECT_EQ(std::string(error.what()), "Zone table line 2: " + std::string(c.why)) << c.line;
        }
    }
}

TEST(ZoneTable, ThePlacesZoneIsTheListedOneElseTheCountrysNearest) {
    const std::vector<ZoneEntry> table = parseZoneTable(sample);
    // Boulder: the gazetteer's own zone, listed for the country, stands.
    EXPECT_EQ(zoneFor(table, 40.015, -105.27, "US", "America/Denver"), "America/Denver");
    // A zone the table does not list for the country gives way to its nearest.
    EXPECT_EQ(zoneFor(table, 40.015, -105.27, "US", "US/Mountain"), "America/Denver");
    EXPECT_EQ(zoneFor(table, 40.015, -105.27, "US", "Europe/Zurich"), "America/Denver");
    EXPECT_EQ(zoneFor(table, 34.4, -119.7, "US"), "America/Los_Angeles");
    EXPECT_EQ(zoneFor(table, 47.5, 9.0, "DE"), "Europe/Zurich");
    // No entry for the country: the nearest of all.
    EXPECT_EQ(zoneFor(table, 45.5, -73.6, "CA"), "America/New_York");
    EXPECT_EQ(zoneFor({}, 45.5, -73.6, "CA"), std::nullopt);
}

TEST(ZoneTable, AFileThatCannotBeReadIsNamed) {
    vexa::test::TemporaryFolder folder;
    const std::filesystem::path missing = folder.path() / "zone1970.tab";
    EXPECT_THROW(readZoneTable(missing), ZoneTableError);
    try {
        readZoneTable(missing);
    } catch (const ZoneTableError& error) {
        EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos);
    }

    const std::filesystem::path truncated = folder.path() / "truncated.tab";
    std::ofstream(truncated) << "US\t+404251-07400";
    try {
        readZoneTable(truncated);
        ADD_FAILURE();
    } catch (const ZoneTableError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Zone table line 1: fewer than three fields of " + truncated.string());
    }

    const std::filesystem::path huge = folder.path() / "huge.tab";
    std::ofstream(huge) << "#";
    std::filesystem::resize_file(huge, std::uintmax_t(1) << 32);
    try {
        readZoneTable(huge);
        ADD_FAILURE();
    } catch (const ZoneTableError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Zone table: cannot read " + huge.string() + ": the file is too large");
    }
}

TEST(ZoneTable, TheSystemTableIsReadable) {
    const std::vector<ZoneEntry>& table = systemZoneTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(zoneFor(table, 40.015, -105.27, "US"), "America/Denver");
}

} // namespace
} // namespace vexa::geo
