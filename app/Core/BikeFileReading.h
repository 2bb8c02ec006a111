#pragma once

#include "Engine/BikeFile.h"

#include <QString>
#include <optional>

namespace vexa::app {

// A bike file of at most 1 MiB holding one usable bike as JSON; nothing for
// anything else (see BikeFile::decoded).
std::optional<EngineProfile> readBikeFile(const QString& path);

} // namespace vexa::app
