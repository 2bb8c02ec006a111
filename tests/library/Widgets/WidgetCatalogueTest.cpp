/*
 * Checks the fixed tables and small lookups behind the widgets: names and presets, command-line
 * spellings, the slot under a point, hex colours, and training zones. These are plain functions
 * with no shared state, so each check stands alone and the order doesn't matter. Much of it is
 * about edges, where a lookup must either pick one side or answer with nothing.
 */
#include "Widgets/OverlayColor.h"
#include "Widgets/WidgetKind.h"
#include "Widgets/Zones.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(WidgetCatalogue, KindsPresetsAndNames) {
    EXPECT_EQ(title(WidgetKind::odometer), "Distance");
    EXPECT_EQ(title(group(WidgetKind::tachometer)), "Engine (from sound)");
    int gps = 0;
    for (size_t i = 0; i < widgetKindCount; ++i)
        gps += needsGPS(widgetKindAt(i));
    EXPECT_EQ(gps, 4);
    EXPECT_EQ(presetWidgets(WidgetPreset::cycling).size(), 11u);
    EXPECT_EQ(presetWidgets(WidgetPreset::motorcycling).size(), 12u);
    // Names are read without regard to case. "engine" is a trace channel but not a widget kind, so
    // the same word gives a result in one lookup and nothing in the other.
    EXPECT_EQ(widgetKindFromCLIName("G"), WidgetKind::gForce);
    EXPECT_EQ(widgetKindFromCLIName("Rev-Counter"), WidgetKind::tachometer);
    EXPECT_EQ(widgetKindFromCLIName("engine"), std::nullopt);
    EXPECT_EQ(widgetKindFromCLIName(""), std::nullopt);
    EXPECT_EQ(traceChannelFromCLIName("G"), TraceChannel::gForce);
    EXPECT_EQ(traceChannelFromCLIName("engine"), TraceChannel::rpm);
    // Hyphens, underscores and both spellings of centre are accepted, as are short forms such as
    // "br". "center" alone names no slot.
    EXPECT_EQ(widgetSlotFromCLIName("Bottom_Centre"), WidgetSlot::bottomCenter);
    EXPECT_EQ(widgetSlotFromCLIName("BOTTOM-CENTER"), WidgetSlot::bottomCenter);
    EXPECT_EQ(widgetSlotFromCLIName("br"), WidgetSlot::bottomRight);
    EXPECT_EQ(widgetSlotFromCLIName("center"), std::nullopt);
    EXPECT_TRUE(needsMotion(TraceChannel::lean));
    EXPECT_TRUE(needsEngine(TraceChannel::rpm));
}

TEST(WidgetCatalogue, SlotUnderAPoint) {
    const image::Rect frame{0, 0, 1600, 1600};
    // Fractions of a 1600-pixel frame. The ones used near the middle are multiples of 1/16, so
    // they come out as whole pixels and the ties below are exact.
    auto at = [&](double fx, double fy) { return widgetSlotAt(image::Point{fx * 1600, fy * 1600}, frame); };
    // A frame without width or height has no thirds, so there is no slot to find.
    EXPECT_EQ(widgetSlotAt(image::Point{1, 1}, image::Rect{0, 0, 0, 10}), std::nullopt);
    EXPECT_EQ(widgetSlotAt(image::Point{1, 1}, image::Rect{0, 0, 10, 0}), std::nullopt);
    // A point outside the frame is pulled to the nearest edge before its slot is chosen.
    EXPECT_EQ(at(-1, 0.5), WidgetSlot::middleLeft);
    EXPECT_EQ(at(0.5, -3), WidgetSlot::topCenter);
    EXPECT_EQ(at(0.9, 7), WidgetSlot::bottomRight);
    // The middle cell is not a slot, so a point there goes to the side it leans to most. Here it
    // is 0.125 left of the centre and 0.0625 above it, so left wins; the next line swaps the two
    // and gets the top. On an equal offset, and at the exact centre, the bottom slot is chosen.
    EXPECT_EQ(at(0.375, 0.4375), WidgetSlot::middleLeft);
    EXPECT_EQ(at(0.4375, 0.375), WidgetSlot::topCenter);
    EXPECT_EQ(at(0.375, 0.625), WidgetSlot::bottomCenter);
    EXPECT_EQ(at(0.5, 0.5), WidgetSlot::bottomCenter);
    // This form takes cell numbers from 0 to 2. The middle cell and numbers out of range give
    // nothing.
    EXPECT_EQ(widgetSlotAt(1, 1), std::nullopt);
    EXPECT_EQ(widgetSlotAt(3, 0), std::nullopt);
    EXPECT_EQ(widgetSlotAt(0, -1), std::nullopt);
    // A third of the frame is 300 by 100, so bottom centre starts at 30 + 300 and 60 + 2 × 100,
    // with y growing downwards.
    EXPECT_EQ(zone(WidgetSlot::bottomCenter, {30, 60, 900, 300}), (image::Rect{330, 260, 300, 100}));
}

TEST(WidgetCatalogue, HexColours) {
    const OverlayColor expected{1.0, 0x7a / 255.0, 0x1a / 255.0, 1.0};
    for (const char* text : {"#FF7A1A", "ff7a1a", " ff7a1a ", "\tff7a1a", "\xE2\x80\x83#ff7a1a"})
        EXPECT_EQ(OverlayColor::fromHex(text), expected) << text;
    // Only six digits are read: no short form, no alpha pair. A line break is not trimmed the way
    // a space or tab is, and a negative number is refused.
    for (const char* text :
         {"#ff7a1a80", "f7a", "#ff7a1", "gg0000", "ff7a1a\n", "\nff7a1a", "", "#", "-00001"})
        EXPECT_EQ(OverlayColor::fromHex(text), std::nullopt) << text;
    // The integer parser behind the reader takes a sign.
    EXPECT_EQ(OverlayColor::fromHex("+7a1a0"), (OverlayColor{0x07 / 255.0, 0xa1 / 255.0, 0xa0 / 255.0, 1}));
    // Minus zero is still zero, so it passes where "-00001" does not.
    EXPECT_EQ(OverlayColor::fromHex("-00000"), (OverlayColor{0, 0, 0, 1}));
    // alpha() sets the opacity; multiplying would give 0.1.
    EXPECT_EQ((OverlayColor{0.1, 0.2, 0.3, 0.2}.alpha(0.5).a), 0.5);
}

TEST(Zones, PowerAndHeartRate) {
    EXPECT_EQ(Zones::power(200, 250).number, 3);
    EXPECT_EQ(Zones::power(200, 250).color, (OverlayColor{0.33, 0.78, 0.36, 1}));
    // An FTP of zero must not send a tiny power to the top zone. A power that is not a number does
    // end there, like 400 % of FTP.
    EXPECT_EQ(Zones::power(0.5, 0).number, 1);
    EXPECT_EQ(Zones::power(1000, 250).number, 7);
    EXPECT_EQ(Zones::power(std::nan(""), 250).number, 7);
    // 171 / 190 is exactly 90 %, and the limit belongs to the upper zone. 160 / 190 is about 84 %
    // and gets the colour of the range below.
    EXPECT_EQ(Zones::heartRate(171, 190).number, 5);
    EXPECT_EQ(Zones::heartRate(160, 190).color, (OverlayColor{1.0, 0.5, 0.12, 1}));
}

} // namespace
} // namespace vexa
