/*
 * Holds the value rules and the wording of the colour panel as free functions that keep no state.
 * A slider passes its raw position through snapped before storing it. applying and showsLook
 * belong together: the first puts a look's colours under the current straightening, the second
 * recognises them there afterwards.
 */
#include "app/Inspect/AdjustText.h"

#include <QStringList>
#include <cmath>

namespace vexa::app::AdjustText {

using Key = ImageAdjustments::Key;

double snapped(Key key, double value) {
    // Infinities end here as well as NaN, so they become the neutral 0 and not a limit of the
    // range.
    if (!std::isfinite(value)) return 0;
    const double step = ImageAdjustments::step(key);
    // With a step of 0.05, 0.149 / 0.05 is 2.98, which rounds to 3 steps; 3 * 0.05 gives
    // 0.15000000000000002, and the second rounding brings that back to 0.15.
    const double onStep = std::round(value / step) * step;
    // Multiples of 0.05 and 0.1 are not exact in binary; keep the shortest decimal.
    const double tidy = std::round(onStep * 1e6) / 1e6;
    return ImageAdjustments::clamped(key, tidy);
}

QString scopeNote(bool allClips, const QString& noun, bool lookIsIdentity) {
    if (allClips)
        return QStringLiteral(
            "The look for every clip and photo in the project. Each one's own adjustments add to it.");
    if (lookIsIdentity) return QStringLiteral("Changes only this %1.").arg(noun);
    return QStringLiteral("Changes only this %1, on top of the look for all clips.").arg(noun);
}

std::optional<QString> zoomNote(double straighten, double width, double height) {
    if (straighten == 0 || !std::isfinite(straighten)) return std::nullopt;
    const bool usable = std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1;
    // An unusable size counts as zoom 1, so the note still appears and reads 1.00×.
    const double zoom = usable ? ImageAdjustments::zoom({width, height}, straighten) : 1.0;
    return QStringLiteral("Zooms in %1× so the turned picture still fills the frame.").arg(zoom, 0, 'f', 2);
}

QString autoNote(const ImageAdjustments& result, const QString& noun) {
    QStringList parts;
    for (Key key : ImageAdjustments::allKeys) {
        if (result[key] == 0) continue;
        parts << QString::fromUtf8(ImageAdjustments::title(key).data(),
                                   static_cast<qsizetype>(ImageAdjustments::title(key).size())) +
                     u' ' + QString::fromStdString(ImageAdjustments::format(key, result[key]));
    }
    QString note = parts.isEmpty() ? QStringLiteral("Auto: this %1 already looks right.").arg(noun)
                                   : QStringLiteral("Auto: ") + parts.join(QStringLiteral(", ")) + u'.';
    if (result.straighten != 0) note += QStringLiteral(" Straighten comes from the camera's gravity sensor.");
    return note;
}

QString autoFailedNote(const QString& noun) {
    return QStringLiteral("Couldn't read this %1's pictures.").arg(noun);
}

QString lookAppliedNote(const QString& name) {
    return name + QStringLiteral(". The sliders show what it set, so you can fine-tune.");
}

QString lookSavedNote(const QString& name) {
    return QStringLiteral("Saved “%1”. It's in Looks for every project.").arg(name);
}

std::optional<QString> lookName(const QString& typed) {
    // Covers the Unicode space separators, such as the no-break space, but not line breaks. Blanks
    // inside the name stay: "  Warm  sky\t" becomes "Warm  sky".
    auto blank = [](QChar c) { return c.category() == QChar::Separator_Space || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && blank(typed.at(start)))
        ++start;
    while (end > start && blank(typed.at(end - 1)))
        --end;
    if (start == end) return std::nullopt;
    return typed.mid(start, end - start);
}

ImageAdjustments applying(const ImageLook* look, const ImageAdjustments& current) {
    // No look means the neutral set, which clears the colours but leaves the picture turned as it
    // was.
    const ImageAdjustments base = look ? look->adjustments : ImageAdjustments::identity();
    return base.with(current.straighten);
}

bool showsLook(const ImageAdjustments& values, const ImageAdjustments& look) {
    // The look is compared as it stands, so one with a straightening of its own does not match.
    return values.with(0) == look;
}

} // namespace vexa::app::AdjustText
