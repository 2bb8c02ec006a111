#pragma once

#include "Activity/ActivityAlignment.h"

namespace vexa::app {

// How much an automatic line-up is trusted: 1 unless it rests on the camera's
// own clock, plus half its score. A score that is not finite counts as absent.
double lineUpRating(const ActivityAlignment& alignment);

// Whether `candidate` replaces `best`: only a strictly higher rating does.
bool ratesHigher(const ActivityAlignment& candidate, const ActivityAlignment& best);

} // namespace vexa::app
