/*
 * Builds the Compare workspace's wording from marks, modes, sync methods and alignment state. The
 * functions keep no state and depend only on their arguments and the installed translation. The
 * export title extends the base name, and the status picks one line by priority.
 */
#include "app/Compare/CompareText.h"

#include "Core/TimeFormat.h"
#include "app/Files/FileText.h"

#include <QCoreApplication>

namespace vexa::app::compare {

namespace {

QString tr(const char* text) {
    // All texts here share the translation context "Compare", since free functions have no class
    // context of their own.
    return QCoreApplication::translate("Compare", text);
}

QString clock(double seconds) {
    return QString::fromStdString(TimeFormat::clock(seconds, true));
}

} // namespace

QString markCountText(size_t count) {
    return countText(qsizetype(count), tr("mark"));
}

QString markTitle(size_t index) {
    // The index counts from 0 and the title from 1: index 0 gives "Start", index 1 gives "Mark 2".
    return index == 0 ? tr("Start") : tr("Mark %1").arg(index + 1);
}

QString markTimes(const SyncMark& mark) {
    // Both times go in with one call, so text from the first is not searched for the second's
    // place.
    return QStringLiteral("A %1 \u2194 B %2").arg(clock(mark.a), clock(mark.b));
}

QString outsideSectionNote() {
    return tr("outside the section");
}

QString markAddedToast(size_t number) {
    // This number already counts from 1, unlike markTitle's index, so 3 gives "Mark 3 added" with
    // nothing added to it.
    return number <= 1 ? tr("Start mark set") : tr("Mark %1 added").arg(number);
}

QString duplicateMarkToast(const QString& nameA) {
    // The name is appended rather than filled in, so a percent sign in it stays plain text.
    return tr("There's already a mark at this point in ") + nameA;
}

QString modeCaption(CompareMode mode) {
    return mode == CompareMode::race
               ? tr("Both start at the same trail point and play in real time. The gap shows who's ahead.")
               : tr("Ride B is sped up / slowed down so both show the same spot on every frame — compare "
                    "lines and braking points.");
}

QString sectionCaption(RideAlignment::Method sync) {
    return sync == RideAlignment::Method::manual
               ? tr("Section on ride A — drag on the graph to choose (it starts at most 3 s before mark 1)")
               : tr("Section on ride A — drag on the graph to choose");
}

QString exportTitle(const QString& nameA, const QString& nameB, CompareMode mode) {
    return exportBaseName(nameA, nameB) + QStringLiteral(" · ") + QString::fromUtf8(title(mode));
}

QString exportBaseName(const QString& nameA, const QString& nameB) {
    return nameA + QStringLiteral(" vs ") + nameB;
}

QString rideChoiceText(const QString& name, const QString& dateText) {
    return name + QStringLiteral("  ") + dateText;
}

Status statusOf(const std::optional<RideAlignment>& alignment, bool aligning,
                const std::optional<QString>& error) {
    // The order matters: an error hides a running alignment, and a running one hides the earlier
    // alignment that is still kept.
    if (error) return {Status::Kind::error, QStringLiteral("exclamationmark.triangle.fill"), *error};
    if (aligning) return {Status::Kind::aligning, QString(), tr("Aligning by GPS…")};
    if (alignment)
        return {Status::Kind::aligned,
                alignment->method == RideAlignment::Method::manual
                    ? QStringLiteral("flag.checkered")
                    : QStringLiteral("location.north.line.fill"),
                QString::fromStdString(alignment->summary())};
    // The default has kind none and empty strings.
    return {};
}

} // namespace vexa::app::compare
