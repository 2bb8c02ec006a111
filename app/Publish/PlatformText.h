#pragma once

#include "Publish/PublishPlatform.h"

#include <QIcon>
#include <QString>

namespace vexa::app {

// The symbol that stands for a platform in every Publish view.
QString platformSymbol(PublishPlatform platform);
QIcon platformIcon(PublishPlatform platform);
QString platformTitle(PublishPlatform platform);
// The platform's export presets by name, joined with " · "; "Text for the
// activity" for a platform without video.
QString platformFormats(PublishPlatform platform);

} // namespace vexa::app
