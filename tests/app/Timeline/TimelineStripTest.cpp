// The clip strip: cards kept by id, drops by their rules, the menu, Open in Edit,
// the playing card's progress and the thumbnail key.
#include "app/Timeline/TimelineStrip.h"

#include "Core/CountCap.h"
#include "PaperRides.h"
#include "app/Core/AppModel.h"
#include "app/Timeline/ClipCard.h"
#include "app/Timeline/TransitionChip.h"
#include "app/support/ModelSeed.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <QAction>
#include <QDrag>
#include <QImage>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// Builds a TimelineStrip over a model with three clips of four seconds and checks that cards,
// chips, scrolling and drops follow the model. Edits go to the model, and cards are then looked up
// by clip id. Montage timing and playhead are handed to the strip separately, so a test that
// changes the clips passes a new timing before it relies on positions in time. Paints, deferred
// deletions, glides and pictures from a worker arrive through the Qt event loop, so tests pump
// events or wait with a time limit before checking them.
struct StripFixture : testing::Test {
    AppModel model;
    RideItem* ride = new RideItem(vexa::app::test::paperRide("Ride 1", 60), &model);
    PhotoItem* photo = new PhotoItem(vexa::app::test::paperPhoto("Dawn.jpg"), &model);
    std::vector<UUID> selected;
    // Declared last and so destroyed first, while the model it refers to and the list its callback
    // writes to still exist.
    std::unique_ptr<TimelineStrip> strip;

    void SetUp() override {
        vexa::app::test::ModelSeed::setRides(model, {ride});
        vexa::app::test::ModelSeed::setPhotos(model, {photo});
        // The ranges start ten seconds apart, so the three clips show different moments of the
        // same ride.
        for (double start : {0.0, 10.0, 20.0}) {
            ride->setClip({start, start + 4});
            model.addToTimeline(*ride, false);
        }
        strip = std::make_unique<TimelineStrip>(model, [this](const UUID& id) { selected.push_back(id); });
        strip->setTiming(model.montageTiming());
    }
    UUID id(size_t i) const { return model.timeline()[i].id; }
    std::vector<UUID> order() const {
        std::vector<UUID> ids;
        for (const auto& clip : model.timeline())
            ids.push_back(clip.id);
        return ids;
    }
};

TEST(TimelineDropTest, OnlyAnotherClipsIdIsTaken) {
    const UUID a = UUID::random();
    const UUID b = UUID::random();
    const QString text = QString::fromStdString(a.text());
    EXPECT_EQ(droppedClip(text, b), a);
    // The case of the letters does not matter when the id is read back.
    EXPECT_EQ(droppedClip(text.toLower(), b), a);
    // No target clip stands for the add slot, which takes the id of any clip.
    EXPECT_EQ(droppedClip(text, std::nullopt), a);
    EXPECT_EQ(droppedClip(text, a), std::nullopt);
    EXPECT_EQ(droppedClip(QStringLiteral("hello"), b), std::nullopt);
    EXPECT_EQ(droppedClip(QString(), std::nullopt), std::nullopt);
}

TEST_F(StripFixture, DropsReorderByTheirRules) {
    const UUID a = id(0), b = id(1), c = id(2);
    auto text = [](const UUID& u) { return QString::fromStdString(u.text()); };
    // A clip dropped on another lands in front of it: a, b, c becomes b, a, c.
    EXPECT_TRUE(strip->dropOn(text(a), c));
    EXPECT_EQ(order(), (std::vector<UUID>{b, a, c}));
    // With no target the clip goes to the end: b, a, c becomes a, c, b.
    EXPECT_TRUE(strip->dropOn(text(b), std::nullopt)); // the add slot
    EXPECT_EQ(order(), (std::vector<UUID>{a, c, b}));
    EXPECT_FALSE(strip->dropOn(text(a), a));
    EXPECT_FALSE(strip->dropOn(QStringLiteral("hello"), a));
    EXPECT_TRUE(strip->dropOn(text(UUID::random()), a)); // names no clip: accepted, nothing moves
    EXPECT_EQ(order(), (std::vector<UUID>{a, c, b}));
}

