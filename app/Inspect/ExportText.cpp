/*
 * Turns an export preset, a length or a progress fraction into text for the user. The functions
 * keep no state. Lengths and times pass through clockText(), so a NaN or infinite number prints as
 * zero time instead of reaching the formatter.
 */
#include "app/Inspect/ExportText.h"

#include "Core/TimeFormat.h"
#include "app/Core/QtText.h"

#include <QLocale>
#include <cmath>

namespace vexa::app::ExportText {
namespace {

QString clockText(double seconds, bool tenths) {
    return QString::fromStdString(TimeFormat::clock(std::isfinite(seconds) ? seconds : 0, tenths));
}

} // namespace

QString formatLine(const ExportPreset& preset) {
    const QString codec = qText(vexa::rawValue(preset.codec)).toUpper();
    // Casting NaN or infinity to an integer is undefined, so such a rate becomes 0 first; 59.94
    // shows as 59.
    const double fps = std::isfinite(preset.maxFPS) ? std::trunc(preset.maxFPS) : 0;
    return QStringLiteral("%1×%2 · up to %3 fps · %4 %5 Mbps · AAC %6 kbps")
        .arg(preset.width)
        .arg(preset.height)
        .arg(static_cast<qint64>(fps))
        .arg(codec)
        .arg(preset.videoBitrate / 1'000'000)
        .arg(preset.audioBitrate / 1'000);
}

double sizeEstimateMB(const ExportPreset& preset, double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    // The factor 0.125 turns bits into bytes: 60 s at 16,000,000 + 320,000 bit/s is 122,400,000
    // bytes, so 122.4.
    return seconds * static_cast<double>(preset.videoBitrate + preset.audioBitrate) * 0.125 / 1'000'000;
}

QString lengthLine(const ExportPreset& preset, double seconds) {
    return QStringLiteral("Length %1 · about %2 MB")
        .arg(clockText(seconds, true))
        .arg(QLocale().toString(sizeEstimateMB(preset, seconds), 'f', 0));
}

std::optional<QString> lengthWarning(const ExportPreset& preset, double seconds) {
    // Written as a negated comparison so that a NaN length gives no warning; a length of exactly
    // the maximum gives none either.
    if (!preset.maxDuration || !(seconds > *preset.maxDuration)) return std::nullopt;
    return QStringLiteral("%1 %2 allows up to %3. Shorten the clip or pick another format.")
        .arg(QString::fromStdString(preset.platform), QString::fromStdString(preset.name),
             clockText(*preset.maxDuration, false));
}

QString resolutionText(const ExportPreset& preset) {
    // Only the width is tested: 3840×2160 gives "4K", while 1080×1920 gives "1080p".
    if (preset.width >= 3840) return QStringLiteral("4K");
    return QStringLiteral("%1p").arg(std::min(preset.width, preset.height));
}

QString presetSummary(const ExportPreset& preset) {
    const double fps = std::isfinite(preset.maxFPS) ? std::trunc(preset.maxFPS) : 0;
    return QStringLiteral("%1×%2 · up to %3 fps. %4")
        .arg(preset.width)
        .arg(preset.height)
        .arg(static_cast<qint64>(fps))
        .arg(QString::fromStdString(preset.notes));
}

QString progressText(double fraction, std::optional<double> elapsedSeconds) {
    const double x = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
    const QString percent = QStringLiteral("%1%").arg(static_cast<int>(std::trunc(x * 100)));
    // Every frame is written; the file is being closed.
    if (x >= 1) return QStringLiteral("100% · finishing…");
    // Dividing by a very small fraction magnifies each timing error, so the percentage stands
    // alone up to 2 %.
    if (!elapsedSeconds || !std::isfinite(*elapsedSeconds) || x <= 0.02) return percent;
    const double elapsed = std::max(*elapsedSeconds, 0.0);
    // Assumes the rest runs at the pace so far: 65 s at 0.5 gives 130 - 65 = 65 s, shown as 1:05.
    const double left = elapsed / x - elapsed;
    return QStringLiteral("%1 · about %2 left").arg(percent, clockText(left, false));
}

QString finishedText(double seconds) {
    return QStringLiteral("Finished in %1").arg(clockText(std::max(seconds, 0.0), false));
}

ExportPreset presetOrDefault(const QString& id) {
    return ExportPreset::named(id.toStdString()).value_or(ExportPreset::defaultPreset());
}

} // namespace vexa::app::ExportText
