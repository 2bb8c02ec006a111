// The Analyze Engine Sound sheet, the bike sheet and the Settings window's bikes, offscreen.
#include "app/Engine/EngineSheet.h"

#include "Core/CountCap.h"
#include "Core/TextCap.h"
#include "SampleMedia.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Engine/BikeEditor.h"
#include "app/Engine/BikeEditorSheet.h"
#include "app/Engine/BikesSection.h"
#include "app/Engine/EngineWorkingCopy.h"
#include "app/Files/ElidedLabel.h"
#include "app/Style/SegmentedControl.h"
#include "app/support/Contrast.h"
#include "app/support/FakeEngineWork.h"
#include "app/support/QtPrinting.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

struct Project {
    Project() {
        model.engineWork().setWork(fake.work());
        vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 2, 0);
        window.resize(900, 700);
        window.show();
    }
    ~Project() {
        model.stopEngine();
        model.settings().setBikes({});
    }
    EngineSheet& sheetFor(std::vector<UUID> rides) {
        sheet = new EngineSheet(model, EngineSheetRequest{UUID::random(), std::move(rides)}, &window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        return *sheet;
    }
    app::test::FakeEngineWork fake;
    AppModel model;
    QWidget window;
    QPointer<EngineSheet> sheet;
};

void type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

TEST(EngineSheet, WithoutBikesAddingOneChoosesItAndAnalyzeQueues) {
    Project project;
    const UUID ride = project.model.rides().front()->id();
    EngineSheet& sheet = project.sheetFor({ride});
    EXPECT_FALSE(sheet.analyzeButton().isEnabled());
    EXPECT_FALSE(sheet.findChild<QPushButton*>("addBike")->isHidden());
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());

    QTest::mouseClick(sheet.findChild<QPushButton*>("addBike"), Qt::LeftButton);
    BikeEditorSheet* bikeSheet = sheet.bikeSheet();
    ASSERT_NE(bikeSheet, nullptr);
    EXPECT_EQ(bikeSheet->size(), QSize(500, 560));
    EXPECT_FALSE(bikeSheet->confirmButton().isEnabled());
    type(bikeSheet->findChild<QLineEdit*>("name"), QStringLiteral("  My two-stroke "));
    EXPECT_TRUE(bikeSheet->confirmButton().isEnabled());
    QTest::mouseClick(&bikeSheet->confirmButton(), Qt::LeftButton);
    ASSERT_EQ(project.model.settings().bikes().size(), 1u);
    EXPECT_EQ(project.model.settings().bikes().front().name, "My two-stroke");
    EXPECT_EQ(sheet.bikeID(), project.model.settings().bikes().front().id);
    EXPECT_TRUE(sheet.analyzeButton().isEnabled());
    EXPECT_TRUE(
        sheet.texts().contains(QStringLiteral("Numbered in order (add the bike's gearing to name them)")));

    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_EQ(project.model.engineJobs().size(), 1u);
    EXPECT_EQ(project.model.engineJobs().front().id, ride);
    EXPECT_EQ(project.model.projectBike()->name, "My two-stroke");
    EXPECT_TRUE(project.sheet.isNull() || !project.sheet->isVisible());
}