TEST_F(StripFixture, CardsAndChipsAreKeptByClipId) {
    ClipCard* first = strip->card(id(0));
    EXPECT_EQ(strip->chips().size(), 2u);
    model.moveClip(id(0), int64_t{2});
    // The order is now b, c, a. The same card object must serve the moved clip, with only its
    // index updated.
    EXPECT_EQ(strip->card(model.timeline()[2].id), first);
    EXPECT_EQ(first->inputs().index, 2u);
    EXPECT_EQ(strip->chips().size(), 2u);
    // A chip belongs to the cut in front of a clip, and the first clip has none, so the first chip
    // carries index 1 and three clips make two chips.
    EXPECT_EQ(strip->chips()[0]->index(), 1u);
    EXPECT_EQ(first->thumbnailLoads(), 1); // a move reloads nothing
}

TEST_F(StripFixture, ACardsDragRunsOutsideItsOwnHandlerSoTheCardMayGoMeanwhile) {
    strip->show();
    const UUID dragged = id(0);
    // A QPointer turns null when the card is deleted, which lets the test check for that without
    // touching a dead object.
    QPointer<ClipCard> card = strip->card(dragged);
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(10, 10));
    // Fifty points is well beyond Qt's usual drag distance, so this counts as a drag and not as an
    // unsteady click.
    QTest::mouseMove(card, QPoint(60, 10));
    // No drag's event loop ran inside the card's handler.
    EXPECT_TRUE(card->findChildren<QDrag*>().isEmpty());
    // The clip goes before the drag starts: its card with it.
    model.deleteClip(dragged);
    // Delivers what the mouse move posted, now that the clip is gone; a drag that still relied on
    // the card would fail here.
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by type, because outside an event loop the plain call above
    // leaves them queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
    EXPECT_EQ(model.timeline().size(), 2u);
    // Its id, dropped late, names no clip: taken, nothing moves.
    const auto before = order();
    EXPECT_TRUE(strip->dropOn(QString::fromStdString(dragged.text()), id(1)));
    EXPECT_EQ(order(), before);
}

