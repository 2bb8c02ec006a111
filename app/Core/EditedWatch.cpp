#include "app/Core/EditedWatch.h"

#include "app/Core/AppModel.h"

#include <QMetaMethod>
#include <QStringList>
#include <algorithm>

namespace vexa::app {
namespace {

// Signals of work under way and of pictures: they change nothing saved, and
// leaving them out keeps the document from being encoded at every report.
bool changesNothingSaved(const QMetaMethod& signal) {
    static const QStringList words = {
        QStringLiteral("Progress"),      QStringLiteral("toast"),     QStringLiteral("Loading"),
        QStringLiteral("engineJobs"),    QStringLiteral("importing"), QStringLiteral("aligning"),
        QStringLiteral("photosCopying"), QStringLiteral("thumbnail"), QStringLiteral("speedSamples"),
        QStringLiteral("sensors"),       QStringLiteral("Lanes"),     QStringLiteral("edited"),
        QStringLiteral("errorMessage")};
    const QString name = QString::fromLatin1(signal.name());
    return std::any_of(words.begin(), words.end(), [&](const QString& word) { return name.contains(word); });
}

// Starts `timer` on every signal of `object` that may change the document,
// once per signal however often this is called.
void watch(QObject& object, QTimer& timer) {
    const QMetaMethod start = timer.metaObject()->method(timer.metaObject()->indexOfSlot("start()"));
    const QMetaObject* meta = object.metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod signal = meta->method(i);
        if (signal.methodType() != QMetaMethod::Signal || changesNothingSaved(signal)) continue;
        QObject::connect(&object, signal, &timer, start, Qt::UniqueConnection);
    }
}

} // namespace

EditedWatch::EditedWatch(AppModel& model) : QObject(&model), model_(model), edited_(model.isEdited()) {
    settle_.setSingleShot(true);
    settle_.setInterval(0);
    connect(&settle_, &QTimer::timeout, this, &EditedWatch::update);
    watch(model, settle_);
    for (auto signal : {&AppModel::ridesChanged, &AppModel::photosChanged, &AppModel::activitiesChanged})
        connect(&model, signal, this, &EditedWatch::watchItems);
}

void EditedWatch::watchItems() {
    for (RideItem* ride : model_.rides())
        watch(*ride, settle_);
    for (PhotoItem* photo : model_.photos())
        watch(*photo, settle_);
    for (ActivityItem* activity : model_.activities())
        watch(*activity, settle_);
}

void EditedWatch::update() {
    const bool edited = model_.isEdited();
    if (edited == edited_) return;
    edited_ = edited;
    emit model_.editedChanged(edited);
}

} // namespace vexa::app
