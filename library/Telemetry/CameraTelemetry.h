#pragma once

#include "Telemetry/GPMF.h"
#include "Telemetry/Telemetry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace vexa {

// Reads the GPMF metadata track of one camera movie (one chapter of a ride)
// into Telemetry: GPS fixes (GPS5 and GPS9), accelerometer and gyroscope
// samples, the UTC of ride time 0, the device name and the accelerometer's
// axis order. Times are on the ride timeline: every sample is shifted by the
// chapter's start `timeOffset`.
class CameraTelemetry {
  public:
    // 2000-01-01 00:00:00 UTC, the origin of GPS9 day numbers.
    static const Date gps9Epoch;
    // Absent when the file has no "gpmd" track. Throws VexaError::invalidFile
    // ("no moov box") and the file system's errors.
    static std::optional<Telemetry> extract(const std::filesystem::path& file, double timeOffset);

    // Adds what one metadata sample holds.
    static void decode(std::span<const std::uint8_t> payload, double start, double duration, Telemetry& into);
    static void decodeStream(const GPMFNode& stream, double start, double duration, Telemetry& into);

    // "yyMMddHHmmss" or "yyMMddHHmmss.SSS" in UTC.
    static std::optional<Date> parseGPSU(std::string_view text);
    // Divides each column by its scale (one scale value: every column); a
    // scale of 0 leaves its column as it is.
    static GPMFRows scaled(GPMFRows rows, std::span<const double> scale);
    static void appendGPS9(const GPMFRows& rows, double start, double duration, Telemetry& into);
    static std::vector<MotionSample> motion(const GPMFRows& rows, double start, double duration);
};

} // namespace vexa
