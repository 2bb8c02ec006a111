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
    // what the document is compared with
    &AppModel::savedSignatureChanged, &AppModel::openingChanged, &AppModel::projectURLChanged};

const std::initializer_list<Signal<RideItem>> rideSignals = {
    &RideItem::rideChanged,      &RideItem::linkChanged,    &RideItem::clockCorrectionChanged,
    &RideItem::clipStartChanged, &RideItem::clipEndChanged, &RideItem::framingsChanged,
    &RideItem::adjustChanged};

const std::initializer_list<Signal<PhotoItem>> photoSignals = {
    &PhotoItem::durationChanged, &PhotoItem::slowZoomChanged, &PhotoItem::framingsChanged,
    &PhotoItem::adjustChanged};

const std::initializer_list<Signal<ActivityItem>> activitySignals = {&ActivityItem::timeShiftChanged,
                                                                     &ActivityItem::activityChanged};

// Starts `timer` on each of the object's signals, once per signal however
// often this is called.
template <class Object>
void watch(Object& object, QTimer& timer, const std::initializer_list<Signal<Object>>& list) {
    for (Signal<Object> signal : list)
        QObject::connect(&object, signal, &timer, qOverload<>(&QTimer::start), Qt::UniqueConnection);
}

} // namespace

EditedWatch::EditedWatch(AppModel& model) : QObject(&model), model_(model), edited_(model.isEdited()) {
    settle_.setSingleShot(true);
    settle_.setInterval(0);
    connect(&settle_, &QTimer::timeout, this, &EditedWatch::update);
    watch(model, settle_, modelSignals);
    for (auto signal : {&AppModel::ridesChanged, &AppModel::photosChanged, &AppModel::activitiesChanged})
        connect(&model, signal, this, &EditedWatch::watchItems);
}

void EditedWatch::watchItems() {
    for (RideItem* ride : model_.rides())
        watch(*ride, settle_, rideSignals);
    for (PhotoItem* photo : model_.photos())
        watch(*photo, settle_, photoSignals);
    for (ActivityItem* activity : model_.activities())
        watch(*activity, settle_, activitySignals);
}

void EditedWatch::update() {
    emit model_.documentChanged();
    const bool edited = model_.isEdited();
    if (edited == edited_) return;
    edited_ = edited;
    emit model_.editedChanged(edited);
}

} // namespace vexa::app
