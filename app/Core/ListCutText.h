#pragma once

#include "Core/CountCap.h"

#include <QString>

namespace vexa::app {

// How the rider hears of a list of a file past its most, counts in their
// locale: "held more than 200 entries in “rides”".
QString listOverText(const ListCut& cut);
// The same for a list read to its most: "held more than 200 entries in
// “rides”; the first 200 are shown".
QString listCutText(const ListCut& cut);

} // namespace vexa::app
