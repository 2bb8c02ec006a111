/*
 * Checks the overlay settings: what they write to JSON, which faults they tolerate when reading,
 * and how widgets move between slots. An empty layout means the default one, and the first move or
 * drop fills it with an entry for each widget kind. The order of entries is also the order within
 * a slot, so the tests compare positions in the list as well as slots. The logo overlay's own
 * names, defaults and JSON are covered at the end.
 */
#include "Widgets/OverlayConfig.h"

#include "Widgets/LogoOverlay.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

OverlayConfig read(const char* text) {
    return OverlayConfig::fromJSON(JSON::parse(text), "overlay");
}

TEST(OverlayConfig, DefaultsWriteOnlyWhatIsAlwaysWritten) {
    const auto json = OverlayConfig().toJSON();
    // Arrays compare in order, so this also fixes that the names are written alphabetically, which
    // keeps the output stable.
    EXPECT_EQ(json.at("widgets"), JSON({"averageSpeed", "cadence", "gap", "heartRate", "label", "map",
                                        "odometer", "power", "speedometer", "timer"}));
    for (const char* key : {"layout", "traceChannel", "gaugeMax", "logo", "ftp", "maxHeartRate"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(read("{}"), OverlayConfig());
    EXPECT_EQ(OverlayConfig::fromJSON(json, "overlay"), OverlayConfig());
}

TEST(OverlayConfig, TolerantAndStrictKeys) {
    // A list with a single colour is dropped as a whole in favour of the defaults.
    EXPECT_EQ(read(R"({"riderColors": [{"r": 1, "g": 1, "b": 1, "a": 1}]})").riderColors,
              OverlayConfig().riderColors);
    EXPECT_TRUE(read(R"({"layout": 3})").layout.empty());
    // One unknown slot discards the whole layout, including the valid map entry before it.
    EXPECT_TRUE(
        read(R"({"layout": [{"kind": "map", "slot": "topLeft"}, {"kind": "timer", "slot": "centre"}]})")
            .layout.empty());
    EXPECT_EQ(read(R"({"traceChannel": "altitude"})").traceChannel, TraceChannel::speed);
    EXPECT_EQ(read(R"({"traceChannel": "rpm"})").traceChannel, TraceChannel::rpm);
    // These keys are strict. In turn: an unknown widget, an unknown unit, text for a number, a
    // colour without alpha, a logo without its path, and an unknown logo position.
    for (const char* text :
         {R"({"widgets": ["speedometer", "jetpack"]})", R"({"units": "nautical"})", R"({"scale": "big"})",
          R"({"accent": {"r": 1, "g": 1, "b": 1}})", R"({"logo": {"size": 0.2}})",
          R"({"logo": {"path": "/l.png", "position": "middle"}})"})
        EXPECT_THROW(read(text), JSONDecodeError) << text;
}

TEST(OverlayConfig, OnlyACustomLayoutIsWritten) {
    OverlayConfig moved;
    moved.layout = moved.places();
    EXPECT_FALSE(moved.hasCustomLayout()) << "the default layout spelled out is not custom";
    EXPECT_FALSE(moved.toJSON().contains("layout"));

    for (auto& place : moved.layout)
        if (place.kind == WidgetKind::speedometer) place.slot = WidgetSlot::topRight;
    EXPECT_TRUE(moved.hasCustomLayout());
    EXPECT_EQ(moved.slot(WidgetKind::speedometer), WidgetSlot::topRight);
    EXPECT_EQ(OverlayConfig::fromJSON(moved.toJSON(), "overlay"), moved);
}

// Gives the list's size when the kind is absent, which can never pass for a real position.
size_t indexOf(const std::vector<WidgetPlace>& places, WidgetKind kind) {
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].kind == kind) return i;
    return places.size();
}

TEST(OverlayConfig, MoveRewritesTheWholeLayout) {
    OverlayConfig config;
    // With no neighbour named, the widget goes behind those already in the slot, here right after
    // the map.
    config.move(WidgetKind::speedometer, WidgetSlot::topRight);
    EXPECT_EQ(config.layout.size(), widgetKindCount);
    EXPECT_EQ(indexOf(config.layout, WidgetKind::speedometer), indexOf(config.layout, WidgetKind::map) + 1);
    EXPECT_EQ(config.slot(WidgetKind::speedometer), WidgetSlot::topRight);
    EXPECT_TRUE(config.hasCustomLayout());
    config.widgets.erase(WidgetKind::speedometer);
    EXPECT_TRUE(config.hasCustomLayout()) << "a moved slot counts even when hidden";

    OverlayConfig gear;
    // The third argument names the widget to go in front of. Gear is in this slot by default, so
    // only the order changes, and that counts as custom only among widgets that are shown.
    gear.move(WidgetKind::gear, WidgetSlot::bottomLeft, WidgetKind::speedometer);
    EXPECT_EQ(gear.arrangement({WidgetKind::speedometer, WidgetKind::gear})[WidgetSlot::bottomLeft],
              (std::vector<WidgetKind>{WidgetKind::gear, WidgetKind::speedometer}));
    EXPECT_FALSE(gear.hasCustomLayout()) << "gear is not shown";
    gear.widgets.insert(WidgetKind::gear);
    EXPECT_TRUE(gear.hasCustomLayout());

    OverlayConfig elsewhere;
    // A neighbour outside the target slot is ignored, and the timer goes to the end of the slot,
    // behind gear.
    elsewhere.move(WidgetKind::timer, WidgetSlot::bottomLeft, WidgetKind::map); // map is not in bottomLeft
    EXPECT_EQ(indexOf(elsewhere.layout, WidgetKind::timer), indexOf(elsewhere.layout, WidgetKind::gear) + 1);
    elsewhere.move(WidgetKind::timer, WidgetSlot::topCenter);
    EXPECT_EQ(elsewhere.layout.back(), (WidgetPlace{WidgetKind::timer, WidgetSlot::topCenter}));
}

