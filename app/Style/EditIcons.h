#pragma once

#include <QIcon>
#include <QString>

namespace vexa::app {

// A freedesktop symbolic icon ("media-playback-start") tinted for the dark window.
QIcon editIcon(const QString& name);

} // namespace vexa::app