TEST(EngineSheet, StartsWithTheBikeTheRideWasReadWithOrNone) {
    Project project;
    EngineProfile saved = app::test::fakeBike("Saved");
    project.model.settings().setBikes({saved});
    RideItem& ride = *project.model.rides().front();
    EngineAnalysis reading;
    reading.profile = app::test::fakeBike("Gone");
    ride.setEngine(std::make_shared<const EngineAnalysis>(reading));
    EngineSheet& sheet = project.sheetFor({ride.id()});
    EXPECT_EQ(sheet.bikeID(), reading.profile.id);
    EXPECT_EQ(sheet.findChild<QComboBox*>("bikes")->currentIndex(), -1);
    EXPECT_FALSE(sheet.findChild<QPushButton*>("editBike")->isEnabled());
    EXPECT_FALSE(sheet.analyzeButton().isEnabled());
    auto* bikes = sheet.findChild<QComboBox*>("bikes");
    bikes->setCurrentIndex(0);
    emit bikes->activated(0);
    EXPECT_EQ(sheet.bikeID(), saved.id);
    EXPECT_TRUE(sheet.analyzeButton().isEnabled());

    // Escape cancels while Analyze could run: the sheet closes and nothing is queued.
    QSignalSpy rejected(&sheet, &QDialog::rejected);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(project.sheet.isNull() || !project.sheet->isVisible());
    EXPECT_TRUE(project.model.engineJobs().empty());
}

TEST(BikeEditor, TheChosenEngineCycleShowsInTheAccent) {
    BikeEditor editor(app::test::fakeBike("Two-stroke"), UnitSystem::metric);
    editor.resize(500, 400);
    editor.show();
    auto* cycle = editor.findChild<SegmentedControl*>(QStringLiteral("cycle"));
    ASSERT_NE(cycle, nullptr);
    const auto segments = cycle->findChildren<QToolButton*>();
    ASSERT_EQ(segments.size(), 2);
    const auto fill = [&](int chosen) {
        const QImage shot = cycle->grab().toImage();
        QToolButton* segment = segments[chosen];
        return shot.pixelColor(segment->geometry().left() + 4, segment->geometry().center().y());
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               24;
    };
    const QColor accent = cycle->palette().color(QPalette::Highlight);
    EXPECT_EQ(editor.bike().cycle, EngineProfile::Cycle::twoStroke);
    EXPECT_TRUE(near(fill(0), accent)) << fill(0).name().toStdString();
    EXPECT_FALSE(near(fill(1), accent)) << fill(1).name().toStdString();
    QTest::mouseClick(segments[1], Qt::LeftButton);
    EXPECT_EQ(editor.bike().cycle, EngineProfile::Cycle::fourStroke);
    EXPECT_TRUE(near(fill(1), accent));
    EXPECT_FALSE(near(fill(0), accent));
}

TEST(EngineSheet, ProjectBikeIsOfferedFirstAndEditingItSavesIt) {
    Project project;
    EngineProfile mine = app::test::fakeBike("Project bike");
    project.model.setProjectBike(mine);
    EngineSheet& sheet = project.sheetFor({project.model.rides()[0]->id(), project.model.rides()[1]->id()});
    EXPECT_EQ(sheet.bikeID(), mine.id);
    EXPECT_TRUE(sheet.texts().front().startsWith(QStringLiteral("2 rides · ")));
    QTest::mouseClick(sheet.findChild<QPushButton*>("editBike"), Qt::LeftButton);
    ASSERT_NE(sheet.bikeSheet(), nullptr);
    type(sheet.bikeSheet()->findChild<QLineEdit*>("name"), QStringLiteral("Renamed"));
    QTest::mouseClick(&sheet.bikeSheet()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(project.model.projectBike()->name, "Renamed");
    ASSERT_EQ(project.model.settings().bikes().size(), 1u);
    EXPECT_EQ(sheet.bikeID(), mine.id);
}

TEST(EngineSheet, ANewRequestReplacesTheSheetAndClosingClearsIt) {
    Project project;
    EngineSheet::presentRequests(project.model, &project.window);
    project.model.askToAnalyzeEngine({project.model.rides()[0]});
    auto sheets = project.window.findChildren<EngineSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    QPointer<EngineSheet> first = sheets.front();
    project.model.askToAnalyzeEngine({project.model.rides()[1]});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    sheets = project.window.findChildren<EngineSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.front()->request().rides, std::vector<UUID>{project.model.rides()[1]->id()});
    ASSERT_TRUE(project.model.engineSheet());
    sheets.front()->reject();
    EXPECT_FALSE(project.model.engineSheet());
}

