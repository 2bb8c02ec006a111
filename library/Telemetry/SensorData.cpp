#include "Telemetry/SensorData.h"

namespace vexa {

const SensorStream* SensorData::operator[](std::string_view key) const {
    for (const SensorStream& stream : streams)
        if (stream.key == key) return &stream;
    return nullptr;
}

} // namespace vexa
