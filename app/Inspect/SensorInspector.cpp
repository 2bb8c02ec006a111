/*
 * Lists a ride's sensor streams, shows their values at the playhead and exports them as CSV. The
 * first show asks the ride to load its sensors; its sensorsChanged signal then runs rebuild, which
 * replaces the whole content with a progress row, a note that there is no data, or the grouped
 * streams. setPlayhead remembers the time and passes it to the callbacks in rows_, which point at
 * the current row widgets. An export goes from exportStreams through the file chooser to write,
 * which runs it as a task.
 */
#include "app/Inspect/SensorInspector.h"

#include "Core/FormatText.h"
#include "Telemetry/SensorData.h"
#include "app/Core/AppModel.h"
#include "app/Core/Task.h"
#include "app/Files/FileChooser.h"
#include "app/Inspect/SensorExport.h"
#include "app/Inspect/StreamGroup.h"
#include "app/Style/LineLimitedLabel.h"
#include "app/Style/SymbolIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.88);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    // Plain text keeps Qt from reading a stream key that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One stream: its name and key, rate and count, and its value at the playhead.
class StreamRow : public QWidget {
  public:
    // The stream must be an element of the given sensors, because the row keeps a reference to it
    // and relies on the shared pointer for its lifetime.
    StreamRow(std::shared_ptr<const SensorData> sensors, const SensorStream& stream, QWidget* parent)
        : QWidget(parent), sensors_(std::move(sensors)), stream_(stream) {
        setObjectName(QString::fromStdString("stream-" + stream.key));
        setToolTip(SensorInspector::columnsHelp(stream));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 1, 0, 1);
        column->setSpacing(2);
        auto* head = new QHBoxLayout;
        auto* name = new QLabel(QString::fromStdString(stream.name), this);
        name->setTextFormat(Qt::PlainText);
        QLabel* key = caption(QString::fromStdString(stream.key), this);
        key->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        head->addWidget(name, 1);
        head->addSpacing(4);
        head->addWidget(key);
        column->addLayout(head);
        column->addWidget(caption(SensorInspector::details(stream, QLocale()), this));
        // Two lines that keep their height as the playhead moves; a longer row of
        // values ends in an ellipsis and is whole in the tooltip.
        value_ = LineLimitedLabel::steady(2, this);
        value_->setObjectName(QStringLiteral("value"));
        QFont font = value_->font();
        font.setPointSizeF(font.pointSizeF() * 0.88);
        value_->setFont(font);
        column->addWidget(value_);
        // This policy makes Qt emit customContextMenuRequested, which rebuild connects to the
        // export menu.
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

    const SensorStream& stream() const { return stream_; }
    void setPlayhead(double seconds) { value_->setFullText(SensorInspector::valueAt(stream_, seconds)); }

  private:
    std::shared_ptr<const SensorData> sensors_; // keeps stream_ alive
    const SensorStream& stream_;
    LineLimitedLabel* value_;
};

} // namespace

