#pragma once

#include "Core/CountCap.h"

#include <QString>
#include <vector>

namespace vexa::app {

// How the rider hears of a list of a file past its most, counts in their
// locale: "held more than 200 entries in “rides”".
QString listOverText(const ListCut& cut);
// The same for a list read to its most: "held more than 200 entries in
// “rides”; the first 200 are shown".
QString listCutText(const ListCut& cut);
// The same for each of one or more lists, named in turn: "held more than 100
// entries in “bikes[0].gearing.gears” and more than 100 entries in
// “bikes[2].gearing.gears”; the first 100 of each are shown".
QString listsCutText(const std::vector<ListCut>& cuts);

} // namespace vexa::app
