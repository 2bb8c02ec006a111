#include "app/Core/EditedWatch.h"

#include "app/Core/AppModel.h"

#include <initializer_list>

namespace vexa::app {
namespace {

// The signals of each part that may change the saved document, or what it is
// compared with. Work under way, pictures, selections and posts change nothing
// saved: leaving them out keeps the document from being encoded at every report.
template <class Object> using Signal = void (Object::*)();

const std::initializer_list<Signal<AppModel>> modelSignals = {
    // media
    &AppModel::ridesChanged, &AppModel::photosChanged, &AppModel::activitiesChanged,
    &AppModel::unloadedChanged,
    // timeline
    &AppModel::timelineChanged, &AppModel::defaultTransitionChanged, &AppModel::startFadeChanged,
    &AppModel::endFadeChanged, &AppModel::montageMetricsChanged,
    // compare
    &AppModel::compareAIDChanged, &AppModel::compareBIDChanged, &AppModel::compareModeChanged,
    &AppModel::compareLayoutChanged, &AppModel::nameAChanged, &AppModel::nameBChanged,
    &AppModel::compareSyncChanged, &AppModel::syncMarksByPairChanged, &AppModel::framingsByPairChanged,
    // music, look and output
    &AppModel::musicChanged, &AppModel::musicSettingsChanged, &AppModel::overlayChanged,
    &AppModel::lookChanged, &AppModel::presetIDChanged, &AppModel::projectBikeChanged,
    // while it opens there is no document
    &AppModel::openingChanged};

// What the document is compared with.
const std::initializer_list<Signal<AppModel>> savedSignals = {&AppModel::savedSignatureChanged,
                                                              &AppModel::projectURLChanged};

// A ride's data landing counts only when it changes what the document keeps:
// the rides of a project loading would otherwise encode it once each.
const std::initializer_list<Signal<RideItem>> rideSignals = {
    &RideItem::savedFieldsChanged, &RideItem::linkChanged,    &RideItem::clockCorrectionChanged,
    &RideItem::clipStartChanged,   &RideItem::clipEndChanged, &RideItem::framingsChanged,
    &RideItem::adjustChanged};

// One signal of a photo's every change: ten thousand photos, one connection each.
const std::initializer_list<Signal<PhotoItem>> photoSignals = {&PhotoItem::edited};

const std::initializer_list<Signal<ActivityItem>> activitySignals = {&ActivityItem::timeShiftChanged,
                                                                     &ActivityItem::activityChanged};

} // namespace

template <class Object>
void EditedWatch::watch(Object& object, const std::initializer_list<Signal<Object>>& list) {
    for (Signal<Object> signal : list)
        connect(&object, signal, this, &EditedWatch::changed, Qt::UniqueConnection);
}

EditedWatch::EditedWatch(AppModel& model) : QObject(&model), model_(model), edited_(model.isEdited()) {
    settle_.setSingleShot(true);
    settle_.setInterval(0);
    connect(&settle_, &QTimer::timeout, this, &EditedWatch::update);
    watch(model, modelSignals);
    for (Signal<AppModel> signal : savedSignals)
        connect(&model, signal, &settle_, qOverload<>(&QTimer::start));
    connect(&model, &AppModel::documentCompared, this, &EditedWatch::announce);
    for (auto signal : {&AppModel::ridesChanged, &AppModel::photosChanged, &AppModel::activitiesChanged})
        connect(&model, signal, this, &EditedWatch::watchItems);
}

void EditedWatch::watchItems() {
    for (RideItem* ride : model_.rides())
        watch(*ride, rideSignals);
    for (PhotoItem* photo : model_.photos())
        watch(*photo, photoSignals);
    for (ActivityItem* activity : model_.activities())
        watch(*activity, activitySignals);
}

void EditedWatch::changed() {
    model_.documentMayHaveChanged();
    settle_.start();
}

void EditedWatch::update() {
    emit model_.documentChanged();
    announce();
}

void EditedWatch::announce() {
    model_.compareWithSaved();
    // An edit may have been taken back: the state is told once the comparison has.
    if (model_.comparisonPending()) return;
    const bool edited = model_.isEdited();
    if (edited == edited_) return;
    edited_ = edited;
    emit model_.editedChanged(edited);
}

} // namespace vexa::app
