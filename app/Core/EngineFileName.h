#pragma once

#include "Project/Ride.h"

#include <QString>
#include <QStringList>

namespace vexa::app::EngineFileName {

// The base of a ride's reading file: its first camera file's name without the
// extension, else the ride's name made safe as a file name.
QString base(const Ride& camera, const QString& rideName);

// Eight hex digits of the SHA-256 of the first camera file's absolute path
// (of `fallback` for a ride without files), telling apart two rides whose
// first files share a name.
QString tag(const Ride& camera, const QString& fallback);

// "<base>.engine.json", or "<base>-<tag>.engine.json" when another ride of the
// project has the same base.
QString name(const QString& base, const QString& tag, bool baseShared);

// The names a reading may have been saved under, the tagged one first.
QStringList candidates(const QString& base, const QString& tag);

} // namespace vexa::app::EngineFileName
