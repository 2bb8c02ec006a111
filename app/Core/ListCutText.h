#pragma once

#include "Core/CountCap.h"

#include <QString>

namespace vexa::app {

// How the rider hears of the lists of a file past their most, each named in
// turn, counts in their locale: "held more than 200 entries in “rides” and
// more than 10,000 entries in “photos”"; past the few named, how many more.
QString listOverText(const ListCuts& cuts);
// The same for lists read to their most: "held more than 200 entries in
// “rides”; the first 200 are shown", "…; the first 100 of each are shown".
QString listCutText(const ListCuts& cuts);

} // namespace vexa::app
