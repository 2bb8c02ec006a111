/*
 * Converts seconds to a MediaTime and turns a conversion that gives no value into an export error.
 */
#include "Core/CompositionTime.h"

#include "Core/VexaError.h"

namespace vexa {

media::MediaTime compositionTime(double seconds, int32_t timescale) {
    const auto time = media::MediaTime::fromSeconds(seconds, timescale);
    if (!time) throw VexaError::exportFailed("composition time out of range");
    return *time;
}

} // namespace vexa
