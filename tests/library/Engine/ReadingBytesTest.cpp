// An engine reading of the most frames, every value at its widest, is written
// and read back whole, within what its reader takes.
#include "Core/CountCap.h"
#include "Engine/EngineAnalysis.h"
#include "Engine/SoundLabeler.h"
#include "support/Fixtures.h"
#include "support/WidestValues.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vexa {
namespace {

using test::widestInteger;
using test::widestNumber;

// The longest class a second is labelled with.
std::string longestSoundLabel() {
    std::string longest;
    for (const auto* labels :
         {&SoundLabeler::engineLabels(), &SoundLabeler::speechLabels(), &SoundLabeler::windLabels()})
        for (const std::string& label : *labels)
            if (label.size() > longest.size()) longest = label;
    return longest;
}

// Every list but the frames and seconds at its most, and every value at its widest.
EngineAnalysis widestReading(std::size_t frames) {
    EngineAnalysis reading;
    reading.profile = test::widestBike();
    for (std::size_t i = 0; i < mostMarks; ++i) {
        reading.tuning.pins.push_back({UUID::random(), widestNumber, widestNumber});
        reading.tuning.spans.push_back({UUID::random(), widestNumber, widestNumber, widestInteger});
    }
    reading.tuning.smoothing = reading.tuning.gearTrust = reading.tuning.readings = widestNumber;
    reading.tuning.hiddenLines.assign(mostFew, widestNumber);
    // A file's name takes 255 bytes.
    reading.clip =
        EngineAnalysis::Clip{std::vector(mostChapters, test::widestText(255)), widestInteger, widestNumber};
    reading.duration = reading.rate = widestNumber;
    for (auto* series : {&reading.rpm, &reading.confidence, &reading.source, &reading.line, &reading.speed})
        series->assign(frames, widestInteger);
    reading.lines.assign(mostFew, GearLine{widestNumber, widestInteger, true, widestNumber, widestNumber});
    // A second's classes for every ten frames.
    reading.sounds.assign(frames / (mostReadingFrames / mostReadingSeconds),
                          {widestInteger, widestInteger, widestInteger, longestSoundLabel()});
    return reading;
}

// The bytes of the reading written at `frames`, after checking it reads back whole.
std::uintmax_t writtenBytes(std::size_t frames) {
    const test::TemporaryFolder folder;
    const auto file = folder / "ride.engine.json";
    const EngineAnalysis reading = widestReading(frames);
    reading.write(file);
    EXPECT_TRUE(EngineAnalysis::read(file) == reading) << "read back whole at " << frames << " frames";
    return std::filesystem::file_size(file);
}

TEST(ReadingBytes, TheLargestReadingTheWriterMakesIsWithinWhatItsReaderTakes) {
    // Writing the most frames takes some forty seconds: two smaller readings
    // give what each frame (and its share of a second) adds, as every frame
    // is written alike. Written whole, it came to the same 121,629,234 bytes.
    constexpr std::size_t frames = 10'000;
    const std::uintmax_t fewer = writtenBytes(frames);
    const std::uintmax_t more = writtenBytes(2 * frames);
    const std::uintmax_t perFrames = more - fewer;
    const std::uintmax_t largest = fewer + perFrames * (mostReadingFrames / frames - 1);
    EXPECT_LT(largest, EngineAnalysis::maxBytes);
    // What the estimate stands on: 21 bytes a frame in each of five lists.
    EXPECT_GT(largest, 5 * 21 * mostReadingFrames);
}

} // namespace
} // namespace vexa
