#include "Core/VexaError.h"

#include <gtest/gtest.h>

namespace vexa {

TEST(VexaError, DescriptionsAreTheUserFacingTexts) {
    struct Case {
        VexaError error;
        const char* text;
    };
    const Case cases[] = {
        {VexaError::invalidFile(std::nullopt, "not a FIT file"), "file: not a FIT file"},
        {VexaError::invalidFile("/Volumes/CARD/DCIM/100GOPRO/GX010123.MP4", "no moov box"),
         "GX010123.MP4: no moov box"},
        {VexaError::noVideo("/tmp/clip.mov"), "clip.mov has no video track"},
        {VexaError::noTelemetry("cannot determine video start time to align GPX"),
         "No GPS telemetry: cannot determine video start time to align GPX"},
        {VexaError::alignmentFailed("not enough overlapping GPS"),
         "Alignment failed: not enough overlapping GPS"},
        {VexaError::exportFailed(""), "Export failed: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.text);
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

} // namespace vexa
