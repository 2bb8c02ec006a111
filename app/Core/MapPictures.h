#pragma once

#include "Widgets/SnapshotProvider.h"

#include <memory>

namespace vexa::app {

class AppSettings;

// Where the route map's pictures come from: the tile servers the settings name
// per style, cached under the XDG cache folder. None when no style has one, so
// nothing is fetched; a style without one draws the plain panel.
std::shared_ptr<const SnapshotProvider> mapPictures(const AppSettings& settings);

} // namespace vexa::app