TEST(BikeEditor, GearingIsWrittenOnlyOnceTouchedAndTheToggleKeepsTheTexts) {
    EngineProfile bike = app::test::fakeBike();
    bike.gearing = EngineProfile::Gearing{{{13, 33}}, {26, 72}, {13, 45}, 2.1, {}};
    BikeEditor editor(bike, UnitSystem::metric);
    editor.show();
    type(editor.findChild<QLineEdit*>("name"), QStringLiteral("Other"));
    EXPECT_EQ(editor.bike().gearing, bike.gearing);
    auto* knows = editor.findChild<QCheckBox*>("knowsGearing");
    knows->click();
    EXPECT_FALSE(editor.bike().gearing);
    knows->click();
    EXPECT_EQ(editor.bike().gearing, bike.gearing);
    type(editor.findChild<QLineEdit*>("tire"), QStringLiteral("2,14"));
    EXPECT_FALSE(editor.bike().gearing);
    EXPECT_TRUE(editor.preview().startsWith(QStringLiteral("Fill in every field")));
}

TEST(BikeEditor, TheTireTakesWhatANameTakesAndKeepsItWhole) {
    EngineProfile bike = app::test::fakeBike();
    bike.gearing = EngineProfile::Gearing{{{13, 33}}, {26, 72}, {13, 45}, 2.1, {}};
    BikeEditor editor(bike, UnitSystem::metric);
    editor.show();
    auto* tire = editor.findChild<QLineEdit*>("tire");
    tire->setFocus();
    tire->selectAll();
    const QString size = QStringLiteral("140/80-18 ");
    tire->insert(size + QString(2 * longestTire, QChar(0x00E9))); // pasted
    const QString kept = size + QString(longestTire - std::size_t(size.size()), QChar(0x00E9));
    EXPECT_EQ(tire->text(), kept);
    ASSERT_TRUE(editor.bike().gearing);
    EXPECT_EQ(editor.bike().gearing->tireSize, kept.toStdString());
}

TEST(BikeEditor, RPMFieldsReadTheLocaleAndRefuseTheEndless) {
    const QLocale german(QLocale::German);
    EXPECT_DOUBLE_EQ(readRPMField(QStringLiteral("1500,5"), german), 1500.5);
    EXPECT_TRUE(std::isnan(readRPMField(QStringLiteral("1.500"), german)));
    EXPECT_TRUE(std::isnan(readRPMField(QStringLiteral("inf"), QLocale::c())));
    EXPECT_TRUE(std::isnan(readRPMField(QStringLiteral("100001"), QLocale::c())));
    EXPECT_EQ(rpmFieldText(12000, QLocale(QLocale::English)), QStringLiteral("12000"));
    EXPECT_EQ(rpmFieldText(std::numeric_limits<double>::infinity(), QLocale::c()), QString());
}

