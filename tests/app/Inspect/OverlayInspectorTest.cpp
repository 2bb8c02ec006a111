/*
 * Checks the overlay panel from its wording up to its widgets: the text helpers first, then the
 * inspector and its sections, the spot menus, the style and the logo. The widgets share an
 * AppModel, and the tests go both ways, from a click or a typed value to the model's overlay and
 * from a changed model back to what the widgets show. Widgets are found by their name or text, and
 * some by their place among others of their type, so a renamed or moved row shows up here.
 * Choosing a logo ends later than the call, so those checks wait, while the others read the model
 * right after the click.
 */
#include "app/Inspect/OverlayInspector.h"

#include "app/Core/AppModel.h"
#include "app/Inspect/LogoSection.h"
#include "app/Inspect/OverlayText.h"
#include "app/Inspect/SpotMenu.h"
#include "app/Inspect/StyleSection.h"
#include "app/support/TaskDrain.h"
#include "support/Fixtures.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa;
using namespace vexa::app;

namespace {

// Looks at the accessible name and at the `text` property, so the same call finds buttons with
// words and those with only a picture. The first match wins. Null means that there is none, which
// the compare test uses to show that a row is missing.
template <class T> T* labelled(QWidget& root, const QString& name) {
    for (auto* widget : root.findChildren<T*>())
        if (widget->accessibleName() == name || widget->property("text").toString() == name) return widget;
    return nullptr;
}

// Asks whether the label would be visible if `root` were shown, so it also works for sections that
// a test does not show.
bool showsText(QWidget& root, const QString& text) {
    for (auto* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && label->text() == text) return true;
    return false;
}

} // namespace

