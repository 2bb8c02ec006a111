// The transition and fade controls, the cut's popover, the inspector's rows and
// the music section, each bound to a real model.
#include "PaperRides.h"
#include "app/Core/AppModel.h"
#include "app/Core/Notifications.h"
#include "app/Timeline/ClipEditors.h"
#include "app/Timeline/FadeControl.h"
#include "app/Timeline/MusicSection.h"
#include "app/Timeline/TimelineInspector.h"
#include "app/Timeline/TransitionChip.h"
#include "app/Timeline/TransitionControls.h"
#include "app/support/ModelSeed.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// Drives the controls through clicks, keys, the wheel and slider values, and checks both what
// reaches the bound value and what the labels and rows show in return. The first tests bind a
// control to a local variable through a reader and a writer; the later ones use ModelFixture,
// whose four clips give three cuts. Data runs both ways: a control writes to the model, and a
// change made directly on the model appears in widgets already built. Steps within a test build on
// the state left by earlier ones, so their order matters.
TEST(TransitionControlsTest, TilesTakeTheirKindsDefaultLengthAndTheSliderTenths) {
    ClipTransition bound = ClipTransition::cut;
    // The binding is a reader and a writer over the local, so whatever the controls write can be
    // checked in bound at once.
    TransitionControls controls({[&] { return bound; }, [&](const ClipTransition& t) { bound = t; }});
    EXPECT_TRUE(controls.lengthRow()->isHidden());
    controls.tile(TransitionKind::dissolve)->click();
    EXPECT_EQ(bound, ClipTransition::make(TransitionKind::dissolve, 0.8));
    EXPECT_EQ(controls.lengthLabel()->text(), QStringLiteral("Length 0.8 s"));
    EXPECT_FALSE(controls.lengthRow()->isHidden());
    // This slider counts milliseconds, and the length it writes is rounded to a tenth: 1260 is
    // 1.26 s, stored as 1.3.
    controls.slider()->setValue(1260);
    EXPECT_EQ(bound, ClipTransition::make(TransitionKind::dissolve, 1.3));
    EXPECT_EQ(controls.lengthLabel()->text(), QStringLiteral("Length 1.3 s"));
    controls.tile(TransitionKind::dissolve)->click(); // the chosen kind keeps its length
    EXPECT_EQ(bound.duration, 1.3);
    // Another kind brings its own default of 0.5 s; the 1.3 s set for the dissolve is not carried
    // over.
    controls.tile(TransitionKind::zoom)->click();
    EXPECT_EQ(bound, ClipTransition::make(TransitionKind::zoom, 0.5));
    // Zero lies below the range and ends at the shortest length, 0.2 s, so the slider cannot turn
    // a transition into a cut.
    controls.slider()->setValue(0);
    EXPECT_EQ(bound.duration, 0.2);
    controls.tile(TransitionKind::cut)->click();
    EXPECT_EQ(bound, ClipTransition::cut);
    EXPECT_TRUE(controls.lengthRow()->isHidden());
}

// WCAG 2 contrast of two colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& color) {
        const auto channel = [](double c) {
            // Colour channels are stored gamma-encoded; this turns them into amounts of light,
            // which can then be weighted and added.
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
               0.0722 * channel(color.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black and white 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// In the narrowest inspector, on the dark window: the six kinds stand three to
// a row, and the chosen tile's symbol stands out from its fill.
TEST(TransitionControlsTest, TheChosenTileShowsItsSymbolThreeToARow) {
    ClipTransition bound = ClipTransition::make(TransitionKind::dissolve, 0.8);
    TransitionControls controls({[&] { return bound; }, [&](const ClipTransition& t) { bound = t; }});
    // The colours are fixed here so that the measured contrast does not depend on the theme of the
    // machine running the test.
    QPalette dark = controls.palette();
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1f, 0x22));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe8));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x2b, 0x2d, 0x31));
    dark.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd9));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x6a, 0xa6, 0xff));
    controls.setPalette(dark);
    controls.setAutoFillBackground(true);
    controls.resize(229, 240);
    controls.show();
    // The layout places the tiles only once the window is shown, and the positions below rely on
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controls));

    // Tiles of one row share a top edge, so comparing tops tells the rows apart without fixing any
    // pixel position.
    const auto top = [&](TransitionKind kind) { return controls.tile(kind)->geometry().top(); };
    EXPECT_EQ(top(TransitionKind::cut), top(TransitionKind::dissolve));
    EXPECT_EQ(top(TransitionKind::cut), top(TransitionKind::dipToBlack));
    EXPECT_GT(top(TransitionKind::flash), top(TransitionKind::cut));
    EXPECT_EQ(top(TransitionKind::flash), top(TransitionKind::zoom));

    // The symbol sits in the tile's upper half, the fill beside it.
    QWidget* chosen = controls.tile(TransitionKind::dissolve);
    const QImage image = chosen->grab().toImage();
    // Near the left edge at half height, clear of the symbol in the middle, so this pixel is plain
    // fill.
    const QColor fill = image.pixelColor(8, image.height() / 2);
    double strongest = 0;
    // Scans 21 columns around the centre and keeps the strongest contrast, because the smoothed
    // edges of a symbol blend into the fill and a single sample might hit one of them. The first
    // two rows are left out to avoid the tile's border.
    for (int y = 2; y < image.height() / 2; ++y)
        for (int x = image.width() / 2 - 10; x <= image.width() / 2 + 10; ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), fill));
    // WCAG asks for at least 3 to 1 between a graphical symbol and what surrounds it.
    EXPECT_GE(strongest, 3.0);
}

