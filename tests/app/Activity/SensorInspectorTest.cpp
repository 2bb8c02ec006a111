// The Data tab: its rows' texts, its three states and the CSV export through a
// chooser that answers without dialogs.
#include "app/Inspect/SensorInspector.h"

#include "ActivityTestMedia.h"
#include "TaskDrain.h"
#include "app/Core/AppModel.h"
#include "app/Core/MediaLoading.h"
#include "app/Files/FileChooser.h"
#include "app/Inspect/SensorExport.h"
#include "app/Inspect/StreamGroup.h"
#include "app/support/ModelSeed.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// Runs the sensor tab on streams built in memory and on a recorded camera clip, with a chooser
// that answers at once from preset fields. The rules for texts, groups and file names are called
// directly, without a widget. The widget tests share a fixture that holds the model, the ride, the
// chooser and the export folder. They show the inspector and drain the background tasks before
// they check loaded data, written files, toasts or errors.
SensorStream stream(const std::string& key, size_t rows, double rate) {
    SensorStream s;
    s.key = key;
    s.name = key + " stream";
    s.columns = {"x", "y", "z"};
    // One unit fewer than there are columns, so the help text has to write z without brackets and
    // not read past the end of the units.
    s.units = {"m/s²", "m/s²"};
    for (size_t i = 0; i < rows; ++i) {
        const double values[] = {static_cast<double>(i), 1.5, -2};
        s.append(static_cast<double>(i) / rate, values);
    }
    return s;
}

// Plays the user. An empty answer is a cancelled dialog, and an unset replace counts as a refusal,
// so a test has to allow overwriting explicitly. Replies arrive before the call returns.
struct FakeChooser : FileChooser {
    std::optional<QString> answer;
    std::optional<bool> replace;
    QString suggested;
    QStringList asked;
    void saveFile(QWidget*, const QString& name, const QString&, Chosen chosen) override {
        suggested = name;
        chosen(answer ? std::optional(*answer + QLatin1Char('/') + name) : std::nullopt);
    }
    void chooseFolder(QWidget*, Chosen chosen) override { chosen(answer); }
    void confirmReplace(QWidget*, const QStringList& names, std::function<void(bool)> reply) override {
        asked = names;
        reply(replace.value_or(false));
    }
};

TEST(SensorInspectorTest, RowTexts) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(SensorInspector::details(stream("ACCL", 2400, 200), english),
              QStringLiteral("200/s · 2,400 samples"));
    // One sample spans no time to divide by, so the rate is 0.0. The next case, 9.96, keeps its
    // decimal although it rounds to 10.0, while 200 is written without one.
    EXPECT_EQ(SensorInspector::details(stream("ACCL", 1, 200), english), QStringLiteral("0.0/s · 1 samples"));
    EXPECT_EQ(SensorInspector::details(stream("ACCL", 250, 9.96), english),
              QStringLiteral("10.0/s · 250 samples"));
    EXPECT_EQ(SensorInspector::columnsHelp(stream("ACCL", 1, 1)), QStringLiteral("x (m/s²), y (m/s²), z"));
    EXPECT_TRUE(SensorInspector::columnsHelp(SensorStream{}).isEmpty());

    // The times become 10, 11 and 12. The first value already shows 0.4 s early, but not 0.6 s
    // early. After the end the last value is held, here even 88 s later.
    SensorStream late = stream("GYRO", 3, 1);
    for (double& t : late.times)
        t += 10;
    EXPECT_NE(SensorInspector::valueAt(late, 9.6), QStringLiteral("—"));
    EXPECT_EQ(SensorInspector::valueAt(late, 9.4), QStringLiteral("—"));
    EXPECT_EQ(SensorInspector::valueAt(late, 100), SensorInspector::valueAt(late, 12));
}

TEST(SensorInspectorTest, GroupsByKey) {
    EXPECT_EQ(streamGroup("ACCL"), StreamGroup::motion);
    EXPECT_EQ(streamGroup("GPS9"), StreamGroup::location);
    EXPECT_EQ(streamGroup("WNDM"), StreamGroup::audio);
    EXPECT_EQ(streamGroup("ISOE"), StreamGroup::camera);
    // Keys match by exact case, and an unknown key still gets a group.
    EXPECT_EQ(streamGroup("accl"), StreamGroup::other);
    EXPECT_EQ(streamGroup("NEW1"), StreamGroup::other);
}

