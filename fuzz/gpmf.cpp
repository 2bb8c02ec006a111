// GPMF metadata payloads as the camera reader and the sensor inspector take
// them: nothing may escape.
#include "Telemetry/GPMF.h"

#include "Telemetry/CameraTelemetry.h"
#include "Telemetry/SensorData.h"
#include "support/FuzzContract.h"

namespace {

// Recurses down to the leaves and calls all three value readers on each, whatever type the leaf
// declares, so a reader also meets data not meant for it.
void readEvery(const vexa::GPMFNode& node) {
    if (node.isNested()) {
        for (const auto& child : node.children)
            readEvery(child);
        return;
    }
    (void)node.strings();
    (void)node.numbers();
    (void)node.numericRows("fLjS");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    vexa::fuzz::expectOnly<>([&] {
        for (const auto& node : vexa::GPMF::parse(bytes))
            readEvery(node);
        vexa::Telemetry telemetry;
        vexa::CameraTelemetry::decode(bytes, 0, 1, telemetry);
        // Needs a name because the one-element span below points at it.
        const vexa::SensorData::Payload payload{bytes, 0, 1};
        // Rows are counted by times: describe gets only indexes below times.size(), and a stream
        // without times is not described.
        for (const auto& stream : vexa::SensorData::decode(std::span(&payload, 1)).streams)
            for (std::size_t row = 0; row < stream.times.size(); ++row)
                (void)stream.describe(row);
    });
    return 0;
}
