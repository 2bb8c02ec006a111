/*
 * Turns a ride's link to an activity into a badge's text, colour and tooltip, and a click into a
 * request to align that ride. The wording is worked out from the model and ride alone, and the
 * widget applies it again whenever the activities or the link change.
 */
#include "app/Activity/DataBadge.h"

#include "Core/FormatText.h"
#include "app/Core/AppModel.h"
#include "app/Core/SheetPresenters.h"
#include "app/Style/StatusColors.h"

#include <QFileInfo>

namespace vexa::app {

// The badge starts with empty text, so the closing refresh gives it its first content. Model and
// ride are held by reference and must outlive it.
DataBadge::DataBadge(AppModel& model, RideItem& item, QWidget* parent)
    : CapsuleBadge(QString(), QStringLiteral("waveform.path.ecg"), {}, parent), model_(model), item_(item) {
    setObjectName(QStringLiteral("dataBadge"));
    connect(&model, &AppModel::activitiesChanged, this, &DataBadge::refresh);
    connect(&item, &RideItem::linkChanged, this, &DataBadge::refresh);
    connect(this, &CapsuleBadge::clicked, this, [this] { model_.setAlignRideID(item_.id()); });
    refresh();
}

std::optional<DataBadge::Look> DataBadge::look(const AppModel& model, const RideItem& item) {
    if (model.activities().isEmpty()) return std::nullopt;
    // A link whose activity the model does not return is treated like no link at all.
    const ActivityItem* activity = item.link() ? model.activity(item.link()->activityID) : nullptr;
    if (!activity) {
        return Look{QObject::tr("Data · not lined up"),
                    QObject::tr("This clip's time isn't inside any activity. Click to line it up anyway: by "
                                "matching its data, or by hand."),
                    false, false};
    }
    const ActivityAlignment& alignment = item.link()->alignment;
    const QString extension = QFileInfo(QString::fromStdString(activity->url().string())).suffix().toUpper();
    const QString summary = QString::fromStdString(alignment.summary());
    // The badge swaps the summary for a short warning when a check is needed; the tooltip keeps
    // the summary and adds the score if there is one.
    const QString state = alignment.needsCheck() ? QObject::tr("check sync") : summary;
    QString bracket = summary;
    if (alignment.score) bracket += QString::fromStdString(formatText(", match %.2f", *alignment.score));
    return Look{extension + QStringLiteral(" \u00b7 ") + state,
                QObject::tr("Lined up with %1 (%2). Click to check or adjust.")
                    .arg(QString::fromStdString(activity->activity()->name), bracket),
                true, alignment.needsCheck()};
}

void DataBadge::refresh() {
    const auto shown = look(model_, item_);
    setVisible(shown.has_value());
    // A hidden badge keeps its old text and tooltip until there is something to show again.
    if (!shown) return;
    set(shown->text, QStringLiteral("waveform.path.ecg"),
        shown->linedUp ? StatusColors::forCheck(shown->needsCheck) : QColor());
    setToolTip(shown->help);
    setClickable(SheetPresenters::of(model_).shows(SheetPresenters::Sheet::align));
}

} // namespace vexa::app
