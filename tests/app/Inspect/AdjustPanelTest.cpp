/*
 * Drives the adjustments panel through its real sliders, buttons and look tiles. The panel reads
 * and writes one item's values through a binding, while the values for all clips, the scope and
 * the clipboard live in the model and the saved looks in its settings. Posters and automatic
 * results arrive through callbacks supplied by the fixture, so a test decides when an answer comes
 * and whether it fails. Thumbnails and layout finish later from the event loop, which is why
 * several tests wait before they look.
 */
#include "app/Inspect/AdjustPanel.h"

#include "Core/CountCap.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Inspect/AdjustSlider.h"
#include "app/Inspect/LookGrid.h"
#include "app/Inspect/LookTile.h"
#include "app/support/TaskDrain.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>

using namespace vexa;
using namespace vexa::app;
using Key = ImageAdjustments::Key;

namespace {

// A panel over one item's own adjustments, with providers the test answers by hand.
struct PanelFixture {
    AppModel model;
    ImageAdjustments own;
    // Holds the callback of the latest Auto run. Nothing answers until the test calls it, so the
    // running state can be checked in between, and a late answer can be staged.
    std::function<void(std::optional<ImageAdjustments>)> pendingAuto;
    // Empty stands for an item whose picture cannot be read.
    std::optional<QImage> poster;
    int posterCalls = 0;
    // Declared last so that it is destroyed first: its binding and actions point back into this
    // fixture through this.
    std::unique_ptr<AdjustPanel> panel;

