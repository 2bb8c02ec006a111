/*
 * Words the timeline's labels and works out the numbers behind its cards: width, progress and
 * whether a clip plays off its trim. The functions keep no state and take what they need as
 * arguments; times pass through clockText() in nearly all of them, and playsOffTheTrim() decides
 * for beatBadge(). An empty optional means there is nothing to show.
 */
#include "app/Timeline/TimelineText.h"

#include "Core/TimeFormat.h"
#include "app/Files/FileText.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace vexa::app::timeline {

QString clockText(double seconds, bool tenths) {
    return QString::fromStdString(TimeFormat::clock(seconds, tenths));
}

QString lengthText(double duration, size_t clips) {
    return clockText(duration, true) + QStringLiteral(" · ") +
           countText(qsizetype(clips), QStringLiteral("clip"));
}

std::optional<QString> limitWarning(const ExportPreset& preset, double duration) {
    // Negating `<` keeps quiet both for a duration equal to the limit and for one that is not a
    // number.
    if (!preset.maxDuration || !(*preset.maxDuration < duration)) return std::nullopt;
    return QStringLiteral("%1 allows up to %2.")
        .arg(QString::fromStdString(preset.title()), clockText(*preset.maxDuration, false));
}

std::optional<QString> cutCountText(int64_t custom, size_t clips) {
    if (custom < 1) return std::nullopt;
    // Tested for zero because 0 - 1 in size_t wraps to the largest value; four clips have three
    // cuts.
    const size_t cuts = clips > 0 ? clips - 1 : 0;
    return QStringLiteral("%1 of %2 cuts have their own.")
        .arg(QLocale().toString(qlonglong(custom)), QLocale().toString(qulonglong(cuts)));
}

QString exportTitle(size_t clips) {
    return QStringLiteral("Timeline · ") + countText(qsizetype(clips), QStringLiteral("clip"));
}

QString exportBaseName(const std::optional<QString>& projectPath) {
    if (!projectPath) return QStringLiteral("Vexa Editor");
    const QString name = QFileInfo(*projectPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot, so "trip.v2.x" becomes "trip.v2". A name with no dot (-1) or with its
    // last dot in front (0) stays whole.
    return dot > 0 ? name.left(dot) : name;
}

QString cropHelp(const ExportPreset& preset) {
    return QStringLiteral("Choose which part of the selected clip fills the %1 frame (C)")
        .arg(QString::fromStdString(preset.name));
}

QString rideClipDetail(const QString& name, double start, double end) {
    return QStringLiteral("%1 · %2–%3 · %4")
        .arg(name, clockText(start, true), clockText(end, true), clockText(end - start, true));
}

QString photoClipDetail(const QString& name, double start, double end) {
    return QStringLiteral("%1 · photo · %2").arg(name, clockText(end - start, true));
}

bool playsOffTheTrim(double plays, double start, double end) {
    // A trim of 4 s that plays 4.04 s counts as unchanged; one that plays 3.5 s does not.
    return std::abs(plays - (end - start)) > 0.05;
}

std::optional<QString> beatBadge(const std::vector<double>& durations, size_t index, double start,
                                 double end) {
    if (index >= durations.size() || !playsOffTheTrim(durations[index], start, end)) return std::nullopt;
    return QStringLiteral("plays %1 on the beat").arg(clockText(durations[index], true));
}

QString beatTooltip(double plays, double start, double end) {
    return QStringLiteral("Trimmed to the beat: plays %1 (In–Out %2)")
        .arg(clockText(plays, true), clockText(end - start, true));
}

double cardWidth(double plays) {
    // clamp() would pass a NaN through, and the caller rounds the result to an int. NaN and minus
    // infinity get the narrowest card, plus infinity the widest.
    if (!std::isfinite(plays)) return plays > 0 ? 300 : 130;
    return std::clamp(plays * 4, 130.0, 300.0);
}

std::optional<double> cardProgress(const MontageClipTiming& timing, size_t index, double playhead) {
    const auto start = timing.start(index);
    const auto length = timing.length(index);
    if (timing.clipAt(playhead) != index || !start || !length) return std::nullopt;
    const double d = *length;
    // A length of zero or NaN cannot be divided by, so the playhead stays at the card's start.
    // Otherwise a playhead at 7 in a clip that starts at 5 and lasts 4 gives 0.5.
    if (!(d > 0)) return 0.0;
    const double progress = (playhead - *start) / d;
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

QString chipTooltip(const ClipTransition& effective, bool own, size_t index) {
    return QStringLiteral("%1%2 into clip %3. Click to change.")
        .arg(QString::fromStdString(effective.summary()), own ? QString() : QStringLiteral(" (the default)"),
             QString::number(index + 1));
}

QString popoverTitle(size_t index) {
    // `index` counts from 0 and names the clip after the cut, so it is also the number, counted
    // from 1, of the clip before it.
    return QStringLiteral("Clip %1 → Clip %2").arg(QString::number(index), QString::number(index + 1));
}

ClipTransition withLength(const ClipTransition& transition, double seconds) {
    // 0.84 becomes 8.4, rounds to 8 and comes back as 0.8, the same single decimal lengthLabel()
    // shows.
    const double tenths = std::round(seconds * 10) / 10; // halves away from zero
    return ClipTransition::make(transition.kind, tenths);
}

QString lengthLabel(double seconds) {
    return QString::asprintf("Length %.1f s", seconds);
}

} // namespace vexa::app::timeline