TEST(BikesSection, RowsFollowTheSavedBikesAndCancelChangesNothing) {
    Project project;
    EngineProfile first = app::test::fakeBike("First");
    EngineProfile second = app::test::fakeBike("Second");
    project.model.settings().setBikes({first, second});
    BikesSection section(project.model, &project.window);
    section.show();
    auto rows = section.findChildren<QWidget*>("bikeRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->findChild<QLabel*>("details")->text(),
              QStringLiteral("2-stroke single · 1,500–12,000 rpm"));

    QTest::mouseClick(rows[0]->findChild<QPushButton*>("edit"), Qt::LeftButton);
    ASSERT_NE(section.sheet(), nullptr);
    type(section.sheet()->findChild<QLineEdit*>("name"), QStringLiteral("Changed"));
    section.sheet()->reject();
    EXPECT_EQ(project.model.settings().bikes(), (std::vector{first, second}));

    rows = section.findChildren<QWidget*>("bikeRow");
    QTest::mouseClick(rows[0]->findChild<QPushButton*>("edit"), Qt::LeftButton);
    type(section.sheet()->findChild<QLineEdit*>("name"), QStringLiteral("First edited"));
    QTest::mouseClick(&section.sheet()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(project.model.settings().bikes().front().name, "First edited");

    rows = section.findChildren<QWidget*>("bikeRow");
    QTest::mouseClick(rows[1]->findChild<QToolButton*>("remove"), Qt::LeftButton);
    ASSERT_EQ(project.model.settings().bikes().size(), 1u);
    EXPECT_EQ(section.findChildren<QWidget*>("bikeRow").size(), 1);
}

// The most saved bikes are all reached by scrolling, through a few rows made for those in view.
TEST(BikesSection, TheMostBikesScrollThroughAFewRows) {
    Project project;
    std::vector<EngineProfile> bikes;
    for (std::size_t i = 0; i < mostSaved; ++i)
        bikes.push_back(app::test::fakeBike("Bike " + std::to_string(i)));
    project.model.settings().setBikes(bikes);
    BikesSection section(project.model, &project.window);
    section.show();
    EXPECT_LE(section.findChildren<QWidget*>("bikeRow").size(), 10);
    auto* list = section.findChild<QAbstractScrollArea*>();
    ASSERT_TRUE(list);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QWidget* last = nullptr;
    for (QWidget* row : section.findChildren<QWidget*>("bikeRow"))
        if (row->isVisible() && row->findChild<ElidedLabel*>("name")->fullText() == "Bike 999") last = row;
    ASSERT_TRUE(last);
    QTest::mouseClick(last->findChild<QToolButton*>("remove"), Qt::LeftButton);
    ASSERT_EQ(project.model.settings().bikes().size(), mostSaved - 1);
    EXPECT_EQ(project.model.settings().bikes().back().name, "Bike 998");
}

// On the editor's dark palette the remove button's symbol reads as text must.
TEST(BikesSection, TheRemoveSymbolReadsOnTheDarkPalette) {
    struct KeptPalette {
        ~KeptPalette() { QApplication::setPalette(before); }
        const QPalette before = QApplication::palette();
    } kept;
    QPalette dark = kept.before;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1f, 0x22));
    dark.setColor(QPalette::Base, QColor(0x16, 0x17, 0x19));
    dark.setColor(QPalette::Button, QColor(0x2b, 0x2d, 0x31));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe8));
    QApplication::setPalette(dark);
    Project project;
    project.model.settings().setBikes({app::test::fakeBike("First")});
    BikesSection section(project.model, &project.window);
    section.show();
    auto* remove = section.findChild<QToolButton*>("remove");
    ASSERT_TRUE(remove);
    const QImage drawn = remove->grab().toImage();
    const QColor background = drawn.pixelColor(0, 0);
    EXPECT_EQ(background, dark.color(QPalette::Window));
    EXPECT_GE(app::test::strongestContrast(drawn, background), 4.5);
}

// `count` gears "13:33, 13:33, …".
QString gears(std::size_t count) {
    return QStringList(qsizetype(count), QStringLiteral("13:33")).join(QStringLiteral(", "));
}

TEST(BikeEditor, TheGearNoteStaysWhileAnotherGearingFieldIsEdited) {
    EngineProfile bike = app::test::fakeBike();
    bike.gearing = EngineProfile::Gearing{{{13, 33}}, {26, 72}, {13, 45}, 2.1, {}};
    BikeEditor editor(bike, UnitSystem::metric);
    editor.show();
    editor.findChild<QLineEdit*>("gears")->insert(QStringLiteral(", ") + gears(mostFew));
    const QString said = QStringLiteral("A bike holds at most 100 gears; 1 wasn't added.");
    EXPECT_EQ(editor.gearsLimit(), said);
    for (const char* other : {"primary", "final", "tire"}) {
        type(editor.findChild<QLineEdit*>(other), QStringLiteral("2"));
        EXPECT_EQ(editor.gearsLimit(), said) << other;
        EXPECT_TRUE(editor.findChild<QLabel*>("gearsLimit")->isVisible()) << other;
    }
}