    explicit PanelFixture(QString noun = QStringLiteral("clip")) {
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(QColor(90, 130, 170));
        // The poster action answers at once with whatever this field holds, so it is filled before
        // the panel is made.
        poster = picture;
        panel = std::make_unique<AdjustPanel>(model, binding(), noun, UUID::random(), posterAction(),
                                              autoAction());
        panel->resize(320, 900);
        // The tests ask for isVisible, which is false for every child of a panel that was never
        // shown.
        panel->show();
    }
    AdjustPanel::Binding binding() {
        // The panel learns of a change only when it writes the value itself. A test that assigns
        // own directly calls refresh() when the controls have to follow.
        return {[this] { return own; }, [this](const ImageAdjustments& value) { own = value; }};
    }
    AdjustPanel::PosterAction posterAction() {
        return [this](QObject*, std::function<void(std::optional<QImage>)> done) {
            ++posterCalls;
            done(poster);
        };
    }
    AdjustPanel::AutoAction autoAction() {
        return [this](QObject*, std::function<void(std::optional<ImageAdjustments>)> done) {
            pendingAuto = done;
        };
    }
    AdjustSlider* slider(Key key) const {
        for (auto* s : panel->findChildren<AdjustSlider*>())
            if (s->key() == key) return s;
        return nullptr;
    }
    // Searches the common base class, so push buttons and tool buttons are both found by their
    // text.
    QAbstractButton* button(const QString& text) const {
        for (auto* b : panel->findChildren<QAbstractButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    LookTile* tile(const QString& id) const {
        for (auto* t : panel->findChildren<LookTile*>())
            if (t->id() == id) return t;
        return nullptr;
    }
    bool showsText(const QString& text) const {
        for (auto* label : panel->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return true;
        return false;
    }
};

} // namespace

TEST(AdjustPanel, ScopeDecidesWhichSetTheControlsEdit) {
    PanelFixture f;
    EXPECT_TRUE(f.showsText("Changes only this clip."));
    f.slider(Key::exposure)->slider()->setValue(7); // seven steps of 0.05
    EXPECT_DOUBLE_EQ(f.own.exposure, 0.35);
    EXPECT_TRUE(f.model.look().isIdentity());
    EXPECT_TRUE(f.button("Auto")->isVisible());

    QTest::mouseClick(f.button("All clips"), Qt::LeftButton);
    EXPECT_EQ(f.model.adjustScope(), AdjustScope::all);
    EXPECT_FALSE(f.button("Auto")->isVisible());
    // The item still has an exposure of 0.35, but the slider now shows the look for all clips,
    // where exposure is untouched.
    EXPECT_EQ(f.slider(Key::exposure)->value(), 0);
    // This slider counts in tenths of a degree, so -30 is stored as -3. It goes into the model's
    // look, and the item's own straightening stays 0.
    f.slider(Key::straighten)->slider()->setValue(-30);
    EXPECT_DOUBLE_EQ(f.model.look().straighten, -3);
    EXPECT_DOUBLE_EQ(f.own.straighten, 0);
    EXPECT_TRUE(f.showsText("Zooms in 1.09× so the turned picture still fills the frame."));
    f.model.setPresetID("youtube-shorts");
    EXPECT_TRUE(f.showsText("Zooms in 1.09× so the turned picture still fills the frame."));

    QTest::mouseClick(f.button("This clip"), Qt::LeftButton);
    // The longer wording appears because the look for all clips is no longer empty. At the start
    // of the test it was, and the note stopped after "this clip".
    EXPECT_TRUE(f.showsText("Changes only this clip, on top of the look for all clips."));
    // A double click on a title sets that one value to 0.
    QTest::mouseDClick(f.slider(Key::exposure)->title(), Qt::LeftButton);
    EXPECT_EQ(f.own.exposure, 0);
    // Reset looks only at the set being edited. The item's values are all 0 again, so it is
    // disabled although the look for all clips still turns the picture by -3.
    EXPECT_FALSE(f.button("Reset")->isEnabled());
}

TEST(AdjustPanel, CopyAndPasteCarryEveryValueAcrossScopes) {
    PanelFixture f;
    // Values that are all 0 give nothing to copy, and the clipboard is still empty.
    EXPECT_FALSE(f.button("Copy")->isEnabled());
    EXPECT_FALSE(f.button("Paste")->isEnabled());
    f.model.setAdjustScope(AdjustScope::all);
    ImageAdjustments look;
    look.contrast = 20;
    look.straighten = 4;
    f.model.setLook(look);
    QTest::mouseClick(f.button("Copy"), Qt::LeftButton);
    EXPECT_EQ(f.panel->note(), QStringLiteral("Copied. Select another clip or photo and paste."));
    f.model.setAdjustScope(AdjustScope::clip);
    // Gives the item a value the copied set lacks. Paste replaces the whole set and does not
    // merge, so the -50 has to be gone afterwards.
    f.own.saturation = -50;
    f.panel->refresh();
    QTest::mouseClick(f.button("Paste"), Qt::LeftButton);
    EXPECT_EQ(f.own, look);
    EXPECT_EQ(f.panel->note(), QStringLiteral("Pasted."));
    // Pasting does not use up the clipboard, so the same values can go to further items.
    EXPECT_TRUE(f.model.adjustClipboard().has_value());
    QTest::mouseClick(f.button("Reset"), Qt::LeftButton);
    EXPECT_TRUE(f.own.isIdentity());
    EXPECT_FALSE(f.panel->note());
}

TEST(AdjustPanel, AutoWritesTheItemAndSaysWhatItSet) {
    PanelFixture f(QStringLiteral("photo"));
    f.model.setAdjustScope(AdjustScope::all); // Auto writes the item's own set whatever the scope
    f.model.setAdjustScope(AdjustScope::clip);
    QTest::mouseClick(f.button("Auto"), Qt::LeftButton);
    // The run lasts until the callback is called, and the disabled button prevents a second one
    // from starting meanwhile.
    EXPECT_TRUE(f.panel->isAutoRunning());
    EXPECT_FALSE(f.button("Auto")->isEnabled());
    ImageAdjustments result;
    result.exposure = 0.35;
    result.contrast = 12;
    f.pendingAuto(result);
    EXPECT_EQ(f.own, result);
    EXPECT_EQ(f.panel->note(), QStringLiteral("Auto: Exposure +0.35, Contrast +12."));
    EXPECT_FALSE(f.panel->isAutoRunning());

    QTest::mouseClick(f.button("Auto"), Qt::LeftButton);
    // An empty result means failure: the note changes, and the values from the earlier run stay as
    // they are.
    f.pendingAuto(std::nullopt);
    EXPECT_EQ(f.panel->note(), QStringLiteral("Couldn't read this photo's pictures."));
    EXPECT_EQ(f.own, result);
}

TEST(AdjustPanel, AutoResultsForAGoneItemOrPanelAreDropped) {
    PanelFixture f;
    QTest::mouseClick(f.button("Auto"), Qt::LeftButton);
    // Copied because the next click on Auto overwrites pendingAuto.
    auto lateForOldItem = f.pendingAuto;
    ImageAdjustments other;
    // The new id tells the panel that it now shows another item. An answer still under way for the
    // old one must reach neither set of values, nor leave a note.
    f.panel->setSource({[&] { return other; }, [&](const ImageAdjustments& v) { other = v; }}, UUID::random(),
                       f.posterAction(), f.autoAction());
    ImageAdjustments result;
    result.exposure = 1;
    lateForOldItem(result);
    EXPECT_TRUE(f.own.isIdentity());
    EXPECT_TRUE(other.isIdentity());
    EXPECT_FALSE(f.panel->note());

    QTest::mouseClick(f.button("Auto"), Qt::LeftButton);
    auto lateForPanel = f.pendingAuto;
    // Destroys the panel while its run is open. The callback outlives it and must notice that when
    // it is called.
    f.panel.reset();
    lateForPanel(result);
    EXPECT_TRUE(other.isIdentity());
}

TEST(AdjustPanel, LooksApplyKeepStraightenAndSavedOnesPersist) {
    PanelFixture f;
    // Seven thumbnails are the original and the six built-in looks. They are made in the
    // background, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.panel->thumbnails().size() == 7; }, 5000));
    EXPECT_TRUE(f.tile("vivid")->hasImage());
    EXPECT_TRUE(f.tile("original")->isSelected());

    f.own.straighten = -2;
    f.panel->refresh();
    // Straightening is no part of a look, so an item that is only turned still counts as the
    // original.
    EXPECT_TRUE(f.tile("original")->isSelected());
    QTest::mouseClick(f.tile("warm"), Qt::LeftButton);
    EXPECT_EQ(f.own.straighten, -2);
    // with(0) takes the straightening out, leaving just what the look set. Entry 3 of the built-in
    // looks is the one with the id "warm".
    EXPECT_EQ(f.own.with(0), ImageLook::builtIn()[3].adjustments);
    EXPECT_TRUE(f.tile("warm")->isSelected());
    EXPECT_FALSE(f.tile("original")->isSelected());
    EXPECT_EQ(f.panel->note(), QStringLiteral("Warm. The sliders show what it set, so you can fine-tune."));

    f.panel->saveLook(QStringLiteral("   "));
    EXPECT_TRUE(f.model.settings().savedLooks().empty());
    f.panel->saveLook(QStringLiteral("  Dusty evening "));
    ASSERT_EQ(f.model.settings().savedLooks().size(), 1u);
    const ImageLook saved = f.model.settings().savedLooks()[0];
    EXPECT_EQ(saved.name, "Dusty evening");
    // A look is saved without the item's turn of -2, so applying it elsewhere does not tilt that
    // picture.
    EXPECT_EQ(saved.adjustments, f.own.with(0));
    EXPECT_TRUE(UUID::parse(saved.id).has_value());
    EXPECT_EQ(f.panel->note(), QStringLiteral("Saved “Dusty evening”. It's in Looks for every project."));
    // A new list of looks makes every thumbnail again, the saved one too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.panel->thumbnails().size() == 8; }, 5000));
    ASSERT_NE(f.tile(QString::fromStdString(saved.id)), nullptr);
    // The saved look has the same values as Warm, which was applied before. A tile is outlined by
    // comparing values, so no click on the new tile is needed.
    EXPECT_TRUE(f.tile(QString::fromStdString(saved.id))->isSelected());

    // The second AppSettings reads from the file, so the new look must be written out first.
    ASSERT_TRUE(f.model.settings().flush());
    AppSettings reread; // the same defaults file, read afresh
    ASSERT_EQ(reread.savedLooks().size(), 1u);
    EXPECT_EQ(reread.savedLooks()[0], saved);

    f.panel->deleteLook(QString::fromStdString(saved.id));
    EXPECT_TRUE(f.model.settings().savedLooks().empty());
    EXPECT_EQ(f.tile(QString::fromStdString(saved.id)), nullptr);
    QTest::mouseClick(f.tile("original"), Qt::LeftButton);
    // The original sets every value to 0 except the straightening, which stays at -2, and it
    // leaves no note.
    EXPECT_EQ(f.own, ImageAdjustments{}.with(-2));
    EXPECT_FALSE(f.panel->note());
}

TEST(AdjustPanel, ThumbnailsAreMadePerItemNotPerSliderAndAMissingPosterKeepsThem) {
    PanelFixture f;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.panel->thumbnails().isEmpty(); }, 5000));
    EXPECT_EQ(f.posterCalls, 1);
    f.slider(Key::contrast)->slider()->setValue(30);
    // Runs any queued work first, so that a poster request caused by the slider would show up in
    // the count.
    vexa::app::test::drainTasks();
    EXPECT_EQ(f.posterCalls, 1);
    f.poster.reset();
    // The new id makes the panel ask again, and this time the answer is empty. The seven
    // thumbnails it already has must remain.
    f.panel->setSource(f.binding(), UUID::random(), f.posterAction(), f.autoAction());
    EXPECT_EQ(f.posterCalls, 2);
    vexa::app::test::drainTasks();
    EXPECT_EQ(f.panel->thumbnails().size(), 7);
}

