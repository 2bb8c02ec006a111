/*
 * Builds the sidebar row's widgets once, then fills them again from the model whenever the item
 * reports a change to its activity or its clips. refresh() walks the item's clips a single time
 * and makes two lists from them: durations with alignments for the coverage bar, and bare
 * alignments for status(). The row keeps no copy of the data, so a repaint of its texts always
 * goes through refresh().
 */
#include "app/Activity/ActivityRow.h"

#include "app/Activity/CoverageBar.h"
#include "app/Activity/RowText.h"
#include "app/Core/AppModel.h"
#include "app/Files/FileText.h"
#include "app/Style/StatusColors.h"
#include "app/Style/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace vexa::app {

namespace {

// The activity's symbol in the accent colour on a faint rounded tile.
class IconTile : public QWidget {
  public:
    explicit IconTile(QWidget* parent) : QWidget(parent) { setFixedSize(64, 36); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StatusColors::faint(palette(), 0.07));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        // Centres the symbol in the fixed 64 by 36 tile: x is (64 - 20) / 2 = 22 and y is (36 -
        // 20) / 2 = 8.
        const int side = 20;
        symbolIcon(QStringLiteral("waveform.path.ecg"), palette().color(QPalette::Highlight))
            .paint(&painter, QRect((width() - side) / 2, (height() - side) / 2, side, side));
    }
};

} // namespace

ActivityRow::ActivityRow(AppModel& model, ActivityItem& item, QWidget* parent)
    : QWidget(parent), model_(model), item_(item), name_(rowLabel(RowTextStyle::headline, false, true, this)),
      summary_(rowLabel(RowTextStyle::caption, true, true, this)),
      metrics_(rowLabel(RowTextStyle::caption2, true, true, this)), coverage_(new CoverageBar(this)),
      status_(rowLabel(RowTextStyle::caption2, true, true, this)) {
    setObjectName(QStringLiteral("activityRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name_);
    texts->addWidget(summary_);
    texts->addWidget(metrics_);
    texts->addSpacing(2);
    texts->addWidget(coverage_);
    texts->addWidget(status_);
    layout->addWidget(new IconTile(this), 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    for (auto signal : {&ActivityItem::activityChanged, &ActivityItem::clipsChanged})
        connect(&item, signal, this, &ActivityRow::refresh);
    refresh();
}

// Works from its argument alone, so it can be called without a row. Three alignments of which one
// needs a check give the count text for 3 with the check hint appended, and warns set.
ActivityRow::Status ActivityRow::status(const std::vector<ActivityAlignment>& alignments) {
    const auto n = static_cast<qsizetype>(alignments.size());
    if (n == 0) return {tr("No clips in its time range"), false};
    const bool warns = std::any_of(alignments.begin(), alignments.end(),
                                   [](const ActivityAlignment& alignment) { return alignment.needsCheck(); });
    QString text = tr("Lined up with ") + countText(n, QStringLiteral("clip"));
    if (warns) text += tr(" · check sync");
    return {text, warns};
}

void ActivityRow::refresh() {
    const Activity& activity = *item_.activity();
    const QString name = QString::fromStdString(activity.name);
    name_->setText(name);
    name_->setToolTip(name);
    summary_->setText(item_.summary());
    metrics_->setText(item_.metricsText());
    // An empty label would still take a line and its spacing in the column, so it is hidden.
    metrics_->setVisible(!metrics_->text().isEmpty());
    std::vector<CoverageBar::Clip> clips;
    std::vector<ActivityAlignment> alignments;
    // clips() has to return linked rides, since each link is dereferenced here.
    for (const RideItem* ride : model_.clips(item_)) {
        clips.push_back({ride->cameraRide()->duration(), ride->link()->alignment});
        alignments.push_back(ride->link()->alignment);
    }
    coverage_->set(activity.duration(), std::move(clips));
    const Status line = status(alignments);
    status_->setText(line.text);
    // Works on a copy of the label's palette. Both outcomes set the colour, so the orange goes
    // away once no clip needs a check.
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText,
                     line.warns ? StatusColors::orange() : this->palette().color(QPalette::PlaceholderText));
    status_->setPalette(palette);
    status_->setForegroundRole(QPalette::WindowText);
}

} // namespace vexa::app
