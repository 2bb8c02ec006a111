/*
 * Works out the numbers, texts and shapes the music section shows, from arguments alone and with
 * no state kept. For a drag, dragOrigin is called once at the press and its result goes into
 * dragValue at each movement.
 */
#include "app/Timeline/MusicLayout.h"

#include "app/Timeline/TimelineText.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::timeline {

PlayedPart playedPart(const MusicBed& song, const MusicSettings& settings, double total) {
    PlayedPart part;
    part.start = song.startOffset(settings);
    // A 200 s song started at 30 s under a 300 s montage plays 170 s and runs out. A start past
    // the song's end gives 0.
    part.playLength = std::max(0.0, std::min(song.duration - part.start, total));
    part.length = std::max(part.playLength, 0.5);
    // The 0.05 s of slack keeps tiny differences in length from counting as running out.
    part.runsOut = total > 0 && part.playLength < total - 0.05;
    return part;
}

QString musicDetails(double duration, bool hasBeat, double bpm) {
    if (!hasBeat) return clockText(duration, false) + QStringLiteral(" · no steady beat");
    return clockText(duration, false) + QString::asprintf(" · %.0f BPM", bpm);
}

QString percent(double value) {
    const double whole = std::round(value * 100);
    return QStringLiteral("%1%").arg(std::isfinite(whole) ? static_cast<long long>(whole) : 0);
}

QString fadeOutLabel(double seconds) {
    return QString::asprintf("Fade out %.1f s", seconds);
}

QString runOutNote(double playLength) {
    return QStringLiteral("The song runs out at %1; ride audio comes back up after that.")
        .arg(clockText(playLength, false));
}

QString startsAtText(double start) {
    return QStringLiteral("Starts at ") + clockText(start, true);
}

std::vector<WaveBar> waveBars(const std::vector<float>& envelope, double width, double height,
                              double duration, double start, double length) {
    std::vector<WaveBar> bars;
    const size_t n = envelope.size();
    const double w = std::max(width, 1.0);
    // An infinite width is caught here because it can't be converted to a count.
    const size_t count = width > 0 && std::isfinite(width) ? static_cast<size_t>(width * 0.5) : 0;
    if (n == 0 || count == 0 || !(duration > 0)) return bars;
    const double x0 = start / duration * w;
    const double x1 = std::min((start + length) / duration * w, w);
    bars.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t lo = i * n / count;
        // At least one value per bar, so max_element never gets an empty range. With 3 values and
        // 6 bars, bars 0 and 1 both show value 0.
        const size_t hi = std::min(n, std::max(lo + 1, (i + 1) * n / count));
        const double peak = *std::max_element(envelope.begin() + static_cast<std::ptrdiff_t>(lo),
                                              envelope.begin() + static_cast<std::ptrdiff_t>(hi));
        const double h = std::max(height * std::clamp(peak, 0.0, 1.0), 1.0);
        const double x = 2.0 * static_cast<double>(i);
        bars.push_back({x, (height - h) / 2, h, x0 <= x && x <= x1});
    }
    return bars;
}

double dragOrigin(double pressX, double width, double duration, double start, double length) {
    const double t = duration * (pressX / std::max(width, 1.0));
    // On 400 points for 200 s, a press at 100 means 50 s. If 30 to 100 s is playing, the origin is
    // 30, so the part doesn't jump to the pointer.
    return start <= t && t <= start + length ? start : t;
}

double dragValue(double origin, double movedX, double width, double duration) {
    const double value = origin + duration * (movedX / std::max(width, 1.0));
    // The floor at 0 is applied last, so a song shorter than a second gives 0 and not a negative
    // start.
    return std::max(std::min(duration - 1, value), 0.0);
}

} // namespace vexa::app::timeline
