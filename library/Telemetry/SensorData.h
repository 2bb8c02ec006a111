#pragma once

#include "Telemetry/SensorStream.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexa {

// Every data stream of a ride's camera metadata, for inspection, CSV and lanes.
struct SensorData {
    struct Payload {
        std::span<const uint8_t> bytes;
        double start = 0;
        double duration = 0;
    };

    std::optional<std::string> device;
    std::vector<SensorStream> streams;
    double duration = 0;

    bool isEmpty() const { return streams.empty(); }
    // The first stream with this FourCC key.
    const SensorStream* operator[](std::string_view key) const;

    // One chapter file of a recording and where it starts on the recording's timeline.
    struct ChapterFile {
        std::filesystem::path url;
        double start = 0;
    };

    // Chapter files timed on one timeline of the given duration. File failures are passed on.
    static SensorData read(std::span<const ChapterFile> chapters, double duration);
    // One file, timed from its start.
    static SensorData read(const std::filesystem::path& file);
    // Metadata payloads read elsewhere.
    static SensorData decode(std::span<const Payload> payloads);

    bool operator==(const SensorData&) const = default;
};

} // namespace vexa
