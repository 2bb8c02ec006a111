// Launch steps that put the project's settings and the window's views into a
// known state.
#include "Render/ImageLook.h"
#include "Widgets/WidgetKind.h"
#include "app/Core/AppModel.h"
#include "app/Core/BikeFileReading.h"
#include "app/Window/ContentView.h"
#include "app/Window/LaunchTask.h"

namespace vexa::app {

// Edits a copy of the model's overlay and hands it back once, so whatever no option names keeps
// its present value. The copy is set even when none of the options is given.
void LaunchTask::overlayStep(Next next) {
    OverlayConfig overlay = model().overlay();
    if (const auto logo = options_.value(QStringLiteral("--logo"))) {
        LogoOverlay placed;
        placed.path = logo->toStdString();
        placed.position = LogoOverlay::Position::topLeft;
        placed.size = 0.18;
        placed.opacity = 1.0;
        overlay.logo = placed;
    }
    // A sport other than these two leaves the widgets as they were; a known one replaces the whole
    // set with its preset.
    if (const auto sport = options_.value(QStringLiteral("--sport"))) {
        if (*sport == QLatin1String("cycling"))
            overlay.widgets = presetWidgets(WidgetPreset::cycling);
        else if (*sport == QLatin1String("motorcycling"))
            overlay.widgets = presetWidgets(WidgetPreset::motorcycling);
    }
    if (const auto ftp = options_.number(QStringLiteral("--ftp"))) overlay.ftp = *ftp;
    if (const auto maxHeartRate = options_.number(QStringLiteral("--max-hr")))
        overlay.maxHeartRate = *maxHeartRate;
    model().setOverlay(std::move(overlay));
    next();
}

// The word has to equal the raw value of one of the snaps exactly; any other word changes nothing.
// The settings are read, altered in one field and written back, so the rest of the music settings
// survive.
void LaunchTask::cutOnStep(Next next) {
    if (const auto word = options_.value(QStringLiteral("--cut-on")))
        for (BeatSnap snap : allBeatSnaps)
            if (word->toStdString() == rawValue(snap)) {
                MusicSettings settings = model().musicSettings();
                settings.snap = snap;
                model().setMusicSettings(settings);
            }
    next();
}

// The given lanes replace the visible ones rather than adding to them. Unknown kinds are dropped
// and repeated ones merge in the set, so a list with no known kind sets an empty selection.
void LaunchTask::lanesStep(Next next) {
    const auto value = options_.value(QStringLiteral("--lanes"));
    if (!value) return next();
    std::set<DataLaneKind> lanes;
    if (*value == QLatin1String("all")) {
        lanes.insert(allDataLaneKinds.begin(), allDataLaneKinds.end());
    } else {
        for (const QString& piece : splitList(*value))
            if (const auto kind = dataLaneKind(piece.toStdString())) lanes.insert(*kind);
    }
    model().setVisibleLanes(std::move(lanes));
    next();
}

void LaunchTask::inspectorStep(Next next) {
    if (const auto word = options_.value(QStringLiteral("--inspector"))) {
        if (*word == QLatin1String("data"))
            model().setEditorInspectorTab(EditorInspectorTab::data);
        else if (*word == QLatin1String("adjust"))
            model().setEditorInspectorTab(EditorInspectorTab::adjust);
        else if (*word == QLatin1String("engine"))
            model().setEditorInspectorTab(EditorInspectorTab::engine);
    }
    next();
}

// A name that matches no look leaves the present adjustments alone.
void LaunchTask::lookStep(Next next) {
    if (const auto name = options_.value(QStringLiteral("--look")))
        if (const auto look = ImageLook::named(name->toStdString())) model().setLook(look->adjustments);
    next();
}

void LaunchTask::beforeAfterStep(Next next) {
    if (options_.flag(QStringLiteral("--before-after"))) model().setBeforeAfter(true);
    next();
}

// Names need not be unique: the first match in the model's order is taken. This step comes before
// the align and engine steps in steps(), which act on the selected ride.
void LaunchTask::selectRideStep(Next next) {
    if (const auto name = options_.value(QStringLiteral("--select-ride"))) {
        const std::string wanted = name->toStdString();
        for (RideItem* ride : model().rides())
            if (ride->ride()->name() == wanted) {
                model().setListSelection(ride->id());
                break;
            }
    }
    next();
}

// Anything but exactly two names leaves both sides untouched. With two, both sides are set, and a
// name that no ride carries passes nullopt for its side: for "A,X" with only A in the project, the
// first side gets A's id and the second gets none.
void LaunchTask::compareRidesStep(Next next) {
    const auto names = options_.list(QStringLiteral("--compare-rides"));
    if (!names || names->size() != 2) return next();
    auto named = [this](const QString& name) -> std::optional<UUID> {
        for (RideItem* ride : model().rides())
            if (QString::fromStdString(ride->ride()->name()) == name) return ride->id();
        return std::nullopt;
    };
    model().setCompareAID(named(names->at(0)));
    model().setCompareBID(named(names->at(1)));
    next();
}

void LaunchTask::alignDataStep(Next next) {
    if (!options_.flag(QStringLiteral("--align-data"))) return next();
    // The selected ride is read after the two seconds, not when the step begins, so a selection
    // that changes meanwhile is the one used. The later steps wait too, since next is called only
    // from inside the timer.
    sleep(2, [this, next = std::move(next)] {
        model().setAlignRideID(model().selectedRideID());
        next();
    });
}

// The prefix test lets both the bare option and the form with "=BIKE" through. The bike comes from
// the file if one is given and can be read, otherwise from the first of the model's choices; with
// neither, no analysis is started. The next step follows at once, as analyzeEngine is given no
// continuation to call.
void LaunchTask::analyzeEngineStep(Next next) {
    RideItem* ride = model().selectedRide();
    if (!ride || !options_.hasPrefix(QStringLiteral("--analyze-engine"))) return next();
    std::optional<EngineProfile> bike;
    if (const auto file = options_.value(QStringLiteral("--analyze-engine"))) bike = readBikeFile(*file);
    if (!bike) {
        const auto choices = model().bikeChoices();
        if (!choices.empty()) bike = choices.front();
    }
    if (bike) model().analyzeEngine({ride->id()}, *bike);
    next();
}

void LaunchTask::engineSheetStep(Next next) {
    if (RideItem* ride = model().selectedRide(); ride && options_.flag(QStringLiteral("--engine-sheet")))
        model().askToAnalyzeEngine({ride});
    next();
}

void LaunchTask::settingsStep(Next next) {
    if (options_.flag(QStringLiteral("--settings"))) window_.openSettings();
    next();
}

void LaunchTask::workspaceStep(Next next) {
    // Looked for in this order, so the last given wins: Edit over Timeline over Compare.
    if (options_.flag(QStringLiteral("--compare"))) model().setMode(WorkspaceMode::compare);
    if (options_.flag(QStringLiteral("--timeline"))) model().setMode(WorkspaceMode::timeline);
    if (options_.flag(QStringLiteral("--edit"))) model().setMode(WorkspaceMode::edit);
    next();
}

} // namespace vexa::app