TEST(SensorExportTest, NamesFollowTheFileNameRule) {
    // Two streams share a key, so the second file gets a number, starting at 2. With equal names
    // one export would overwrite the other.
    const std::vector<SensorStream> streams{stream("ACCL", 1, 1), stream("ACCL", 1, 1), stream("GYRO", 1, 1)};
    EXPECT_EQ(SensorExport::fileNames(QStringLiteral("Morning"), streams),
              (QStringList{"Morning-ACCL.csv", "Morning-ACCL 2.csv", "Morning-GYRO.csv"}));
    // The ride's name becomes part of a path: a slash could lead into another folder, and a
    // leading dot hides the file on Unix systems.
    const auto hostile = SensorExport::fileNames(QStringLiteral("../up/.."), {stream("ACCL", 1, 1)});
    EXPECT_FALSE(hostile.front().contains(QLatin1Char('/')));
    EXPECT_FALSE(hostile.front().startsWith(QLatin1Char('.')));
    EXPECT_EQ(SensorExport::toast({"/a/Morning-ACCL.csv"}), QStringLiteral("Saved Morning-ACCL.csv"));
    EXPECT_EQ(SensorExport::toast(QStringList(12, "x.csv")), QStringLiteral("Saved 12 CSV files"));
}

// The karma camera clip of tests/data: accelerometer, gyroscope and temperature streams.
struct InspectorWithStreams : ::testing::Test {
    InspectorWithStreams() {
        const auto loaded = loadRide({vexa::test::fixture("camera/karma.mp4")}, std::nullopt, 0, {});
        // The model is the parent and deletes the ride, so item is a plain pointer, valid only as
        // long as the model.
        auto* ride = new RideItem(loaded.value, &model);
        vexa::app::test::ModelSeed::setRides(model, {ride});
        item = ride;
        chooser = std::make_shared<FakeChooser>();
        // This clock never runs the callback it is given, so nothing timed can clear a toast
        // before a test reads it.
        model.setToastClock([](int, std::function<void()>) {});
    }
    AppModel model;
    RideItem* item;
    std::shared_ptr<FakeChooser> chooser;
    QTemporaryDir folder;
};

TEST_F(InspectorWithStreams, ThreeStatesAndSectionsInOrder) {
    SensorInspector inspector(model, *item, chooser);
    // Collects the labels anew at each call, since they change with the tab's state.
    const auto texts = [&] {
        QStringList all;
        for (const QLabel* label : inspector.findChildren<QLabel*>())
            all << label->text();
        return all;
    };
    EXPECT_TRUE(texts().contains(QStringLiteral("Reading sensor data…")));
    inspector.show();
    vexa::app::test::drainTasks();
    ASSERT_TRUE(item->sensors());
    QStringList sections;
    for (const QGroupBox* box : inspector.findChildren<QGroupBox*>())
        sections << box->title();
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.front(), QStringLiteral("Motion"));
    EXPECT_TRUE(inspector.findChild<QPushButton*>(QStringLiteral("exportAll")));
    // New sensor data rebuilds the tab without leaving the old summary behind.
    emit item->sensorsChanged();
    // No events are processed since the signal, so old labels merely queued for deletion would
    // still be found and counted here.
    EXPECT_EQ(texts().count(QStringLiteral("Streams")), 1);

    // A ride whose files are gone reads as no data.
    auto* gone = new RideItem(vexa::app::test::cameraRide("Gone", 12, "HERO11 Black", std::nullopt), &model);
    // Reading has to end for this ride too, with a text in place of the sections and no export
    // button, as there is nothing to write.
    SensorInspector empty(model, *gone, chooser);
    empty.show();
    vexa::app::test::drainTasks();
    QStringList emptyTexts;
    for (const QLabel* label : empty.findChildren<QLabel*>())
        emptyTexts << label->text();
    EXPECT_TRUE(emptyTexts.join(' ').contains(QStringLiteral("No embedded sensor data")));
    EXPECT_FALSE(empty.findChild<QPushButton*>(QStringLiteral("exportAll")));
}

