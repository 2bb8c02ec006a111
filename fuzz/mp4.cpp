// Camera movies: the box walk, the sample tables, the metadata track and its
// telemetry. Only "no moov box" (VexaError) and file errors may escape.
#include "Core/VexaError.h"
#include "Telemetry/CameraTelemetry.h"
#include "Telemetry/MP4Reader.h"
#include "Telemetry/SensorData.h"
#include "support/FuzzContract.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vexa::fuzz::expectOnly;
    const auto file = vexa::fuzz::inputFile(std::span(data, size), ".mp4");
    expectOnly<vexa::VexaError, std::filesystem::filesystem_error>(
        [&] { (void)vexa::MP4Reader::tracks(file); });
    expectOnly<vexa::VexaError, std::filesystem::filesystem_error>(
        [&] { (void)vexa::CameraTelemetry::extract(file, 10); });
    expectOnly<vexa::VexaError, std::filesystem::filesystem_error>(
        [&] { (void)vexa::SensorData::read(file); });
    return 0;
}
