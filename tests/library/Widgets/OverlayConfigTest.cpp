#include "Widgets/OverlayConfig.h"

#include "Widgets/LogoOverlay.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

OverlayConfig read(const char* text) {
    return OverlayConfig::fromJSON(JSON::parse(text), "overlay");
}

TEST(OverlayConfig, DefaultsWriteOnlyWhatIsAlwaysWritten) {
    const auto json = OverlayConfig().toJSON();
    EXPECT_EQ(json.at("widgets"), JSON({"averageSpeed", "cadence", "gap", "heartRate", "label", "map",
                                        "odometer", "power", "speedometer", "timer"}));
    for (const char* key : {"layout", "traceChannel", "gaugeMax", "logo", "ftp", "maxHeartRate"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(read("{}"), OverlayConfig());
    EXPECT_EQ(OverlayConfig::fromJSON(json, "overlay"), OverlayConfig());
}

TEST(OverlayConfig, TolerantAndStrictKeys) {
    EXPECT_EQ(read(R"({"riderColors": [{"r": 1, "g": 1, "b": 1, "a": 1}]})").riderColors,
              OverlayConfig().riderColors);
    EXPECT_TRUE(read(R"({"layout": 3})").layout.empty());
    EXPECT_TRUE(
        read(R"({"layout": [{"kind": "map", "slot": "topLeft"}, {"kind": "timer", "slot": "centre"}]})")
            .layout.empty());
    EXPECT_EQ(read(R"({"traceChannel": "altitude"})").traceChannel, TraceChannel::speed);
    EXPECT_EQ(read(R"({"traceChannel": "rpm"})").traceChannel, TraceChannel::rpm);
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

TEST(LogoOverlay, MissingKeysTakeDefaultsButThePathIsRequired) {
    const auto logo = LogoOverlay::fromJSON(JSON::parse(R"({"path": "/logo.png"})"), "logo");
    EXPECT_EQ(logo.position, LogoOverlay::Position::topLeft);
    EXPECT_EQ(logo.size, 0.18);
    EXPECT_EQ(logo.opacity, 1.0);
    EXPECT_EQ(logo.url(), "/logo.png");
    const LogoOverlay full{"/l.png", BookmarkData{1, 2, 3}, LogoOverlay::Position::center, 0.3, 0.5};
    EXPECT_EQ(LogoOverlay::fromJSON(full.toJSON(), "logo"), full);
}

} // namespace
} // namespace vexa