TEST_F(StripFixture, TheMenuActsOnItsClip) {
    QStringList texts;
    for (QAction* action : strip->card(id(0))->menuActions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    // The tests pick actions by position in this list: 0 moves left, 2 duplicates, 3 opens in
    // Edit. The separator takes a position of its own.
    EXPECT_EQ(texts, (QStringList{"Move Left", "Move Right", "Duplicate", "Open in Edit", "—", "Delete"}));
    const auto before = order();
    strip->card(id(0))->menuActions()[0]->trigger(); // Move Left on the first
    EXPECT_EQ(order(), before);
    strip->card(id(1))->menuActions()[2]->trigger(); // Duplicate
    EXPECT_EQ(model.timeline().size(), 4u);
    // The copy stands right after its original, at index 2, and becomes the selected clip.
    EXPECT_EQ(model.selectedClipID(), id(2));
}

TEST_F(StripFixture, OpenInEditSetsTheRidesInAndOutAtLeastHalfASecond) {
    // The clip lasts 0.2 s. Opening it keeps the In point at 3.0 and pushes the Out point to 3.5
    // to reach the half second.
    model.updateClip(id(1), [](TimelineClip& c) {
        c.start = 3.0;
        c.end = 3.2;
    });
    model.setMode(WorkspaceMode::timeline);
    strip->card(id(1))->menuActions()[3]->trigger();
    EXPECT_EQ(ride->clip(), (ClosedRange{3.0, 3.5}));
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
    EXPECT_EQ(model.selectedRideID(), ride->id());

    model.addToTimeline(*photo);
    // Back to the timeline first, so that the switch to Edit checked below is made by this call
    // and not left over from the ride.
    model.setMode(WorkspaceMode::timeline);
    openInEdit(model, model.timeline().back());
    EXPECT_EQ(model.selectedPhotoID(), photo->id());
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
}

TEST_F(StripFixture, ThePlayingCardShowsItsProgress) {
    // The clips follow each other without overlap, so the second plays from 4 to 8 s. At 5 s it is
    // one second in, 1 / 4 = 0.25, and the first card has nothing to show.
    strip->setPlayhead(5);
    EXPECT_FALSE(strip->card(id(0))->inputs().progress);
    ASSERT_TRUE(strip->card(id(1))->inputs().progress);
    EXPECT_DOUBLE_EQ(*strip->card(id(1))->inputs().progress, 0.25);
}

// While a card plays, only the strip of its bar is painted again, and only when the
// bar's end moves a pixel; the bar reaches as far as the clip has played.
TEST_F(StripFixture, ThePlayingCardPaintsOnlyItsBarAsItMoves) {
    strip->resize(600, 118);
    strip->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
    ClipCard* card = strip->card(id(1));
    struct PaintWatch : QObject {
        std::vector<QRect> painted;
        bool eventFilter(QObject*, QEvent* event) override {
            // Records the area asked for and lets the event pass on, so the card still paints.
            if (event->type() == QEvent::Paint) painted.push_back(static_cast<QPaintEvent*>(event)->rect());
            return false;
        }
    } watch;
    strip->setPlayhead(5);
    // Gets the full paint of the newly playing card done before the watch is installed; otherwise
    // it would be counted against the bar.
    QCoreApplication::processEvents();
    card->installEventFilter(&watch);
    // A ten-thousandth of a second is 1/40000 of this clip, far less than a pixel of the card's
    // width.
    strip->setPlayhead(5.0001);
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.painted.empty());
    // Two of the clip's four seconds have played, so the bar now ends at the middle of the card.
    strip->setPlayhead(6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.painted.empty(); }, 5000));
    for (const QRect& rect : watch.painted)
        EXPECT_LE(rect.height(), 3);

    const QImage picture = card->grab().toImage();
    // Samples two pixels either side of the middle, on the bar's row. They must differ, and the
    // left one must match a pixel near the left edge, which shows that the bar is filled from the
    // start up to half.
    const QColor accent = picture.pixelColor(card->width() / 2 - 2, 60);
    const QColor beyond = picture.pixelColor(card->width() / 2 + 2, 60);
    EXPECT_NE(accent, beyond);
    EXPECT_EQ(accent, picture.pixelColor(4, 60));
}

// A timeline of the most clips makes only the cards and chips near the view; scrolled
// to its end, the last card is made and shown in its place.
TEST_F(StripFixture, TheMostClipsMakeOnlyTheCardsNearTheView) {
    std::vector<TimelineClip> clips(mostClips, model.timeline().front());
    // The copies share the first clip's id until here. Cards are kept by id, so without new ones
    // they could not be told apart.
    for (TimelineClip& clip : clips)
        clip.id = UUID::random();
    vexa::app::test::ModelSeed::setTimeline(model, clips);
    // The timing from SetUp covers three clips only, so the strip needs the one for the new
    // timeline.
    strip->setTiming(model.montageTiming());
    strip->resize(1200, 140);
    strip->show();
    QCoreApplication::processEvents();
    const auto made = [&] {
        // Cards given up by the strip may still wait for deletion; they are removed first so that
        // the count covers live cards only.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return strip->widget()->findChildren<ClipCard*>().size();
    };
    EXPECT_LT(made(), 50);
    EXPECT_LT(strip->widget()->findChildren<TransitionChip*>().size(), 50);
    QScrollBar* bar = strip->horizontalScrollBar();
    bar->setValue(bar->maximum());
    // No events are pumped after the scroll, so the cards at the new place must have been made
    // while the bar's value changed.
    const QList<ClipCard*> cards = strip->widget()->findChildren<ClipCard*>();
    // Searches the widgets that exist, so a card that was never made shows up as a failure.
    const auto last =
        std::ranges::find_if(cards, [&](ClipCard* c) { return c->inputs().clip.id == clips.back().id; });
    ASSERT_NE(last, cards.end());
    EXPECT_TRUE((*last)->isVisible());
    EXPECT_TRUE(strip->viewport()->rect().contains(
        QRect((*last)->mapTo(strip->viewport(), QPoint()), (*last)->size())));
    // The bound is looser than before the scroll and leaves room for cards kept from the earlier
    // view, yet it would still catch a strip that collects them.
    EXPECT_LT(made(), 100);
}

