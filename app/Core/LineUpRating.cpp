/*
 * Turns a line-up's method and score into one number to compare: cameraClock scored 0.8 gives 0.4,
 * another method without a score gives 1.
 */
#include "app/Core/LineUpRating.h"

#include <cmath>

namespace vexa::app {

double lineUpRating(const ActivityAlignment& alignment) {
    const double base = alignment.method == ActivityAlignment::Method::cameraClock ? 0 : 1;
    const double score = alignment.score && std::isfinite(*alignment.score) ? *alignment.score : 0;
    return base + score / 2;
}

bool ratesHigher(const ActivityAlignment& candidate, const ActivityAlignment& best) {
    return lineUpRating(candidate) > lineUpRating(best);
}

} // namespace vexa::app
