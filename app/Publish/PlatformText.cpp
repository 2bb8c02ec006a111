/*
 * Turns a publishing platform into what the views show for it: a symbol, an icon, a title and a
 * line of preset names. The icon is built from the symbol name, while title and formats are read
 * from the shared platform tables.
 */
#include "app/Publish/PlatformText.h"

#include "app/Style/SymbolIcon.h"

namespace vexa::app {

QString platformSymbol(PublishPlatform platform) {
    switch (platform) {
    case PublishPlatform::youtube:
        return QStringLiteral("play.rectangle.fill");
    case PublishPlatform::youtubeShorts:
        return QStringLiteral("play.rectangle.on.rectangle.fill");
    case PublishPlatform::instagram:
        return QStringLiteral("camera.fill");
    case PublishPlatform::facebook:
        return QStringLiteral("person.2.fill");
    case PublishPlatform::strava:
        return QStringLiteral("figure.outdoor.cycle");
    }
    // Reached only by a value outside the cases above, which gets an empty name.
    return {};
}

QIcon platformIcon(PublishPlatform platform) {
    return symbolIcon(platformSymbol(platform));
}

QString platformTitle(PublishPlatform platform) {
    const std::string_view title = info(platform).title;
    // A string view need not end in a null, so its length goes along.
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

QString platformFormats(PublishPlatform platform) {
    const std::vector<ExportPreset> all = presets(platform);
    if (all.empty()) return QStringLiteral("Text for the activity");
    QStringList names;
    for (const ExportPreset& preset : all)
        names << QString::fromStdString(preset.name);
    return names.join(QStringLiteral(" · "));
}

} // namespace vexa::app