TEST_F(StripFixture, FollowingThePlayingClipGlidesToItsCard) {
    // Eight clips in all, which is more than a view of 300 points can hold, so there is something
    // to scroll.
    for (int i = 0; i < 5; ++i)
        model.addToTimeline(*ride, false);
    const MontageClipTiming timing = model.montageTiming();
    strip->setTiming(timing);
    strip->resize(300, 118);
    strip->show();
    QCoreApplication::processEvents();
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    ASSERT_GT(bar->maximum(), 0);
    const size_t last = model.timeline().size() - 1;
    // Half a second before the end of the montage, so the last clip is the one playing.
    strip->setPlayhead(timing.duration() - 0.5);
    // No jump: the row starts to move, then reaches the least scroll that shows the card.
    EXPECT_LT(bar->value(), bar->maximum() / 2);
    ClipCard* card = strip->card(id(last));
    const auto shown = [&] {
        // The card's place is mapped into the viewport, since its own coordinates move with the
        // scrolled row.
        const QRect place(card->mapTo(strip->viewport(), QPoint(0, 0)), card->size());
        return strip->viewport()->rect().contains(place);
    };
    EXPECT_TRUE(QTest::qWaitFor(shown, 5000));
    // Back to the first clip: glides back to the start.
    strip->setPlayhead(1);
    // Checked before any event runs: the row must not have jumped back to 0 already.
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 5000));
}

TEST_F(StripFixture, ACardsPictureReloadsOnlyForAnotherWholeSecond) {
    ClipCard* card = strip->card(id(1));
    EXPECT_EQ(card->thumbnailLoads(), 1);
    // The picture goes by the whole second of the start: 10.0 and 10.9 both fall in second 10, and
    // the end plays no part. Only 11.0 asks for another picture.
    model.updateClip(id(1), [](TimelineClip& c) { c.start = 10.9; });
    model.updateClip(id(1), [](TimelineClip& c) { c.end = 13; });
    EXPECT_EQ(card->thumbnailLoads(), 1);
    model.updateClip(id(1), [](TimelineClip& c) { c.start = 11.0; });
    EXPECT_EQ(card->thumbnailLoads(), 2);
}

TEST_F(StripFixture, BadgesCarryTheirOwnHelp) {
    ImageAdjustments own;
    own.exposure = 0.5;
    ride->setAdjust(own);
    ClipCard::Inputs inputs = strip->card(id(0))->inputs();
    // The clip plays 3.52 s of its 4 s range, which the badge's help rounds to 0:03.5.
    inputs.plays = 3.52;
    // A card of its own, outside the strip, so the strip cannot overwrite the altered inputs.
    ClipCard card(model, {});
    card.resize(200, 96);
    card.setInputs(inputs);
    bool beat = false, adjusted = false;
    // Where a badge stands depends on the width of the text before it, so the whole row is swept
    // point by point and no position is assumed.
    for (int x = 0; x < 200; ++x) {
        const QString help = card.helpAt({x, 79});
        beat = beat || help == QStringLiteral("Trimmed to the beat: plays 0:03.5 (In–Out 0:04.0)");
        adjusted = adjusted || help.startsWith(QStringLiteral("Picture adjusted: "));
    }
    EXPECT_TRUE(beat);
    EXPECT_TRUE(adjusted);
}

// Paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(StripFixture, ACardRepaintsWhenItsSourcesAdjustmentsChange) {
    strip->resize(900, 140);
    strip->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
    ClipCard* card = strip->card(id(0));
    PaintCounter counter;
    card->installEventFilter(&counter);
    card->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000)); // what showing asked for
    QCoreApplication::processEvents();
    // Everything owed from showing the strip has been painted by now, so any paint beyond this
    // count comes from the adjustment.
    const int before = counter.paints;
    ImageAdjustments adjust;
    adjust.exposure = 0.3;
    // The adjustment is set on the ride, and the clip on the timeline stays as it was, so the card
    // has to follow its source too.
    ride->setAdjust(adjust);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, before);
    card->removeEventFilter(&counter);
}

// A card's picture arrives from its worker made to cover the card's picture
// area, in the format the screen paints as it is: the main thread only stores
// it, however many cards receive theirs in one turn of the loop.
TEST(ClipCardPictureTest, ArrivesMadeToCoverTheCard) {
    vexa::test::TemporaryFolder folder;
    vexa::test::writePhoto(folder / "photo.png", vexa::test::PhotoFormat::png, 400, 300);
    AppModel model;
    // A real file this time, because the worker has to decode a picture from it.
    auto* photo = new PhotoItem(Photo::load(folder / "photo.png"), &model);
    vexa::app::test::ModelSeed::setPhotos(model, {photo});
    model.addToTimeline(*photo);
    TimelineStrip strip(model, [](const UUID&) {});
    strip.setTiming(model.montageTiming());
    ClipCard* card = strip.card(model.timeline().front().id);
    ASSERT_TRUE(card);
    // The picture comes from another thread, so the loop has to run until it arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->hasThumbnail(); }, 20000));
    const QImage& picture = card->thumbnail();
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    // The picture takes the card's full width and 62 points of its height; the rest of the card is
    // not part of the area to cover.
    const QSize area(card->width(), 62);
    EXPECT_EQ(picture.size(),
              QSize(400, 300).scaled(area * picture.devicePixelRatio(), Qt::KeepAspectRatioByExpanding));

    struct Case {
        QSize image;
        ClipCard::Fill fill;
        QSize pixels;
    };
    // The larger of the two scales wins, so both sides are covered. For 400 by 300 that is 130 /
    // 400, giving 130 by 97.5, cut to 97. At two pixels a point the area is 260 by 124, and 300 by
    // 400 becomes 260 by 346. The panorama is scaled by 62 / 200 to 496 by 62.
    const std::vector<Case> cases = {
        {{400, 300}, {{130, 62}, 1}, {130, 97}},  // wider than the picture's shape: cut top and foot
        {{300, 400}, {{130, 62}, 2}, {260, 346}}, // upright, on a screen of two pixels a point
        {{1600, 200}, {{130, 62}, 1}, {496, 62}}, // a panorama: cut at the sides
    };
    for (const Case& c : cases) {
        // The source has another pixel format, so the format check below proves a conversion.
        QImage image(c.image, QImage::Format_RGB888);
        image.fill(Qt::red);
        const QImage made = ClipCard::cardPicture(image, c.fill);
        EXPECT_EQ(made.size(), c.pixels) << c.image.width() << "x" << c.image.height();
        // The picture must carry its pixel ratio: 260 by 346 pixels at ratio 2 measure 130 by 173
        // points. Without it, the picture would be drawn twice as large.
        EXPECT_EQ(made.deviceIndependentSize(), QSizeF(c.pixels) / c.fill.pixelRatio);
        EXPECT_EQ(made.format(), QImage::Format_ARGB32_Premultiplied);
    }
}

} // namespace
} // namespace vexa::app
