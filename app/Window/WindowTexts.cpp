/*
 * Turns plain values into the main window's subtitle, segment titles, prompts and error sentences,
 * keeping no state between calls. Fixed wording goes through one translation helper, counts
 * through the default QLocale, and file paths through one conversion helper. Where nothing special
 * applies, the result is a plain title, a general heading or an empty string.
 */
#include "app/Window/WindowTexts.h"

#include "app/Core/ListCutText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <cmath>

namespace vexa::app {

namespace {

// Translations are looked up under the context ContentView, so renaming it here would leave these
// texts untranslated.
QString tr(const char* text) {
    return QCoreApplication::translate("ContentView", text);
}

QString fileText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

QString windowSubtitle(const std::optional<QString>& projectName, bool hasFile, bool edited) {
    QString subtitle = projectName.value_or(tr("Untitled Project"));
    if (hasFile && edited) subtitle += tr(" — Edited");
    return subtitle;
}

QString modeSegmentTitle(WorkspaceMode mode, size_t timelineClips, size_t posts) {
    // A zero count falls through to the plain title; 1234 clips read “Timeline (1,234)” under an
    // English locale.
    if (mode == WorkspaceMode::timeline && timelineClips > 0)
        return tr("Timeline (%1)").arg(QLocale().toString(qulonglong(timelineClips)));
    if (mode == WorkspaceMode::publish && posts > 0)
        return tr("Publish (%1)").arg(QLocale().toString(qulonglong(posts)));
    return title(mode);
}

QString unsavedChangesMessage(const std::optional<QString>& projectName) {
    return tr("“%1” has changes that aren't saved.").arg(projectName.value_or(tr("Untitled Project")));
}

QString runningWorkMessage(RunningWork work) {
    // Both at once is tested first, or the export sentence would hide the running copy.
    if (work.exporting && work.copying)
        return tr("An export and a media copy are running. Quitting stops them.");
    if (work.exporting) return tr("An export is running. Quitting stops it.");
    if (work.copying) return tr("A media copy is running. Quitting stops it.");
    return {};
}

// Only the last extension goes: Trip.v2.json is asked about as Trip.v2.
QString openPromptTitle(const std::filesystem::path& file) {
    return tr("Open “%1”?").arg(fileText(file.stem()));
}

QString openFailureMessage(const std::filesystem::path& file, const QString& reason) {
    return fileText(file.filename()) + tr(" isn't a Vexa Editor project: ") + reason;
}

QString listCutOpenMessage(const std::filesystem::path& file, const ListCuts& cuts, const QString& keptWhole,
                           std::size_t clipsLeftOut, bool comparisonLeftOut) {
    QStringList left;
    if (clipsLeftOut == 1) left << tr("1 timeline clip");
    if (clipsLeftOut > 1) left << tr("%1 timeline clips").arg(QLocale().toString(qulonglong(clipsLeftOut)));
    if (comparisonLeftOut) left << tr("the comparison");
    QString leftOut;
    // Three clips and the comparison give “, 3 timeline clips and the comparison of the others are
    // left out”. The list's size alone can't choose the verb: three clips are one entry yet need
    // “are”, while one clip or the comparison alone takes “is”.
    if (!left.isEmpty())
        leftOut = QStringLiteral(", ") + left.join(tr(" and ")) +
                  (left.size() == 1 && clipsLeftOut <= 1 ? tr(" of the others is left out")
                                                         : tr(" of the others are left out"));
    return fileText(file.filename()) + u' ' + listCutText(cuts) + leftOut +
           tr(", and the whole file was kept as ") + QFileInfo(keptWhole).fileName() + u'.';
}

QString listNotKeptOpenMessage(const std::filesystem::path& file, const ListCuts& cuts, const QString& why) {
    return fileText(file.filename()) + u' ' + listOverText(cuts) + tr(", and ") + why +
           tr("; it wasn't opened and its file was left as it is.");
}

QString errorHeadingText(ErrorHeading heading) {
    switch (heading) {
    case ErrorHeading::open:
        // Leaves the switch for the general heading below, which also serves a value outside the
        // listed ones.
        break;
    case ErrorHeading::read:
        return tr("Couldn't read");
    case ErrorHeading::shortened:
        return tr("Shown shortened");
    case ErrorHeading::save:
        return tr("Couldn't save");
    case ErrorHeading::copy:
        return tr("Couldn't copy");
    case ErrorHeading::nothingToCopy:
        return tr("Nothing to copy");
    case ErrorHeading::exportFiles:
        return tr("Couldn't export");
    case ErrorHeading::trash:
        return tr("Couldn't move to the Trash");
    case ErrorHeading::import:
        return tr("Couldn't import");
    case ErrorHeading::importedInPart:
        return tr("Not everything was imported");
    }
    return tr("Couldn't open");
}

std::optional<long long> wholePercent(double fraction) {
    const double percent = fraction * 100.0;
    // Tested after multiplying, as a huge finite fraction can overflow to infinity there. The 1e15
    // bound keeps llround within long long; 0.125 becomes 12.5 and then 13.
    if (!std::isfinite(percent) || std::fabs(percent) > 1e15) return std::nullopt;
    return std::llround(percent);
}

} // namespace vexa::app