TEST(OverlayText, SpotsScalesColoursAndZones) {
    EXPECT_EQ(OverlayText::spotHelp(WidgetKind::speedometer, WidgetSlot::topLeft).toStdString(),
              "Speedometer: top left. Click to move it.");
    EXPECT_EQ(OverlayText::fullScale(60, UnitSystem::metric).toStdString(), "Full scale 60 km/h");
    // A scale is cut to whole units, not rounded, so 65.9 reads 65; NaN reads 0.
    EXPECT_EQ(OverlayText::fullScale(65.9, UnitSystem::imperial).toStdString(), "Full scale 65 mph");
    EXPECT_EQ(OverlayText::fullScale(std::nan(""), UnitSystem::imperial).toStdString(), "Full scale 0 mph");
    // A step is 10 units, and the scale stays between 20 and 300: 65 goes to 75 or 55, while a
    // step outwards at either end changes nothing.
    EXPECT_EQ(OverlayText::steppedScale(65, 1), 75);
    EXPECT_EQ(OverlayText::steppedScale(65, -1), 55);
    EXPECT_EQ(OverlayText::steppedScale(300, 1), 300);
    EXPECT_EQ(OverlayText::steppedScale(20, -1), 20);

    // An invalid QColor comes out as a fixed orange, not as black.
    EXPECT_EQ(OverlayText::overlayColor(QColor()), (OverlayColor{1.0, 0.5, 0.0, 1.0}));
    // Hue 0.5 at full strength is cyan, so its green is 1. The alpha of 0.3 is dropped, as overlay
    // colours are stored opaque.
    const OverlayColor picked = OverlayText::overlayColor(QColor::fromHsvF(0.5f, 1.0f, 1.0f, 0.3f));
    EXPECT_NEAR(picked.g, 1.0, 1e-6);
    EXPECT_EQ(picked.a, 1.0);

    // Stored data with fewer than two rider colours reads and writes padded.
    OverlayConfig config;
    config.riderColors = {OverlayColor::white()};
    EXPECT_EQ(OverlayText::riderColor(config, 1), OverlayColor::cyan());
    OverlayText::setRiderColor(config, 1, OverlayColor::orange());
    // Writing the second colour grows the list to two and leaves the stored white in first place.
    ASSERT_EQ(config.riderColors.size(), 2u);
    EXPECT_EQ(config.riderColors[0], OverlayColor::white());
    EXPECT_EQ(config.riderColors[1], OverlayColor::orange());
    config.riderColors.clear();
    OverlayText::setRiderColor(config, 0, OverlayColor::white());
    // Writing only the first colour into an empty list must fill in the second as well.
    EXPECT_EQ(config.riderColors.size(), 2u);

    struct Zone {
        const char* typed;
        std::optional<double> stored;
    };
    // Blanks around a number are allowed, and what is stored must be finite and above 0. "inf" and
    // "nan" can pass for numbers when parsed, and "1e400" is beyond the range of a double, so each
    // has its own row.
    for (const Zone& zone :
         {Zone{"250", 250.0}, Zone{" 182.5 ", 182.5}, Zone{"", std::nullopt}, Zone{"0", std::nullopt},
          Zone{"-5", std::nullopt}, Zone{"inf", std::nullopt}, Zone{"nan", std::nullopt},
          Zone{"1e400", std::nullopt}, Zone{"abc", std::nullopt}})
        EXPECT_EQ(OverlayText::zoneValue(QString::fromUtf8(zone.typed)), zone.stored) << zone.typed;
    // The way back follows the same rule: a stored 0 or infinity shows as an empty field, and a
    // whole number has no decimals.
    EXPECT_EQ(OverlayText::zoneText(0.0), QString());
    EXPECT_EQ(OverlayText::zoneText(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(OverlayText::zoneText(250.0), QStringLiteral("250"));
}

TEST(OverlayText, SectionsListTheirKindsInInspectorOrder) {
    using enum WidgetKind;
    // The order is part of the check, since vectors compare element by element.
    EXPECT_EQ(OverlayText::rideKinds(),
              (std::vector{speedometer, timer, odometer, averageSpeed, map, trace, elevation, gradient}));
    EXPECT_EQ(OverlayText::riderDataKinds(), (std::vector{power, heartRate, cadence, temperature}));
    EXPECT_EQ(OverlayText::motionKinds(), (std::vector{lean, gForce}));
    EXPECT_EQ(OverlayText::engineKinds(), (std::vector{tachometer, rpm, gear}));
    // Compare mode takes the first five ride kinds and adds the gap and the label.
    EXPECT_EQ(OverlayText::compareKinds(),
              (std::vector{speedometer, timer, odometer, averageSpeed, map, gap, label}));
}

TEST(OverlayText, EngineNoteReportsReadingsMissingAndNumberedGears) {
    const UUID a = UUID::random(), b = UUID::random(), c = UUID::random();
    using Kind = OverlayText::EngineNote::Kind;
    EXPECT_EQ(OverlayText::engineNote({}, {}).kind, Kind::none);
    // With the first flag false a ride counts as missing a reading. With the first true and the
    // second false, as further down, its gears are only numbered.
    auto one = OverlayText::engineNote({{a, false, false}}, {});
    EXPECT_EQ(one.text.toStdString(), "This ride has no engine reading yet.");
    EXPECT_EQ(one.missing, std::vector{a});
    auto three = OverlayText::engineNote({{a, false, false}, {b, true, true}, {c, false, false}}, {});
    EXPECT_EQ(three.text.toStdString(), "2 of 3 rides have no engine reading yet.");
    EXPECT_EQ(three.missing, (std::vector{a, c}));
    // A running reading goes before the count of missing ones: both rides lack a reading, yet the
    // note tells of "Col". The 0.9 belongs to a ride outside the list and is passed over, and
    // 0.425 is rounded to 43%.
    auto reading = OverlayText::engineNote({{a, false, false}, {b, false, false}},
                                           {{UUID::random(), "Other", 0.9}, {b, "Col", 0.425}});
    EXPECT_EQ(reading.kind, Kind::reading);
    EXPECT_EQ(reading.text.toStdString(), "Reading the engine sound of Col… 43%");
    // One ride whose gears are only numbered is enough to bring up this note, even beside a ride
    // that needs none.
    auto numbered = OverlayText::engineNote({{a, true, true}, {b, true, false}}, {});
    EXPECT_EQ(numbered.kind, Kind::gearsNumbered);
    EXPECT_TRUE(numbered.text.startsWith("Gears are numbered in the order they were found"));
    EXPECT_EQ(OverlayText::engineNote({{a, true, true}}, {}).kind, Kind::none);
}

TEST(OverlayInspector, RowsWriteTheModelAndFollowIt) {
    AppModel model;
    OverlayInspector inspector(model, false, {});
    inspector.resize(320, 900);
    inspector.show();
    auto& sections = *inspector.sections();

    auto* elevation = labelled<QCheckBox>(sections, "Elevation profile");
    ASSERT_NE(elevation, nullptr);
    EXPECT_FALSE(model.overlay().contains(WidgetKind::elevation));
    elevation->click();
    EXPECT_TRUE(model.overlay().contains(WidgetKind::elevation));

    // The trace's channel shows only while the trace does, and is kept meanwhile.
    auto* traceRow = labelled<QCheckBox>(sections, "Data trace");
    traceRow->click();
    // Taken by position: the output format is combo box 0 and the trace's channel is 1. A new one
    // placed before them shifts both numbers.
    auto* channel = sections.findChildren<QComboBox*>().at(1);
    EXPECT_TRUE(channel->isVisibleTo(&sections));
    channel->setCurrentIndex(2);
    // Qt sends activated() for a user's choice and not for setCurrentIndex(), so the test has to
    // send it for the model to be written.
    emit channel->activated(2);
    EXPECT_EQ(model.overlay().traceChannel, TraceChannel::heartRate);
    traceRow->click();
    EXPECT_FALSE(channel->isVisibleTo(&sections));
    EXPECT_EQ(model.overlay().traceChannel, TraceChannel::heartRate);

    // A spot moved out of its default shows Reset Positions until it is pressed.
    auto* reset = labelled<QPushButton>(sections, "Reset Positions");
    EXPECT_FALSE(reset->isVisibleTo(&sections));
    // The overlay is copied, changed and set back as a whole. The copy is kept and used again for
    // the preset check further down.
    OverlayConfig moved = model.overlay();
    moved.move(WidgetKind::speedometer, WidgetSlot::bottomRight);
    model.setOverlay(moved);
    EXPECT_TRUE(reset->isVisibleTo(&sections));
    reset->click();
    // Resetting empties the layout; it does not write the default spots into it.
    EXPECT_TRUE(model.overlay().layout.empty());
    EXPECT_FALSE(reset->isVisibleTo(&sections));

    // A preset replaces the shown widgets and keeps positions.
    model.setOverlay(moved);
    auto* presets = labelled<QToolButton>(sections, "Preset");
    presets->menu()->actions().at(0)->trigger();
    EXPECT_EQ(model.overlay().widgets, presetWidgets(WidgetPreset::cycling));
    // The speedometer still stands where `moved` put it, so the preset changed which widgets show
    // and not where.
    EXPECT_EQ(model.overlay().slot(WidgetKind::speedometer), WidgetSlot::bottomRight);

    // Zones accept finite numbers above 0 only.
    auto fields = sections.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 2);
    fields[0]->setText("250");
    // setText() does not send editingFinished(), the signal on which the field hands its value to
    // the model.
    emit fields[0]->editingFinished();
    EXPECT_EQ(model.overlay().ftp, 250.0);
    fields[0]->setText("0");
    emit fields[0]->editingFinished();
    // The 0 must clear the 250 stored a moment ago, not leave it standing.
    EXPECT_FALSE(model.overlay().ftp);
    fields[1]->setText("-3");
    emit fields[1]->editingFinished();
    EXPECT_FALSE(model.overlay().maxHeartRate);

    // The output format writes the project's preset; an unknown one selects no row.
    auto* format = sections.findChildren<QComboBox*>().at(0);
    format->setCurrentIndex(2);
    emit format->activated(2);
    EXPECT_EQ(model.presetID(), "youtube-shorts");
    model.setPresetID("gone");
    // No row is selected for the unknown id, yet the line beneath describes the default preset,
    // 1920×1080.
    EXPECT_EQ(format->currentIndex(), -1);
    EXPECT_TRUE(showsText(sections, "1920×1080 · up to 60 fps. Fast export, universally compatible."));
}

TEST(OverlayInspector, CompareModeShowsOnlyTheTwoRideSections) {
    AppModel model;
    OverlayInspector inspector(model, true, {});
    auto& sections = *inspector.sections();
    // Without spot menus no widget can be moved here, and without line edits there are no zones to
    // type.
    EXPECT_EQ(sections.findChildren<SpotMenu*>().size(), 0);
    EXPECT_EQ(sections.findChildren<QLineEdit*>().size(), 0);
    EXPECT_EQ(labelled<QToolButton>(sections, "Preset"), nullptr);
    EXPECT_NE(labelled<QCheckBox>(sections, "Time gap"), nullptr);
    EXPECT_EQ(labelled<QCheckBox>(sections, "Lean angle"), nullptr);
    EXPECT_NE(labelled<QPushButton>(sections, "Rider B color"), nullptr);
}

TEST(OverlaySections, MadeSectionBySectionEndsTheSameAsMadeAtOnceAndOutlivedMakersDoNothing) {
    AppModel model;
    // Turns a tree of widgets into a list of label texts, button texts and names, with + or - for
    // checked. Two trees built in different ways can then be compared as plain lists.
    const auto texts = [](QWidget& root) {
        QStringList all;
        for (auto* label : root.findChildren<QLabel*>())
            all << label->text();
        for (auto* button : root.findChildren<QAbstractButton*>())
            all << button->text() + button->accessibleName() + (button->isChecked() ? "+" : "-");
        return all;
    };
    for (bool compare : {false, true}) {
        std::vector<std::function<void()>> makers;
        // The last argument is handed the function that makes each later section. Here it only
        // stores them, so the test can look at the panel before they run; `whole` passes none and
        // is complete when built.
        OverlaySections staged(model, compare, {}, nullptr,
                               [&](std::function<void()> make) { makers.push_back(std::move(make)); });
        EXPECT_NE(labelled<QComboBox>(staged, ""), nullptr); // the first section, the output, is whole
        EXPECT_EQ(staged.findChildren<LogoSection*>().size(), 0u);
        // Makes sure there really are sections put off, as the comparison below would otherwise
        // say little.
        ASSERT_GE(makers.size(), 3u);
        // A change made before a section is made shows in it once made.
        OverlayConfig overlay = model.overlay();
        overlay.widgets.erase(WidgetKind::timer);
        model.setOverlay(overlay);
        for (auto& make : makers)
            make();
        OverlaySections whole(model, compare, {});
        EXPECT_EQ(texts(staged), texts(whole));
    }
    std::vector<std::function<void()>> makers;
    // Has no parent, so the test itself deletes it while the stored makers are still waiting.
    auto* outlived = new OverlaySections(
        model, false, {}, nullptr, [&](std::function<void()> make) { makers.push_back(std::move(make)); });
    delete outlived;
    // The makers now belong to a deleted panel. They must notice that and return, since building
    // into it would touch freed memory.
    for (auto& make : makers)
        make();
}

TEST(SpotMenu, MovesAWidgetShownOrNotAndShowsItsSpot) {
    AppModel model;
    OverlayConfig overlay = model.overlay();
    // The timer is switched off first, to show that a move works on a hidden widget and does not
    // bring it back.
    overlay.widgets.erase(WidgetKind::timer);
    model.setOverlay(overlay);
    SpotMenu menu(model, WidgetKind::timer);
    const WidgetSlot start = defaultSlot(WidgetKind::timer);
    EXPECT_EQ(menu.toolTip(), OverlayText::spotHelp(WidgetKind::timer, start));
    // The menu lists the spots in the order of the WidgetSlot values, so the value serves as the
    // index of the action.
    menu.menu()->actions().at(static_cast<int>(WidgetSlot::middleRight))->trigger();
    EXPECT_EQ(model.overlay().slot(WidgetKind::timer), WidgetSlot::middleRight);
    EXPECT_FALSE(model.overlay().contains(WidgetKind::timer));
    EXPECT_EQ(menu.toolTip().toStdString(), "Timer: middle right. Click to move it.");

    // Faint while the widget is off, whole once it is on.
    const auto strongestAlpha = [&menu] {
        // Edges of a drawn icon are partly transparent, so the strongest pixel is measured and not
        // one fixed point.
        const QImage picture = menu.icon().pixmap(20, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        int strongest = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                strongest = std::max(strongest, qAlpha(picture.pixel(x, y)));
        return strongest;
    };
    // Below 128 no pixel reaches half strength; 255 later means that at least one is fully opaque.
    // The same menu has to redraw its icon when the model changes.
    EXPECT_LT(strongestAlpha(), 128);
    overlay = model.overlay();
    overlay.widgets.insert(WidgetKind::timer);
    model.setOverlay(overlay);
    EXPECT_EQ(strongestAlpha(), 255);
}

// Every widget's row has a menu of every spot: the editor draws each spot once,
// however many menus show it.
TEST(SpotMenu, EachSpotIsDrawnOnceForEveryMenu) {
    AppModel model;
    SpotMenu timer(model, WidgetKind::timer);
    SpotMenu speed(model, WidgetKind::speedometer);
    const QList<QAction*> first = timer.menu()->actions();
    const QList<QAction*> second = speed.menu()->actions();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(first.size(), second.size());
    // Equal cache keys mean that two pixmaps share the same data. A second drawing of the same
    // spot would look alike but have another key.
    for (qsizetype i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i]->icon().pixmap(20, 16).cacheKey(), second[i]->icon().pixmap(20, 16).cacheKey())
            << i;
}

TEST(StyleSection, ColoursAndTheSpeedometerScaleWriteTheModel) {
    AppModel model;
    StyleSection single(model, false);
    single.pickAccent(QColor(0, 255, 0));
    EXPECT_EQ(model.overlay().accent, (OverlayColor{0, 1, 0, 1}));
    // In single mode the accent is also the first rider's colour, so one pick writes both.
    EXPECT_EQ(model.overlay().riderColors[0], (OverlayColor{0, 1, 0, 1}));
    StyleSection compare(model, true);
    compare.pickRiderB(QColor(0, 0, 255));
    EXPECT_EQ(model.overlay().riderColors[1], (OverlayColor{0, 0, 1, 1}));
    // Picking rider B writes only the second colour; the accent stays the green picked before.
    EXPECT_EQ(model.overlay().accent, (OverlayColor{0, 1, 0, 1}));

    // Fixes the units, so the expected "km/h" does not depend on the model's default.
    OverlayConfig metric = model.overlay();
    metric.units = UnitSystem::metric;
    model.setOverlay(metric);
    // Turning the automatic range off stores a scale of 60, one step up makes it 70, and turning
    // it on again removes the value. A missing `gaugeMax` is what stands for automatic.
    labelled<QCheckBox>(single, "Auto speedometer range")->click();
    EXPECT_EQ(model.overlay().gaugeMax, 60.0);
    EXPECT_TRUE(showsText(single, "Full scale 60 km/h"));
    labelled<QToolButton>(single, "Higher full scale")->click();
    EXPECT_EQ(model.overlay().gaugeMax, 70.0);
    labelled<QCheckBox>(single, "Auto speedometer range")->click();
    EXPECT_FALSE(model.overlay().gaugeMax);
}

TEST(LogoSection, ChoosesAReadablePictureAndReportsOneItCannotRead) {
    AppModel model;
    // Clears the logo first, so the section starts empty whatever a new model holds.
    model.setLogo(std::nullopt);
    LogoSection section(model);
    section.show();
    EXPECT_NE(labelled<QPushButton>(section, "Choose Image…"), nullptr);
    EXPECT_TRUE(labelled<QPushButton>(section, "Choose Image…")->isVisible());

    vexa::test::TemporaryFolder folder;
    // The name ends in .png but the content is plain text, so the file has to be read to find that
    // out.
    std::ofstream(folder / "notes.png") << "not a picture";
    section.choose(QString::fromStdString((folder / "notes.png").string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.errorMessage().has_value(); }, 5000));
    EXPECT_EQ(model.errorMessage()->toStdString(), "notes.png isn't an image Vexa Editor can read.");
    // The failed choice must leave the model without a logo, not with a path that cannot be shown.
    EXPECT_FALSE(model.overlay().logo);

    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0, 128));
    const QString logoFile = QString::fromStdString((folder / "logo.png").string());
    ASSERT_TRUE(picture.save(logoFile));
    section.choose(logoFile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.overlay().logo.has_value(); }, 5000));
    EXPECT_EQ(model.overlay().logo->path, logoFile.toStdString());
    // A first logo gets a size of 0.18 and the top left corner.
    EXPECT_EQ(model.overlay().logo->size, 0.18);
    EXPECT_EQ(model.overlay().logo->position, LogoOverlay::Position::topLeft);
    EXPECT_TRUE(section.hasPreview());

    // Another file keeps place, size and fade.
    LogoOverlay placed = *model.overlay().logo;
    placed.position = LogoOverlay::Position::bottomRight;
    placed.opacity = 0.5;
    model.setLogo(placed);
    const QString second = QString::fromStdString((folder / "second.png").string());
    ASSERT_TRUE(picture.save(second));
    section.choose(second);
    // A logo is already set, so waiting for has_value() would end at once. The path is what tells
    // that the second file has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.overlay().logo->path == second.toStdString(); }, 5000));
    EXPECT_EQ(model.overlay().logo->position, LogoOverlay::Position::bottomRight);
    EXPECT_EQ(model.overlay().logo->opacity, 0.5);

    // A logo whose file went away stays editable and says so.
    std::filesystem::remove(second.toStdString());
    // The model still names the removed file, so this new section has to look for it and fail.
    LogoSection reopened(model);
    reopened.show();
    vexa::app::test::drainTasks(); // the file's reading has ended
    EXPECT_FALSE(reopened.hasPreview());
    EXPECT_TRUE(showsText(reopened, "File not found"));

    // Taken by position among the tool buttons, so one added before it shifts the index.
    section.findChildren<QToolButton*>().at(1)->click(); // the trash button
    EXPECT_FALSE(model.overlay().logo);
}