// In the narrowest inspector a row's value breaks onto its second line between
// fields, so the last axis stays in view.
TEST_F(InspectorWithStreams, ValuesKeepEveryAxisInTheNarrowestInspector) {
    SensorInspector inspector(model, *item, chooser);
    inspector.resize(260, 700);
    inspector.show();
    vexa::app::test::drainTasks();
    ASSERT_TRUE(item->sensors());
    inspector.setPlayhead(5);
    QApplication::processEvents();
    // Every letter shown, wherever the lines break.
    const auto plain = [](QString text) {
        // The no-break space is listed because \s covers only ASCII unless Unicode properties are
        // switched on.
        return text.remove(QRegularExpression(QStringLiteral("[\\s\\x{00a0}]")));
    };
    int checked = 0;
    for (const SensorStream& stream : item->sensors()->streams) {
        if (stream.width() > 3) continue; // the three axes of a motion sensor at most
        // A row's object name carries the stream's key. The label is then searched inside that
        // row, because other rows use the name "value" too.
        const auto* row = inspector.findChild<QWidget*>(QString::fromStdString("stream-" + stream.key));
        ASSERT_TRUE(row) << stream.key;
        const auto* value = row->findChild<QLabel*>(QStringLiteral("value"));
        ASSERT_TRUE(value) << stream.key;
        EXPECT_EQ(plain(value->text()), plain(SensorInspector::valueAt(stream, 5))) << stream.key;
        ++checked;
    }
    // If the loop skipped every stream, the test would otherwise pass without comparing anything.
    EXPECT_GE(checked, 2);
}

TEST_F(InspectorWithStreams, ExportsWriteAtomicallyAndToastOnlyWhenAllAreWritten) {
    SensorInspector inspector(model, *item, chooser);
    inspector.show();
    vexa::app::test::drainTasks();
    ASSERT_TRUE(item->sensors());
    const auto& streams = item->sensors()->streams;
    // The first stream causes the name clash below and the second serves the failed write at the
    // end.
    ASSERT_GE(streams.size(), 2u);
    const QString name = QString::fromStdString(item->ride()->name());
    const QString first =
        name + QLatin1Char('-') + QString::fromStdString(streams[0].key) + QStringLiteral(".csv");
    chooser->answer = folder.path();
    // A single stream goes through saveFile, which fills in the suggested name. The written file
    // stays in the folder for the next step.
    inspector.exportStreams({streams[0]});
    vexa::app::test::drainTasks();
    EXPECT_EQ(chooser->suggested, first);
    EXPECT_EQ(model.toast(), QStringLiteral("Saved ") + first);
    QFile written(QDir(folder.path()).filePath(first));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("time"));

    // Export All into a folder that holds one of the names: asked once, refused, nothing written.
    model.setToast(std::nullopt);
    // Only the first name exists and replace is still unset, so the reply is no. The refusal
    // covers the whole set: streams whose names are free aren't written either, and the folder
    // keeps its one file.
    inspector.exportStreams(streams);
    vexa::app::test::drainTasks();
    EXPECT_EQ(chooser->asked, QStringList{first});
    EXPECT_FALSE(model.toast());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    chooser->replace = true;
    inspector.exportStreams(streams);
    vexa::app::test::drainTasks();
    EXPECT_EQ(model.toast(), QStringLiteral("Saved %1 CSV files").arg(streams.size()));

    // A cancelled chooser shows nothing.
    model.setToast(std::nullopt);
    chooser->answer.reset();
    inspector.exportStreams(streams);
    vexa::app::test::drainTasks();
    EXPECT_FALSE(model.toast());

    // A folder that cannot be written names the failure instead of a toast.
    chooser->answer = QStringLiteral("/nonexistent/folder");
    // The path becomes /nonexistent/folder plus the suggested name, which can't be opened. The
    // toast was cleared before the cancelled export, so one found here would come from this
    // failure.
    inspector.exportStreams({streams[1]});
    vexa::app::test::drainTasks();
    EXPECT_FALSE(model.toast());
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(
        model.errorMessage()->contains(QString::fromStdString(streams[1].key) + QStringLiteral(".csv")));
}

} // namespace
} // namespace vexa::app