SensorInspector::SensorInspector(AppModel& model, RideItem& item, std::shared_ptr<FileChooser> chooser,
                                 QWidget* parent)
    : QWidget(parent), model_(model), item_(&item), chooser_(std::move(chooser)) {
    setObjectName(QStringLiteral("sensorInspector"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(12, 8, 12, 12);
    content_->setSpacing(10);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // Connected before the first rebuild, which shows either the sensors already loaded or the
    // progress row until the signal arrives.
    connect(&item, &RideItem::sensorsChanged, this, &SensorInspector::rebuild);
    rebuild();
}

QString SensorInspector::details(const SensorStream& stream, const QLocale& locale) {
    // From 10 per second up the rate has no decimals, so 199.8 reads "200/s"; below that it has
    // one, so 1.02 reads "1.0/s".
    const double rate = stream.rate();
    QString text =
        QString::fromStdString(rate >= 10 ? formatText("%.0f/s", rate) : formatText("%.1f/s", rate));
    text += tr(" · %1 samples").arg(locale.toString(static_cast<qlonglong>(stream.count())));
    if (stream.isList) text += tr(" · list");
    return text;
}

QString SensorInspector::columnsHelp(const SensorStream& stream) {
    QStringList described;
    for (size_t i = 0; i < stream.columns.size(); ++i) {
        QString column = QString::fromStdString(stream.columns[i]);
        // The unit list may be shorter than the column list or hold blanks; such a column shows
        // its name alone.
        if (i < stream.units.size() && !stream.units[i].empty())
            column += QStringLiteral(" (") + QString::fromStdString(stream.units[i]) + QLatin1Char(')');
        described << column;
    }
    return described.join(QStringLiteral(", "));
}

QString SensorInspector::valueAt(const SensorStream& stream, double playhead) {
    // No row at this time gives an empty optional, and so the dash.
    const auto row = stream.index(playhead);
    return row ? QString::fromStdString(stream.describe(*row)) : QStringLiteral("—");
}

void SensorInspector::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag is set before the call, so showing the tab again does not start another read. If
    // the ride is gone, the flag stays unset.
    if (loadAsked_ || !item_) return;
    loadAsked_ = true;
    item_->loadSensors();
}

void SensorInspector::setPlayhead(double seconds) {
    // Kept so that rows made by a later rebuild start at the current time and not at zero.
    playhead_ = seconds;
    for (const auto& row : rows_)
        row(seconds);
}

void SensorInspector::rebuild() {
    // The callbacks hold bare pointers to the rows deleted below, so they have to go first.
    rows_.clear();
    // takeAt hands over the layout item, and deleting that item does not delete its widget, so
    // both are deleted. A stretch has no widget, and deleting a null pointer does nothing.
    while (QLayoutItem* old = content_->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    QWidget* body = content_->parentWidget();
    const auto sensors = item_ ? item_->sensors() : nullptr;
    // Null covers both a read that has not delivered yet and a ride that no longer exists; data
    // without streams is the separate case further down.
    if (!sensors) {
        auto* row = new QWidget(body);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* spinner = new QProgressBar(row);
        // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setFixedSize(16, 16);
        spinner->setTextVisible(false);
        line->addWidget(spinner);
        line->addWidget(caption(tr("Reading sensor data…"), row), 1);
        content_->addWidget(row);
        content_->addStretch();
        return;
    }
    if (sensors->isEmpty()) {
        QLabel* none =
            caption(tr("No embedded sensor data. GoPro HERO5 and newer record it; most other cameras "
                       "don't."),
                    body);
        none->setWordWrap(true);
        content_->addWidget(none);
        content_->addStretch();
        return;
    }
    // A widget, not a bare layout, so the next rebuild takes its labels away with it.
    auto* summaryBox = new QWidget(body);
    auto* summary = new QFormLayout(summaryBox);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->addRow(
        tr("Camera"),
        new QLabel(sensors->device ? QString::fromStdString(*sensors->device) : tr("Unknown"), summaryBox));
    summary->addRow(tr("Streams"),
                    new QLabel(QLocale().toString(qulonglong(sensors->streams.size())), summaryBox));
    content_->addWidget(summaryBox);
    auto* exportAll =
        new QPushButton(symbolIcon(QStringLiteral("tablecells")), tr("Export All as CSV…"), body);
    exportAll->setObjectName(QStringLiteral("exportAll"));
    exportAll->setToolTip(tr("One CSV file per stream: time (s on the ride), then its values"));
    // The captured shared pointer keeps the streams alive as long as the button, and exportStreams
    // receives its own copy of them.
    connect(exportAll, &QPushButton::clicked, this, [this, sensors] { exportStreams(sensors->streams); });
    content_->addWidget(exportAll, 0, Qt::AlignLeft);
    // The outer loop fixes the order of the sections, while streams keep their own order inside
    // each one.
    for (const StreamGroup group : allStreamGroups) {
        QGroupBox* section = nullptr;
        for (const SensorStream& stream : sensors->streams) {
            if (streamGroup(stream.key) != group) continue;
            // The box is made at the first matching stream, so a group without streams gets no
            // empty section.
            if (!section) {
                section = new QGroupBox(title(group), body);
                new QVBoxLayout(section);
                content_->addWidget(section);
            }
            auto* row = new StreamRow(sensors, stream, section);
            row->setPlayhead(playhead_);
            // The bare pointer stays valid because rebuild clears this list before it deletes the
            // rows.
            rows_.push_back([row](double seconds) { row->setPlayhead(seconds); });
            connect(row, &QWidget::customContextMenuRequested, this, [this, row](const QPoint& at) {
                // The menu deletes itself on closing, and popup returns at once, so nothing waits
                // here. Its action holds a copy of the stream and does not need the row when it
                // runs.
                auto* menu = new QMenu(row);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->addAction(tr("Export CSV…"), this,
                                [this, stream = row->stream()] { exportStreams({stream}); });
                menu->popup(row->mapToGlobal(at));
            });
            section->layout()->addWidget(row);
        }
    }
    content_->addStretch();
}

void SensorInspector::exportStreams(std::vector<SensorStream> streams) {
    if (streams.empty() || !item_) return;
    // Names and streams share one order, and write relies on that when it pairs them by index.
    const QStringList names = SensorExport::fileNames(QString::fromStdString(item_->ride()->name()), streams);
    // The chooser may answer after this widget has been destroyed. The callbacks therefore hold a
    // QPointer, which turns null then, and test it before use.
    QPointer<SensorInspector> self(this);
    if (streams.size() == 1) {
        chooser_->saveFile(this, names.front(), tr("CSV files (*.csv)"),
                           [self, streams](std::optional<QString> path) {
                               if (self && path) self->write(streams, {*path});
                           });
        return;
    }
    // With several streams the user picks a folder, and the generated names are used inside it.
    chooser_->chooseFolder(this, [self, streams, names](std::optional<QString> folder) {
        if (!self || !folder) return;
        QStringList paths;
        QStringList taken;
        for (const QString& name : names) {
            paths << QDir(*folder).filePath(name);
            // Existing files are collected first so that one question covers them all: if 3 of 12
            // names exist, the user is asked once about those 3. Declining writes none of the 12.
            if (QFileInfo::exists(paths.back())) taken << name;
        }
        if (taken.isEmpty()) {
            self->write(streams, paths);
            return;
        }
        // This is a second wait for the user, so the widget is tested again in the answer.
        self->chooser_->confirmReplace(self, taken, [self, streams, paths](bool replace) {
            if (self && replace) self->write(streams, paths);
        });
    });
}

// There must be a path for each stream, at the same index. The streams are moved into the file
// list, while the paths are kept for the message at the end.
void SensorInspector::write(std::vector<SensorStream> streams, QStringList paths) {
    std::vector<SensorExport::File> files;
    for (size_t i = 0; i < streams.size(); ++i)
        files.push_back({paths[static_cast<qsizetype>(i)], std::move(streams[i])});
    // The model owns the write, so its toast or error comes even when the tab is gone.
    AppModel* model = &model_;
    // The work function owns its files, and the result function captures only the model and the
    // paths, so neither touches this widget. A cancelled task ends with neither a toast nor an
    // error message.
    runTask(
        model, [files = std::move(files)](std::stop_token stop) { SensorExport::write(files, stop); },
        [model, paths](TaskOutcome<void> outcome) {
            if (outcome.succeeded())
                model->showToast(SensorExport::toast(paths));
            else if (!outcome.cancelled)
                model->setErrorMessage(tr("Couldn't export the CSV files: %1").arg(outcome.error),
                                       ErrorHeading::exportFiles);
        });
}

} // namespace vexa::app
