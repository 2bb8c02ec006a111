/*
 * Checks how the typed texts of a bike's gearing become stored numbers and go back to text, and
 * which bikes the sheet lets a rider save. The gearing tests start from a set of texts that reads
 * as valid and change one field, so a failed read can be laid to that field. What read returns is
 * passed on to preview, or stored in an EngineProfile and sent through JSON. The sheet's tests
 * start from newBike and cover the name, the rev range and the details line. One test changes the
 * process-wide default locale and has to put it back.
 */
#include "app/Engine/BikeGearing.h"

#include "app/support/QtPrinting.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa;
using namespace vexa::app;

namespace {

BikeGearing::Texts placeholders(QString tire = QStringLiteral("140/80-18")) {
    return {true, QStringLiteral("13:33, 16:30, 18:26, 22:26, 23:23, 26:22"), QStringLiteral("26:72"),
            QStringLiteral("13:45"), std::move(tire)};
}

TEST(BikeGearing, TyreAsSizeOrMetresWithinLimits) {
    const auto sized = BikeGearing::read(placeholders(QStringLiteral(" 140/80-18\t")));
    ASSERT_TRUE(sized);
    // 80% of 140 mm is a 112 mm sidewall; two of them and the 18 inch rim, 457.2 mm, make a
    // diameter of 681.2 mm. Times pi, that is 2.14 m.
    EXPECT_NEAR(sized->tireCircumference, 2.14, 0.01);
    EXPECT_EQ(sized->tireSize, "140/80-18");
    struct Case {
        const char* tire;
        std::optional<double> metres;
    };
    // A length may carry an m, with or without a space, but neither a decimal comma nor an
    // exponent. The limits themselves are refused: 0.5 and 4 fail where 0.51 and 3.99 pass.
    for (const Case& c : std::vector<Case>{{"2.14", 2.14},
                                           {"2.14m", 2.14},
                                           {"2.14 m", 2.14},
                                           {"2,14", std::nullopt},
                                           {"0.5", std::nullopt},
                                           {"4", std::nullopt},
                                           {"0.51", 0.51},
                                           {"3.99", 3.99},
                                           {"1e0", std::nullopt},
                                           {"", std::nullopt}}) {
        const auto gearing = BikeGearing::read(placeholders(QString::fromUtf8(c.tire)));
        EXPECT_EQ(gearing.has_value(), c.metres.has_value()) << c.tire;
        if (gearing && c.metres) {
            EXPECT_DOUBLE_EQ(gearing->tireCircumference, *c.metres) << c.tire;
            // A length typed in metres leaves no tyre size behind, so a stored size means that the
            // circumference came from one.
            EXPECT_FALSE(gearing->tireSize) << c.tire;
        }
    }
}

TEST(BikeGearing, GearsReadPieceByPiece) {
    auto texts = placeholders();
    // The empty piece between the two commas is skipped and a slash divides a pair as a colon
    // does, which leaves two gears.
    texts.gears = QStringLiteral("13:33,, 16/30");
    ASSERT_TRUE(BikeGearing::read(texts));
    EXPECT_EQ(BikeGearing::read(texts)->gears.size(), 2u);
    // One unreadable piece fails the whole read, even after a good gear, and so does a list
    // without any gears.
    for (const char* gears : {"", "13:33, fast", ","}) {
        texts.gears = QString::fromUtf8(gears);
        EXPECT_FALSE(BikeGearing::read(texts)) << gears;
    }
}

// What the gears field keeps of a paste, the stored bike reads back whole.
TEST(BikeGearing, APasteOfGearsIsCutToWhatTheBikesFileKeeps) {
    QStringList pasted;
    // Three more than a bike may hold. The second number runs from 20 to 49 and then starts over,
    // so repeated pairs have to be kept as gears of their own.
    for (std::size_t i = 0; i < EngineProfile::Gearing::mostGears + 3; ++i)
        pasted << QStringLiteral("13:%1").arg(20 + i % 30);
    BikeGearing::Texts texts = placeholders();
    texts.gears = pasted.join(QStringLiteral(", "));
    // Returns how many gears were cut off, here the 3 above mostGears.
    EXPECT_EQ(BikeGearing::keepGears(texts.gears), 3u);
    EngineProfile bike = EngineProfile::fourStrokeTwin();
    bike.gearing = BikeGearing::read(texts);
    ASSERT_TRUE(bike.gearing);
    EXPECT_EQ(bike.gearing->gears.size(), EngineProfile::Gearing::mostGears);
    EXPECT_EQ(EngineProfile::fromJSON(bike.toJSON(), "bike"), bike);
}

TEST(BikeGearing, PreviewInBothUnitsAndTheHint) {
    const auto gearing = BikeGearing::read(placeholders());
    // First gear: 33/13 × 72/26 × 45/13 = 24.33 engine turns to one of the wheel. At 1 m/s that is
    // 60 / 2.14 × 24.33 = 682 rpm, so 190 per km/h and 305 per mph.
    EXPECT_EQ(BikeGearing::preview(gearing, UnitSystem::metric),
              QStringLiteral("RPM per km/h: 1st 190 · 2nd 140 · 3rd 108 · 4th 88 · 5th 75 · 6th 63"));
    EXPECT_EQ(BikeGearing::preview(gearing, UnitSystem::imperial),
              QStringLiteral("RPM per mph: 1st 305 · 2nd 225 · 3rd 174 · 4th 142 · 5th 120 · 6th 102"));
    EXPECT_TRUE(BikeGearing::preview(std::nullopt, UnitSystem::metric)
                    .startsWith(QStringLiteral("Fill in every field")));
}

TEST(BikeGearing, TextsOfAStoredGearing) {
    EngineProfile bike;
    EXPECT_EQ(BikeGearing::texts(bike), BikeGearing::Texts());
    bike.gearing = EngineProfile::Gearing{{{13, 33}, {16, 30}}, {26, 72}, {13, 45}, 2.1, {}};
    // Without a stored size the tyre field shows the circumference in metres, with three decimals.
    EXPECT_EQ(BikeGearing::texts(bike),
              (BikeGearing::Texts{true, "13:33, 16:30", "26:72", "13:45", "2.100"}));
}

TEST(BikeRulesForTheSheet, SaveNeedsANameAndASaneRange) {
    EngineProfile bike = BikeGearing::newBike();
    EXPECT_FALSE(BikeGearing::canSave(bike));
    // Between these checks only the name changes, so the name alone keeps a new bike from being
    // saved, and one made of blanks counts as none.
    bike.name = " \t ";
    EXPECT_FALSE(BikeGearing::canSave(bike));
    bike.name = "  KTM  ";
    EXPECT_TRUE(BikeGearing::canSave(bike));
    EXPECT_EQ(BikeGearing::trimmedName(bike.name), "KTM");
    struct Case {
        double idle, max;
        bool ok;
    };
    // Idle may be 200 but not 199. The maximum must be more than twice the idle, so 401 passes and
    // 400 fails for 200, and it may reach 100000 but not pass it. Infinity and NaN are refused.
    for (const Case& c : std::vector<Case>{{199, 10000, false},
                                           {200, 401, true},
                                           {200, 400, false},
                                           {1500, std::numeric_limits<double>::infinity(), false},
                                           {1500, 100001, false},
                                           {1500, 100000, true},
                                           {std::nan(""), 10000, false}}) {
        bike.idleRPM = c.idle;
        bike.maxRPM = c.max;
        EXPECT_EQ(BikeGearing::canSave(bike), c.ok) << c.idle << " " << c.max;
    }
}

TEST(BikeRulesForTheSheet, DetailsLine) {
    EngineProfile bike = BikeGearing::newBike();
    // The fraction is dropped, not rounded: 1500.7 reads as 1,500.
    bike.idleRPM = 1500.7;
    bike.maxRPM = 12000;
    EXPECT_EQ(BikeGearing::details(bike), QStringLiteral("2-stroke single · 1,500–12,000 rpm"));
    bike.gearing = EngineProfile::Gearing{
        {{13, 33}, {16, 30}, {18, 26}, {22, 26}, {23, 23}, {26, 22}}, {26, 72}, {13, 45}, 2.1, {}};
    EXPECT_EQ(BikeGearing::details(bike), QStringLiteral("2-stroke single · 1,500–12,000 rpm · 6 gears"));
}

TEST(BikeRulesForTheSheet, CountsAreWrittenInTheRidersLocale) {
    // A default-constructed QLocale takes on the current default. It is kept to be restored at the
    // end, since other tests in this process depend on it; the checks between are EXPECTs, which
    // do not leave the test early.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EngineProfile bike = BikeGearing::newBike();
    bike.gearing = EngineProfile::Gearing{{{1, 99}}, {1, 1}, {1, 5}, 2.1, {}};
    EXPECT_EQ(BikeGearing::details(bike), QStringLiteral("2-stroke single · 1.500–10.000 rpm · 1 gear"));
    // 60 / 2.1 m × 5 × 99 turns a minute at 1 m/s, 3,928.6 at 1 km/h.
    EXPECT_EQ(BikeGearing::preview(bike.gearing, UnitSystem::metric),
              QStringLiteral("RPM per km/h: 1st 3.929"));
    QLocale::setDefault(before);
}

} // namespace