TEST(BikeEditor, TheRPMPreviewOfTheMostGearsShowsWhole) {
    EngineProfile bike = app::test::fakeBike();
    bike.gearing =
        EngineProfile::Gearing{std::vector<EngineProfile::Teeth>(mostFew, EngineProfile::Teeth{13, 33}),
                               {26, 72},
                               {13, 45},
                               2.1,
                               {}};
    BikeEditorSheet sheet(bike, UnitSystem::metric, false, {}, nullptr);
    sheet.show();
    QApplication::processEvents();
    auto* preview = sheet.findChild<QLabel*>("preview");
    EXPECT_TRUE(preview->text().contains(QStringLiteral(" · 100th "))) << preview->text().toStdString();
    EXPECT_GE(preview->height(), preview->heightForWidth(preview->width())) << "not cut off";
}

TEST(BikesLooksAndFixes, EveryListStopsAtTheMostItsFileReadsSaysWhatWasLeftOutAndReadsBackTheSame) {
    Project project;
    AppModel& model = project.model;
    RideItem* ride = project.model.rides().front();
    auto reading = std::make_shared<EngineAnalysis>();
    reading->profile = app::test::fakeBike();
    ride->setEngine(reading);
    EngineWorkingCopy copy(model, *ride);
    const auto reopenedSettings = [&] {
        EXPECT_TRUE(model.settings().flush());
        return AppSettings(model.settings().defaults().file());
    };
    // A tuning its reader refuses reads back as none, so the other lists still run.
    const auto reopenedTuning = [&] {
        try {
            return EngineTuning::fromJSON(copy.tuning().toJSON(), "tuning");
        } catch (const JSONDecodeError&) {
            return EngineTuning();
        }
    };
    const ImageLook look{UUID::random().text(), "Look", {}};
    // Gear lines 5% apart, so each is a line of its own.
    const auto line = [](std::size_t i) { return 100 * std::pow(1.05, double(i)); };
    QPointer<BikeEditorSheet> sheet;
    const auto newBike = [&] {
        sheet = new BikeEditorSheet(
            BikeGearing::newBike(), UnitSystem::metric, true,
            [&](const EngineProfile& bike) { return model.saveBike(bike); }, &project.window);
        sheet->open();
        type(sheet->findChild<QLineEdit*>("name"), QStringLiteral("Bike"));
    };
    const auto confirm = [&] {
        QTest::mouseClick(&sheet->confirmButton(), Qt::LeftButton);
        return sheet ? sheet->refusal().text() : QString();
    };
    const auto gearsField = [&] { return sheet->findChild<QLineEdit*>("gears"); };
    struct Case {
        const char* list;
        // Fills the list to its most, then adds more, each the rider's way;
        // what the adding said.
        std::function<QString()> fill, addMore;
        std::function<std::size_t()> count, readBack;
        std::size_t most;
        QString words;
    };
    const Case cases[] = {
        {"gears of a bike",
         [&] {
             newBike();
             sheet->findChild<QCheckBox*>("knowsGearing")->click();
             type(sheet->findChild<QLineEdit*>("primary"), QStringLiteral("26:72"));
             type(sheet->findChild<QLineEdit*>("final"), QStringLiteral("13:45"));
             type(sheet->findChild<QLineEdit*>("tire"), QStringLiteral("2.1"));
             gearsField()->setFocus();
             gearsField()->insert(gears(mostFew));
             return sheet->editor().gearsLimit();
         },
         [&] {
             gearsField()->insert(QStringLiteral(", 13:33, 13:33")); // pasted
             EXPECT_EQ(gearsField()->text(), gears(mostFew)) << "the field shows what is saved";
             return sheet->editor().gearsLimit();
         },
         [&] { return sheet->editor().bike().gearing->gears.size(); },
         [&] {
             EXPECT_EQ(confirm(), QString());
             const std::vector<EngineProfile> bikes = reopenedSettings().bikes();
             return bikes.empty() || !bikes.back().gearing ? 0 : bikes.back().gearing->gears.size();
         },
         mostFew, QStringLiteral("A bike holds at most 100 gears; 2 weren't added.")},
        {"bikes",
         [&] {
             std::vector<EngineProfile> bikes = model.settings().bikes();
             while (bikes.size() + 1 < mostSaved)
                 bikes.push_back(app::test::fakeBike());
             model.settings().setBikes(std::move(bikes));
             newBike();
             return confirm();
         },
         [&] {
             newBike();
             const QString words = confirm();
             EXPECT_TRUE(sheet && sheet->isVisible()) << "the sheet stays with what it says";
             sheet->reject();
             return words;
         },
         [&] { return model.settings().bikes().size(); }, [&] { return reopenedSettings().bikes().size(); },
         mostSaved, QStringLiteral("The editor holds at most 1,000 bikes; 1 wasn't added.")},
        {"saved looks",
         [&] {
             model.settings().setSavedLooks(std::vector<ImageLook>(mostSaved - 1, look));
             return model.settings().addLook(look);
         },
         [&] { return model.settings().addLook(look); }, [&] { return model.settings().savedLooks().size(); },
         [&] { return reopenedSettings().savedLooks().size(); }, mostSaved,
         QStringLiteral("The editor holds at most 1,000 saved looks; 1 wasn't saved.")},
        {"pins",
         [&] {
             EngineTuning tuning = copy.tuning();
             for (std::size_t i = 0; i + 1 < mostMarks; ++i)
                 tuning.pins.push_back(EngineTuning::Pin::make(1, 4000));
             copy.setTuning(std::move(tuning));
             return copy.addPin(2, 4000);
         },
         [&] { return copy.addPin(3, 4000); }, [&] { return copy.tuning().pins.size(); },
         [&] { return reopenedTuning().pins.size(); }, mostMarks,
         QStringLiteral("An engine reading holds at most 10,000 pins; 1 wasn't added.")},
        {"spans",
         [&] {
             EngineTuning tuning = copy.tuning();
             for (std::size_t i = 0; i + 1 < mostMarks; ++i)
                 tuning.spans.push_back(EngineTuning::Span::make(1, 2, std::nullopt));
             copy.setTuning(std::move(tuning));
             return copy.addSpan(std::nullopt);
         },
         [&] { return copy.addSpan(2); }, [&] { return copy.tuning().spans.size(); },
         [&] { return reopenedTuning().spans.size(); }, mostMarks,
         QStringLiteral("An engine reading holds at most 10,000 spans; 1 wasn't added.")},
        {"hidden gear lines",
         [&] {
             EngineTuning tuning = copy.tuning();
             for (std::size_t i = 0; i + 1 < mostFew; ++i)
                 tuning.hiddenLines.push_back(line(i));
             copy.setTuning(std::move(tuning));
             return copy.setHidden(line(mostFew - 1), true);
         },
         [&] { return copy.setHidden(line(mostFew), true); },
         [&] { return copy.tuning().hiddenLines.size(); },
         [&] { return reopenedTuning().hiddenLines.size(); }, mostFew,
         QStringLiteral("An engine reading holds at most 100 hidden gear lines; 1 wasn't hidden.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fill(), QString()) << c.list;
        EXPECT_EQ(c.count(), c.most) << c.list;
        EXPECT_EQ(c.addMore(), c.words) << c.list;
        EXPECT_EQ(c.count(), c.most) << c.list;
        EXPECT_EQ(c.readBack(), c.most) << c.list << " read back";
    }
    model.settings().setSavedLooks({});
}

} // namespace