TEST(TransitionControlsTest, KeysTheWheelAndGrooveClicksMoveTheLength) {
    ClipTransition bound = ClipTransition::make(TransitionKind::dissolve, 0.8);
    TransitionControls controls({[&] { return bound; }, [&](const ClipTransition& t) { bound = t; }});
    controls.resize(300, 200);
    controls.show();
    QSlider* slider = controls.slider();
    const auto wheel = [slider](int notches) {
        const QPointF at = QRectF(slider->rect()).center();
        // Qt reports a wheel notch as an angle of 120, positive when turned away from the user.
        // The event goes straight to the slider, so the position of the real pointer plays no
        // part.
        QWheelEvent event(at, slider->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(slider, &event);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        double expected;
    };
    // The steps run in this order and each starts from the length the last one left: 0.8, 0.9,
    // 0.8, 1.3, 0.8, 1.1, 0.6, 0.2. An arrow therefore moves 0.1 s, a page 0.5 s and a wheel notch
    // 0.3 s. Reordering them changes the expected values.
    const Step steps[] = {
        {"right arrow", [&] { QTest::keyClick(slider, Qt::Key_Right); }, 0.9},
        {"left arrow", [&] { QTest::keyClick(slider, Qt::Key_Left); }, 0.8},
        {"page up", [&] { QTest::keyClick(slider, Qt::Key_PageUp); }, 1.3},
        {"page down", [&] { QTest::keyClick(slider, Qt::Key_PageDown); }, 0.8},
        {"wheel up", [&] { wheel(1); }, 1.1},
        {"groove click at the left end",
         [&] {
             // The handle stands at 1.1 s, well right of this point, so the click lands on the
             // groove. It moves one page towards the click, 1.1 − 0.5 = 0.6, and does not jump to
             // the left end.
             QTest::mouseClick(slider, Qt::LeftButton, {}, {2, slider->height() / 2});
         },
         0.6},
        {"home", [&] { QTest::keyClick(slider, Qt::Key_Home); }, 0.2},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_DOUBLE_EQ(bound.duration, step.expected) << step.what;
        // The handle must agree with the bound value as well: 0.9 s puts it at 900.
        EXPECT_EQ(slider->value(), std::lround(step.expected * 1000)) << step.what;
    }
}

TEST(FadeControlTest, TheSwitchGivesTheStandardLengthOrNone) {
    double seconds = 0;
    // The last argument is the standard length that switching on writes.
    FadeControl fade(QStringLiteral("Fade up from black"),
                     {[&] { return seconds; }, [&](double s) { seconds = s; }}, 1.0);
    EXPECT_TRUE(fade.lengthRow()->isHidden());
    fade.toggle()->click();
    EXPECT_EQ(seconds, 1.0);
    // This slider counts tenths of a second, unlike the transition slider with its milliseconds:
    // 25 is 2.5 s.
    fade.slider()->setValue(25);
    EXPECT_EQ(seconds, 2.5);
    EXPECT_EQ(fade.lengthLabel()->text(), QStringLiteral("Length 2.5 s"));
    // Off is written as a length of 0; there is no separate flag in the binding.
    fade.toggle()->click();
    EXPECT_EQ(seconds, 0);
    EXPECT_TRUE(fade.lengthRow()->isHidden());
    fade.toggle()->click();
    EXPECT_EQ(seconds, 1.0); // the standard, not the length it had
}

// A model whose timeline holds the first four seconds of one ride four times. That makes three
// cuts, all using the default dissolve of 0.8 s until a test gives one its own.
struct ModelFixture : testing::Test {
    AppModel model;
    RideItem* ride = new RideItem(vexa::app::test::paperRide("A", 60), &model);

    void SetUp() override {
        vexa::app::test::ModelSeed::setRides(model, {ride});
        for (int i = 0; i < 4; ++i) {
            ride->setClip({0, 4});
            model.addToTimeline(*ride, false);
        }
        model.setDefaultTransition(ClipTransition::make(TransitionKind::dissolve, 0.8));
    }
};

TEST_F(ModelFixture, ThePopoverWritesTheCutOrSendsItBackToTheDefault) {
    // Indexes count from 0 and name the clip a cut leads into, so 2 is the cut between the second
    // and third clips.
    TransitionPopover popover(model, 2);
    EXPECT_EQ(popover.scopeLabel()->text(), QStringLiteral("Default"));
    EXPECT_FALSE(popover.useDefaultButton()->isEnabled());
    popover.controls()->tile(TransitionKind::flash)->click();
    EXPECT_EQ(model.timeline()[2].transition, ClipTransition::make(TransitionKind::flash, 0.4));
    EXPECT_EQ(popover.scopeLabel()->text(), QStringLiteral("This cut"));
    EXPECT_TRUE(popover.useDefaultButton()->isEnabled());
    // The tile brings the dissolve's default length of 0.8 s, which equals the timeline's default,
    // so the clip's own transition is cleared and the cut will follow later changes of the
    // default.
    popover.controls()->tile(TransitionKind::dissolve)->click(); // exactly the default
    EXPECT_FALSE(model.timeline()[2].transition);
    EXPECT_EQ(popover.scopeLabel()->text(), QStringLiteral("Default"));

    // Two cuts get their own transitions, so that the button has to choose: the popover's cut, the
    // zoom, becomes the default, and the flash on cut 3 is dropped with it.
    model.setTransition(ClipTransition::make(TransitionKind::zoom), 2);
    model.setTransition(ClipTransition::make(TransitionKind::flash), 3);
    popover.useForAllButton()->click();
    EXPECT_EQ(model.defaultTransition(), ClipTransition::make(TransitionKind::zoom));
    EXPECT_EQ(model.customTransitionCount(), 0);
}

TEST_F(ModelFixture, TheChipNamesItsCut) {
    TransitionChip chip(model);
    // The tooltip counts clips from 1, so index 1 reads as clip 2.
    chip.setIndex(1);
    EXPECT_EQ(chip.toolTip(), QStringLiteral("Dissolve 0.8 s (the default) into clip 2. Click to change."));
    // Nothing is set on the chip here; it has to pick up the new text from the model's change.
    model.setTransition(ClipTransition::make(TransitionKind::flash, 0.4), 1);
    EXPECT_EQ(chip.toolTip(), QStringLiteral("Flash 0.4 s into clip 2. Click to change."));
}

TEST_F(ModelFixture, TheInspectorShowsLengthCutsAndFades) {
    TimelineInspector inspector(model);
    // Four 4-s clips with 0.8-s dissolves: 16 − 2.4 s.
    EXPECT_EQ(inspector.lengthValue()->text(), QStringLiteral("0:13.6 · 4 clips"));
    // The label's parent is the whole row, hidden as long as no cut has a transition of its own.
    EXPECT_TRUE(inspector.cutCount()->parentWidget()->isHidden());
    model.setTransition(ClipTransition::make(TransitionKind::flash), 2);
    EXPECT_EQ(inspector.cutCount()->text(), QStringLiteral("1 of 3 cuts have their own."));
    EXPECT_FALSE(inspector.cutCount()->parentWidget()->isHidden());
    inspector.useForAllButton()->click();
    EXPECT_EQ(model.customTransitionCount(), 0);
    EXPECT_TRUE(inspector.cutCount()->parentWidget()->isHidden());
    // The two switches carry different standard lengths, 1.0 s at the start and 1.5 s at the end.
    inspector.startFade()->toggle()->click();
    inspector.endFade()->toggle()->click();
    EXPECT_EQ(model.startFade(), 1.0);
    EXPECT_EQ(model.endFade(), 1.5);
    inspector.metricsPicker()->setCurrentIndex(1);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends it to stand for that choice.
    emit inspector.metricsPicker()->activated(1);
    EXPECT_EQ(model.montageMetrics(), MontageMetrics::sinceRideStart);
}

TEST_F(ModelFixture, TheMusicSectionShowsOneOfItsThreeStates) {
    MusicSection section(model);
    EXPECT_FALSE(section.addButton()->isHidden());
    EXPECT_TRUE(section.loadingRow()->isHidden());
    EXPECT_TRUE(section.songRows()->isHidden());
    int asked = 0;
    // The section is the connection's context, so the connection ends with it. Without that, the
    // shared centre, which outlives this test, would go on calling a lambda that refers to the
    // local counter.
    QObject::connect(&NotificationCenter::shared(), &NotificationCenter::posted, &section,
                     [&](Notification n) { asked += n == Notification::chooseMusic; });
    section.addButton()->click();
    EXPECT_EQ(asked, 1);
    model.setMusicLoading(true);
    EXPECT_TRUE(section.addButton()->parentWidget()->isHidden());
    EXPECT_FALSE(section.loadingRow()->isHidden());

    MusicBed song;
    // The path leads to no file; the length and envelope are filled in by hand, so nothing has to
    // be decoded.
    song.url = "/nowhere/Song.mp3";
    song.duration = 180;
    // 3600 values over 180 s are 20 for each second of the song.
    song.analysis.envelope.assign(3600, 0.5f);
    model.setMusic(song);
    MusicSettings settings = model.musicSettings();
    settings.offset = 30;
    settings.volume = 0.9;
    settings.rideVolume = 0.25;
    settings.fadeOut = 2;
    model.setMusicSettings(settings);
    EXPECT_FALSE(section.songRows()->isHidden());
    // Nobody has switched loading off since it was set above, so the arrival of a song alone must
    // end that state.
    EXPECT_TRUE(section.loadingRow()->isHidden());
    EXPECT_EQ(section.detailsLabel()->text(), QStringLiteral("3:00 · no steady beat"));
    // Without a beat there is nothing to align the cuts to, so the choice is disabled.
    EXPECT_FALSE(section.cutsPicker()->isEnabled());
    EXPECT_EQ(section.volumeLabel()->text(), QStringLiteral("Music 90%"));
    EXPECT_EQ(section.rideVolumeLabel()->text(), QStringLiteral("Ride audio 25%"));
    EXPECT_EQ(section.fadeOutLabel()->text(), QStringLiteral("Fade out 2.0 s"));
    // This slider counts half seconds: 7 is 3.5 s.
    section.fadeOutSlider()->setValue(7);
    EXPECT_EQ(model.musicSettings().fadeOut, 3.5);
    EXPECT_TRUE(section.runOutLabel()->parentWidget()->isHidden()); // 13.6 s under a long song

    // Dragging on a 300-point strip: from the played part it moves the start.
    section.resize(300, 400);
    MusicWaveform* wave = section.waveform();
    wave->setFixedWidth(300);
    // Over 300 points a song of 180 s runs at 0.6 s a point. The drag below covers 30 points, or
    // 18 s, and moves the start from 30 to 48 s.
    wave->setInputs(song.analysis.envelope, 180, 30, 60);
    QTest::mousePress(wave, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(wave, QPoint(130, 10));
    EXPECT_EQ(model.musicSettings().offset, 48);
    QTest::mouseRelease(wave, Qt::LeftButton, {}, QPoint(130, 10));
    // Releasing must clear the drag's origin, or a later move could still shift the start.
    EXPECT_FALSE(wave->dragOrigin());

    model.removeMusic();
    EXPECT_TRUE(section.songRows()->isHidden());
}

TEST_F(ModelFixture, LongSongNamesTakeTheRoomTheyHaveAndNumbersKeepTheirPlace) {
    MusicSection section(model);
    MusicBed song;
    const QString name = QStringLiteral("A very long song title that goes on and on past any sensible width");
    song.url = name.toStdString() + ".mp3";
    song.duration = 180;
    song.analysis.envelope.assign(3600, 0.5f);
    model.setMusic(song);
    QLabel* label = section.nameLabel();
    // The width the whole name would take, measured apart from the text the label shows at the
    // moment.
    const int full = label->fontMetrics().horizontalAdvance(name);
    // The widths go up and then down again, so a label that shortened its already shortened text,
    // or that never shrank back, would fail.
    for (const int width : {260, 520, full + 200, 300}) {
        section.resize(width, 400);
        section.show();
        // Lets the layout pass on the new width before the label is measured.
        QCoreApplication::processEvents();
        // Elided to the label's own width, whatever it is now, and whole when it fits.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << width;
        // The text must also use its room: cutting at a whole character and adding the ellipsis
        // may waste up to 40 points, but no more.
        EXPECT_GE(label->fontMetrics().horizontalAdvance(label->text()), std::min(full, label->width() - 40))
            << width;
        EXPECT_EQ(label->text() == name, full <= label->width()) << width;
    }
    EXPECT_EQ(label->toolTip(), name);

    TimelineInspector inspector(model);
    ClipHeader header(model);
    const std::pair<const char*, QLabel*> numbers[] = {
        {"length", inspector.lengthValue()},        {"clip detail", header.detailLabel()},
        {"song details", section.detailsLabel()},   {"song start", section.startsAtLabel()},
        {"song length", section.songLengthLabel()},
    };
    // What a rider sees: every digit takes the same room, whichever face that is.
    for (const auto& [what, shown] : numbers) {
        // The metrics come from the font the widget really uses, so the check covers the face that
        // was found on this machine.
        const QFontMetricsF metrics(shown->font());
        for (const QChar digit : QStringLiteral("123456789"))
            EXPECT_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QLatin1Char('0')))
                << what << " " << digit.toLatin1();
    }
}

} // namespace
} // namespace vexa::app