TEST(OverlayConfig, DropFindsSlotAndNeighbour) {
    const image::Rect frame{0, 0, 1920, 1080};
    OverlayConfig config;
    // The speedometer is dropped in the corner where it already sits, so the result is false for
    // no change.
    EXPECT_FALSE(config.drop(WidgetKind::speedometer, {100, 1000}, frame, {{WidgetKind::speedometer, {}}}));
    EXPECT_EQ(config.layout.size(), widgetKindCount) << "rewritten even without a change";
    EXPECT_FALSE(config.hasCustomLayout());
    // A frame without area has no slots to aim at, so the drop does nothing.
    EXPECT_FALSE(OverlayConfig().drop(WidgetKind::map, {1, 1}, {0, 0, 0, 0}, {}));

    // The stack grows upwards from the bottom right: the first kind is the lowest. The centres are
    // at y 1000 for the tachometer and 900 for the average speed.
    const std::vector<std::pair<WidgetKind, image::Rect>> shown = {
        {WidgetKind::tachometer, {1600, 950, 300, 100}},
        {WidgetKind::averageSpeed, {1600, 850, 300, 100}},
        {WidgetKind::timer, {1600, 750, 300, 100}},
    };
    auto orderAfterDrop = [&](double y) {
        // Each drop starts from a fresh configuration, so an earlier one cannot influence the
        // order.
        OverlayConfig c;
        c.widgets = {WidgetKind::tachometer, WidgetKind::averageSpeed, WidgetKind::timer};
        EXPECT_TRUE(c.drop(WidgetKind::timer, {1800, y}, frame, shown));
        return c.arrangement(
            {WidgetKind::tachometer, WidgetKind::averageSpeed, WidgetKind::timer})[WidgetSlot::bottomRight];
    };
    // 950 lies between the centres 900 and 1000, so the timer goes between the two; 1010 is below
    // both, so it comes first.
    EXPECT_EQ(orderAfterDrop(950),
              (std::vector{WidgetKind::tachometer, WidgetKind::timer, WidgetKind::averageSpeed}));
    EXPECT_EQ(orderAfterDrop(1010),
              (std::vector{WidgetKind::timer, WidgetKind::tachometer, WidgetKind::averageSpeed}));

    OverlayConfig centre;
    // Both drops fall in the middle third of each axis. The exact centre goes to the bottom
    // centre, while 60 pixels to the left of it is enough for the middle left.
    EXPECT_TRUE(centre.drop(WidgetKind::timer, {960, 540}, frame, {{WidgetKind::timer, {}}}));
    EXPECT_EQ(centre.slot(WidgetKind::timer), WidgetSlot::bottomCenter);
    centre.drop(WidgetKind::timer, {900, 540}, frame, {{WidgetKind::timer, {}}});
    EXPECT_EQ(centre.slot(WidgetKind::timer), WidgetSlot::middleLeft);
}

TEST(OverlayConfig, NeedsAndSanitisedNumbers) {
    OverlayConfig config;
    config.widgets = {WidgetKind::trace};
    EXPECT_FALSE(config.needsMotion());
    // The trace needs motion data only for some channels, so the answer depends on the channel as
    // well as on the widget.
    config.traceChannel = TraceChannel::gForce;
    EXPECT_TRUE(config.needsMotion());
    config.widgets = {WidgetKind::gear};
    EXPECT_TRUE(config.needsEngine());
    EXPECT_TRUE(OverlayConfig().arrangement({}).empty());

    // Zero, negative, NaN and infinite values count as unset: the scale falls back to 1 and the
    // gauge maximum to none.
    for (double bad : {0.0, -2.0, std::nan(""), double(INFINITY)}) {
        config.scale = bad;
        EXPECT_EQ(config.widgetScale(), 1);
        config.gaugeMax = bad;
        EXPECT_EQ(config.usableGaugeMax(), std::nullopt);
    }
    // A finite scale that is too large is capped instead of being reset to 1.
    config.scale = 1e9;
    EXPECT_EQ(config.widgetScale(), OverlayConfig::maxScale);
    config.gaugeMax = 180;
    EXPECT_EQ(config.usableGaugeMax(), 180);
}

TEST(LogoOverlay, NamesAndPositions) {
    LogoOverlay logo;
    logo.path = "/a/b/logo.png";
    EXPECT_EQ(logo.name(), "logo.png");
    // Case and underscores do not matter, and both spellings of the centre are accepted.
    EXPECT_EQ(logoPositionFromCLIName("Bottom_Right"), LogoOverlay::Position::bottomRight);
    EXPECT_EQ(logoPositionFromCLIName("centre"), LogoOverlay::Position::center);
    EXPECT_EQ(logoPositionFromCLIName("top"), std::nullopt);
}

TEST(LogoOverlay, MissingKeysTakeDefaultsButThePathIsRequired) {
    const auto logo = LogoOverlay::fromJSON(JSON::parse(R"({"path": "/logo.png"})"), "logo");
    EXPECT_EQ(logo.position, LogoOverlay::Position::topLeft);
    EXPECT_EQ(logo.size, 0.18);
    EXPECT_EQ(logo.opacity, 1.0);
    EXPECT_EQ(logo.url(), "/logo.png");
    // No value here equals its default, so a key lost on the way would show up in the comparison.
    const LogoOverlay full{"/l.png", BookmarkData{1, 2, 3}, LogoOverlay::Position::center, 0.3, 0.5};
    EXPECT_EQ(LogoOverlay::fromJSON(full.toJSON(), "logo"), full);
}

} // namespace
} // namespace vexa
