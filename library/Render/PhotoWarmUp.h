#pragma once

#include "Project/Photo.h"

#include <memory>
#include <vector>

namespace vexa::PhotoWarmUp {

// Decodes the photos at `maxPixel` on the shared worker pool, in order, so
// their pictures are cached before the compositor first asks for them.
// Returns at once; a photo that cannot be decoded is skipped. Decodes still
// queued when the process ends are dropped.
void start(std::vector<std::shared_ptr<const Photo>> photos, int maxPixel);

// Blocks until every decode started so far has ended, for a caller that must
// see what was decoded and what was not.
void wait();

} // namespace vexa::PhotoWarmUp