// The looks stand in as many columns as fit at least 72 px wide in the
// inspector's narrowest, usual and widest panel, every tile whole in view.
TEST(AdjustPanel, LooksTakeAsManyColumnsAsFit) {
    PanelFixture f;
    const struct {
        int panel;
        int columns;
    } cases[] = {{255, 2}, {295, 3}, {375, 4}};
    for (const auto& c : cases) {
        f.panel->resize(c.panel, 900);
        QTest::qWait(1); // the scroll area's layout runs from the event loop
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Tiles in one column share a left edge, so the number of different edges is the number of
        // columns.
        std::set<int> lefts;
        for (LookTile* tile : f.panel->findChildren<LookTile*>()) {
            lefts.insert(tile->mapTo(f.panel.get(), QPoint()).x());
            EXPECT_GE(tile->width(), 72) << c.panel;
            // The right edge must stay 12 px inside the panel. At a width of 375 that is x = 363,
            // and four tiles of 72 px take up 288 of it.
            EXPECT_LE(tile->mapTo(f.panel.get(), QPoint(tile->width(), 0)).x(), c.panel - 12) << c.panel;
        }
        EXPECT_EQ(int(lefts.size()), c.columns) << c.panel;
    }
}

// The most saved looks make tiles only for the rows in view, so the panel
// opens as quickly as with a few; scrolled to the end, the last look's tile is
// there, outlined as the item's look.
TEST(AdjustPanel, TheMostSavedLooksMakeOnlyTheTilesInView) {
    PanelFixture f;
    std::vector<ImageLook> looks(mostSaved);
    for (std::size_t i = 0; i < looks.size(); ++i) {
        looks[i].id = UUID::random().text();
        looks[i].name = "Look " + std::to_string(i);
        // Every look but the last gets an exposure of 1, so among the saved ones only the last,
        // with contrast 20, matches the item.
        looks[i].adjustments.exposure = 1;
    }
    looks.back().adjustments = ImageAdjustments{};
    looks.back().adjustments.contrast = 20;
    f.own.contrast = 20;
    f.model.settings().setSavedLooks(looks);
    QTest::qWait(1); // the scroll area's layout runs from the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString last = QString::fromStdString(looks.back().id);
    EXPECT_LT(f.panel->findChildren<LookTile*>().size(), 60);
    EXPECT_EQ(f.tile(last), nullptr);

    auto* scroll = f.panel->findChild<QScrollArea*>();
    const auto* grid = f.panel->findChild<LookGrid*>();
    // Converts the grid's bottom edge into the coordinates of the scrolled widget, then scrolls
    // until that point is in view.
    scroll->ensureVisible(0, grid->mapTo(scroll->widget(), QPoint(0, grid->height())).y(), 0, 0);
    EXPECT_LT(f.panel->findChildren<LookTile*>().size(), 60);
    ASSERT_NE(f.tile(last), nullptr);
    // A tile could exist outside the viewport. A visible region that is not empty shows that it
    // can really be seen.
    EXPECT_FALSE(f.tile(last)->visibleRegion().isEmpty());
    EXPECT_TRUE(f.tile(last)->isSelected());
    // Tiles that scroll out of view are dropped as well, which keeps the count low at the end of
    // the list too.
    EXPECT_FALSE(f.tile(QString::fromStdString(looks.front().id)));

    // The tiles made as it scrolls back take their place before the others in the Tab order.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() - 150);
    const auto& made = grid->tiles();
    // With fewer than two tiles the loop below would compare nothing and still pass.
    ASSERT_GT(made.size(), 1u);
    // The tiles are walked in the grid's order, each compared with its successor. Qt puts a new
    // widget at the end of the focus chain, so tiles made while scrolling back must be moved
    // forward explicitly.
    for (auto it = made.begin(); std::next(it) != made.end(); ++it)
        EXPECT_EQ(it->second->nextInFocusChain(), std::next(it)->second) << it->first;
}
