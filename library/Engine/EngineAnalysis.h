#pragma once

#include "Core/Date.h"
#include "Engine/EngineProfile.h"
#include "Engine/EngineTuning.h"
#include "Engine/GearLine.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa {

// The engine reading of one ride: per-frame RPM, how clearly it was heard, its
// origin, the gear line and the GPS speed, plus one sound classification per
// second. Stored as one compact JSON file per ride.
struct EngineAnalysis {
    enum class Source : int64_t { none = 0, heard = 1, filled = 2 };
    static std::optional<Source> sourceFrom(int64_t raw);

    struct SoundSecond {
        int64_t engine = 0; // whole percent
        int64_t speech = 0;
        int64_t wind = 0;
        std::string top; // the class ranked first; empty when none

        // People talking over a quiet engine.
        bool isTalking() const { return speech >= 60 && engine < 35; }

        bool operator==(const SoundSecond&) const = default;
    };

    // Identity of the ride's files the reading was made from.
    struct Clip {
        std::vector<std::string> names;
        int64_t bytes = 0;
        double duration = 0;

        // The files as they are on disk now: their names, and their sizes (0 for one that cannot be read).
        static Clip of(const std::vector<std::filesystem::path>& files, double duration);

        bool operator==(const Clip&) const = default;
    };

    struct Summary {
        double heard = 0;
        double filled = 0;
        int64_t median = 0;
        int64_t high = 0;
        int64_t top = 0;
        std::vector<std::pair<int64_t, double>> gearSeconds; // (gear, seconds) by ascending gear
        int64_t speechSeconds = 0;
        int64_t windSeconds = 0;
        int64_t engineSeconds = 0;

        bool operator==(const Summary&) const = default;
    };

    static constexpr int64_t currentVersion = 1;
    // The largest reading file read: an hour's reading is about a megabyte,
    // and one of the most frames at their widest values well under this.
    static constexpr size_t maxBytes = size_t(256) << 20;

    int64_t version = currentVersion;
    Date analyzedAt{};
    EngineProfile profile;
    EngineTuning tuning;
    std::optional<Clip> clip;
    double duration = 0;
    double rate = 0;                 // frames per second of the frame series
    std::vector<int64_t> rpm;        // 0 where there is none
    std::vector<int64_t> confidence; // 0 to 100
    std::vector<int64_t> source;     // raw values of Source
    std::vector<int64_t> line;       // index into lines, negative for none
    std::vector<int64_t> speed;      // tenths of m/s, negative without GPS speed
    std::vector<GearLine> lines;
    std::vector<SoundSecond> sounds;

    // Look-ups at a time on the ride; absent (or none) outside the series.
    std::optional<double> rpmAt(double time) const;
    Source sourceAt(double time) const;
    std::optional<int64_t> gearAt(double time) const;
    std::optional<double> speedAt(double time) const;

    // The gear number of line `index`: its own number, else index + 1; absent
    // for an index outside `lines`.
    std::optional<int64_t> gearNumber(int64_t index) const;
    bool gearsNamed() const;
    bool hadSpeed() const;
    Summary summary() const;
    // The summary's gearSeconds alone, for those that need no more.
    std::vector<std::pair<int64_t, double>> gearSeconds() const;
    // time,rpm,source,confidence,gear,engine,speech,wind per frame.
    std::string csv() const;

    // Whether a stored reading belongs to a ride whose files are `names` and
    // which lasts `duration`; file sizes are not compared.
    bool matches(const std::vector<std::string>& names, double duration) const;

    // The reading file: compact JSON, keys in byte order, the date in whole UTC
    // seconds. Throws JSONEncodeError for a non-finite number.
    std::string encoded() const;
    // The same as JSON; only encoded() refuses a non-finite number.
    JSON toJSON() const;
    // Throws JSONDecodeError for anything but a reading file.
    static EngineAnalysis decoded(std::string_view bytes);
    static EngineAnalysis fromJSON(const JSON& json);

    // Written to a temporary file and renamed over `file`; a failed write
    // leaves the old file. Throws std::runtime_error naming the file. A
    // file that reads as this reading, however laid out, is left as it is;
    // keys this editor does not know stay in the file. `readFrom`, when
    // given, is the file the reading was read from: written somewhere new (a
    // project saved elsewhere), it keeps that file's unknown keys.
    void write(const std::filesystem::path& file, const std::filesystem::path& readFrom = {}) const;
    // Throws std::runtime_error naming the file, or JSONDecodeError.
    static EngineAnalysis read(const std::filesystem::path& file);

    bool operator==(const EngineAnalysis&) const = default;

  private:
    std::optional<size_t> frame(double time) const;
};

} // namespace vexa
