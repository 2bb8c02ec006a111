/*
 * Drives the post editor as a rider would, with keys, clicks, pastes and menus, and checks both
 * what its widgets show and what the post, the Publish Library and the saved JSON then hold. A
 * test adds a post to the workspace's project, may change it with edit(), opens an editor bound to
 * its id and reads the result back with post(). Results that arrive from background tasks are
 * waited for with drainTasks(), and flush() comes before a saved post is read from disk. Tables of
 * cases put several fields, menus or lists through the same steps.
 */
#include "app/Publish/PostEditor.h"

#include "Core/CountCap.h"
#include "Core/TextCap.h"
#include "PublishWorkspace.h"
#include "app/Core/RideItem.h"
#include "app/Files/ElidedLabel.h"
#include "app/Publish/ChaptersSection.h"
#include "app/Publish/CommitField.h"
#include "app/Publish/CopyableText.h"
#include "app/Publish/FactsSection.h"
#include "app/Publish/HashtagsSection.h"
#include "app/Publish/LinksSection.h"
#include "app/Publish/PostHeader.h"
#include "app/Publish/PostPanel.h"
#include "app/Publish/TagsSection.h"
#include "app/Publish/TextSection.h"
#include "app/Publish/TitleSection.h"
#include "app/Publish/VideoSection.h"
#include "app/Style/SymbolLabel.h"
#include "app/Style/WholeTextEdit.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

using Source = PublishPost::Source;

// The editor is shown and its window made active, since typing tests depend on the keyboard focus
// and others on isVisible(). The caller owns the editor; letting it go closes it, which tests use
// to reopen a post afresh.
struct Editor : testing::Test, PublishWorkspace {
    std::unique_ptr<PostEditor> open(const UUID& id) {
        auto editor = std::make_unique<PostEditor>(bind(id));
        editor->resize(900, 700);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        return editor;
    }
    // The editor of a post with one hashtag, its Save Hashtag Set dialog open.
    std::pair<UUID, std::unique_ptr<PostEditor>> savingASet() {
        const UUID id = add(PublishPlatform::youtube);
        edit(id, [](PublishPost& p) { p.hashtags = {"#Trail"}; });
        auto editor = open(id);
        // Returns with the dialog still open, so the test can fill in the name and accept it. The
        // dialog is reached through the editor's section, which is why the editor is handed back
        // along with the id.
        editor->section<HashtagsSection>()->askToSaveSet();
        return {id, std::move(editor)};
    }
};

TEST_F(Editor, SectionsFollowThePlatformAndSource) {
    struct Case {
        PublishPlatform platform;
        Source source;
        // Whether each of these sections exists: section() gives null for one that the platform or
        // source has no use for. Chapters need both YouTube and a timeline, so the same platform
        // with a compare source goes without.
        bool title, chapters, tags;
    };
    const Case cases[] = {
        {PublishPlatform::youtube, Source::timeline(), true, true, true},
        {PublishPlatform::youtube, Source::compare(), true, false, true},
        {PublishPlatform::youtubeShorts, Source::timeline(), true, false, true},
        {PublishPlatform::instagram, Source::timeline(), false, false, false},
        {PublishPlatform::facebook, Source::timeline(), false, false, false},
        {PublishPlatform::strava, Source::timeline(), true, false, false},
    };
    for (const Case& c : cases) {
        PostEditor editor(bind(add(c.platform, "Ride", c.source)));
        EXPECT_EQ(editor.section<TitleSection>() != nullptr, c.title);
        EXPECT_EQ(editor.section<ChaptersSection>() != nullptr, c.chapters);
        EXPECT_EQ(editor.section<TagsSection>() != nullptr, c.tags);
        // Links are offered on each platform in the table, including those without titles or tags.
        EXPECT_NE(editor.section<LinksSection>(), nullptr);
    }
    PostEditor strava(bind(add(PublishPlatform::strava)));
    EXPECT_EQ(strava.section<TitleSection>()->headingLabel()->text(), QStringLiteral("Activity name"));
    EXPECT_FALSE(strava.section<VideoSection>()->formatPicker()->isVisibleTo(&strava));
    drainTasks();
}

TEST_F(Editor, TheNameIsEditedInPlaceAndFactsRefreshOnlyForSourceOrScope) {
    const UUID id = add(PublishPlatform::youtube);
    auto editor = open(id);
    QLineEdit* name = editor->section<PostHeader>()->nameField();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral(" 2"));
    EXPECT_EQ(post(id).name, "Ride 2");
    // The one refresh is from opening the editor. Working facts out again costs a background task,
    // so neither the name nor the units may start one; the scope changes which stretch the facts
    // describe and does.
    EXPECT_EQ(editor->factRefreshes(), 1);
    edit(id, [](PublishPost& p) { p.units = PublishUnits::metric; });
    EXPECT_EQ(editor->factRefreshes(), 1);
    edit(id, [](PublishPost& p) { p.scope = FactScope::video; });
    EXPECT_EQ(editor->factRefreshes(), 2);
    drainTasks();
}

TEST_F(Editor, FactsRefreshWhenTheDataOfThePostsRidesChanges) {
    auto* ride = new RideItem(gpsRide("Late", 60, 10), &model);
    auto* other = new RideItem(gpsRide("Other", 60, 10), &model);
    ModelSeed::setRides(model, {ride, other});
    TimelineClip clip;
    clip.id = UUID::random();
    // The clip ties the first ride to the timeline, and so to the post made from it. The second
    // ride is in the project but on no clip, which is what makes its change irrelevant here.
    clip.sourceID = ride->id();
    clip.end = 30;
    ModelSeed::setTimeline(model, {clip});
    auto editor = open(add(PublishPlatform::youtube));
    // Taken after opening, so the checks below count what the rides' signals cause and not the
    // refresh that opening brings.
    const int before = editor->factRefreshes();
    emit other->rideChanged();         // not the post's ride
    QCoreApplication::processEvents(); // the views redraw as the turn ends
    EXPECT_EQ(editor->factRefreshes(), before);
    emit ride->rideChanged();          // a line-up landing late
    QCoreApplication::processEvents(); // the views redraw as the turn ends
    EXPECT_EQ(editor->factRefreshes(), before + 1);
    drainTasks();
}

// The editor and panel of a timeline post are drawn again at every landing of
// a ride's data as a project opens: a refresh that changes nothing they show
// lays nothing out again, where a laid-out form of a thousand chapters costs
// a long wait each time.
TEST_F(Editor, ARefreshThatChangesNothingShownLaysNothingOut) {
    auto* ride = new RideItem(gpsRide("Late", 60, 10), &model);
    ModelSeed::setRides(model, {ride});
    TimelineClip clip;
    clip.id = UUID::random();
    clip.sourceID = ride->id();
    clip.end = 30;
    ModelSeed::setTimeline(model, {clip});
    const UUID id = add(PublishPlatform::youtube);
    auto editor = open(id);
    // A second view of the same post, watched together with the editor, since both are redrawn by
    // the same signal.
    PostPanel panel(bind(id));
    panel.resize(340, 900);
    panel.show();
    drainTasks();
    // Shown and laid out with the facts in: the layouts their replies posted are done.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    // Laying out one widget can post a request to its parent, so a single pass may leave some
    // behind. Several turns let them run out before counting begins; otherwise leftovers of the
    // opening would be counted as caused by the refreshes.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // Installed on the application, it sees events for all widgets before they are delivered. A
    // filter on the two windows would miss the requests sent to the widgets inside them.
    struct LayoutRequests : QObject {
        std::vector<QWidget*> watched;
        int count = 0;
        bool eventFilter(QObject* receiver, QEvent* event) override {
            if (event->type() == QEvent::LayoutRequest && receiver->isWidgetType())
                for (QWidget* top : watched)
                    if (top == receiver || top->isAncestorOf(static_cast<QWidget*>(receiver))) ++count;
            // False lets the event go on to its receiver, so watching does not change how the
            // widgets are laid out.
            return false;
        }
    } requests;
    requests.watched = {editor.get(), &panel};
    qApp->installEventFilter(&requests);
    // Each refresh gets its own turn of the event loop, because the views redraw as the turn ends;
    // three signals in one turn could be drawn as one.
    for (int refresh = 0; refresh < 3; ++refresh) {
        emit model.posts().sourcesChanged();
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&requests);
    EXPECT_EQ(requests.count, 0);
    // Still the single refresh of the opening: the signal alone, with no change to the rides'
    // data, must not have the facts worked out again.
    EXPECT_EQ(editor->factRefreshes(), 1);
    drainTasks();
}

TEST_F(Editor, HashtagsAreTidiedOnReturnAndCountedAgainstTheLimit) {
    const UUID id = add(PublishPlatform::instagram);
    edit(id, [](PublishPost& p) { p.hashtags.clear(); });
    auto editor = open(id);
    HashtagsSection* section = editor->section<HashtagsSection>();
    section->field()->setFocus();
    // Covers the tidying in one line: "enduro" repeats "#Enduro" but for its case and is dropped,
    // the comma parts entries as a space does, and "dirt-bike" gains a hash sign and loses its
    // hyphen. The first spelling of a repeated hashtag is the one kept.
    QTest::keyClicks(section->field(), QStringLiteral("#Enduro enduro, #MTB dirt-bike"));
    EXPECT_TRUE(post(id).hashtags.empty()); // typing changes only the draft
    QTest::keyClick(section->field(), Qt::Key_Return);
    EXPECT_EQ(post(id).hashtags, (std::vector<std::string>{"#Enduro", "#MTB", "#dirtbike"}));
    EXPECT_EQ(section->field()->draft(), QStringLiteral("#Enduro #MTB #dirtbike"));
    EXPECT_EQ(section->note()->text(), QStringLiteral("3 hashtags of 5 Instagram allows"));
    EXPECT_FALSE(section->noteIsOver());

    // Six hashtags set from outside the field: the note follows the post, not just typing.
    // Instagram's limit is only warned about, so the sixth stays in the post, unlike entries past
    // the list's own most.
    edit(id, [](PublishPost& p) { p.hashtags = {"#a", "#b", "#c", "#d", "#e", "#f"}; });
    EXPECT_EQ(section->note()->text(), QStringLiteral("6 hashtags — Instagram allows 5"));
    EXPECT_TRUE(section->noteIsOver());
    drainTasks();
}

TEST_F(Editor, HashtagSetsAreSavedAddedAndDeleted) {
    const auto [id, editor] = savingASet();
    HashtagsSection* section = editor->section<HashtagsSection>();
    ASSERT_NE(section->saveDialog(), nullptr);
    // The spaces around the name are trimmed as it is saved, so the set is later found as "Dirt".
    section->setNameField()->setText(QStringLiteral("  Dirt "));
    section->saveDialog()->accept();
    drainTasks();
    ASSERT_EQ(model.posts().publishLibrary().hashtagSets.size(), 1u);
    EXPECT_EQ(model.posts().publishLibrary().hashtagSets.front().name, "Dirt");
    EXPECT_TRUE(QFile::exists(project.root.path() + QStringLiteral("/Publish Library.json")));

    PublishLibrary library = model.posts().publishLibrary();
    // The post has "#Trail" already, which matches "#trail" whatever the case. Of this set only
    // "#enduro" is new, so the post ends with two hashtags and not three.
    library.hashtagSets.push_back({"More", {"#trail", "#enduro"}});
    model.posts().setPublishLibrary(library);
    section->addSet("More");
    EXPECT_EQ(post(id).hashtags, (std::vector<std::string>{"#Trail", "#enduro"}));
    // Deleting a set takes it from the library alone; "More" is the one that stays.
    section->deleteSet("Dirt");
    EXPECT_EQ(model.posts().publishLibrary().hashtagSets.size(), 1u);
    drainTasks();
}

TEST_F(Editor, ASavedSetsEntryNamesTheSetAndCountsItsHashtags) {
    const UUID id = add(PublishPlatform::youtube);
    PublishLibrary library;
    std::vector<std::string> many;
    for (int i = 0; i < 100; ++i)
        many.push_back("#hashtag" + std::to_string(i));
    // Three kinds of name: one with an ampersand, one whose set has a single hashtag for the
    // singular, and one of 2,000 letters that has to be shortened.
    library.hashtagSets = {{"Dirt & Dust", many}, {"One", {"#a"}}, {std::string(2000, 'n'), {"#b", "#c"}}};
    model.posts().setPublishLibrary(library);
    auto editor = open(id);
    QMenu* menu = editor->section<HashtagsSection>()->savedSets()->menu();
    // Sent by hand to have the entries filled in without opening the menu on screen.
    emit menu->aboutToShow();
    const QList<QAction*> entries = menu->actions();
    ASSERT_GE(entries.size(), 3);
    // A menu reads a single & as the mark of a shortcut letter and would not show it, so the
    // name's own is doubled.
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Dirt && Dust · 100 hashtags"));
    EXPECT_EQ(entries[1]->text(), QStringLiteral("One · 1 hashtag"));
    // The name is shortened and the count after it is not, so a long name never pushes the number
    // of hashtags out of sight.
    EXPECT_TRUE(entries[2]->text().endsWith(QStringLiteral("… · 2 hashtags")))
        << entries[2]->text().toStdString();
    for (QAction* entry : entries.first(3))
        EXPECT_LT(menu->fontMetrics().horizontalAdvance(entry->text()), 600)
            << entry->text().left(40).toStdString();
    drainTasks();
}

// As many saved links and sets as the library keeps, each named at the most
// its field takes: every entry of their menus and submenus stays narrower
// than a screen.
TEST_F(Editor, SavedMenuEntriesAtTheirLongestFitAScreen) {
    const UUID id = add(PublishPlatform::youtube);
    const std::string longest(longestLine, 'W');
    PublishLibrary library;
    for (std::size_t i = 0; i < mostPostEntries; ++i) {
        library.links.emplace_back(longest, "https://example.com/" + std::to_string(i) + "/" + longest);
        // The number goes in front so that the names differ from their first characters; the
        // links' addresses differ by number in the same way. Entries that were alike could be
        // taken for one and leave the menus short.
        library.hashtagSets.push_back({std::to_string(i) + longest, {"#a"}});
    }
    model.posts().setPublishLibrary(library);
    auto editor = open(id);
    QMenu* sets = editor->section<HashtagsSection>()->savedSets()->menu();
    emit sets->aboutToShow();
    for (QMenu* menu : {editor->section<LinksSection>()->savedLinksMenu(), sets}) {
        // More than the library's entries, because the menu also holds commands. The last of these
        // carries the submenu that lists the same entries for removal.
        ASSERT_GT(menu->actions().size(), qsizetype(mostPostEntries));
        QMenu* remove = menu->actions().last()->menu();
        ASSERT_NE(remove, nullptr);
        // The submenu is filled as it is about to show, apart from the menu that holds it, so it
        // needs a signal of its own.
        emit remove->aboutToShow();
        ASSERT_EQ(remove->actions().size(), qsizetype(mostPostEntries));
        for (QMenu* shown : {menu, remove}) {
            int widest = 0;
            for (QAction* entry : shown->actions())
                widest = std::max(widest, shown->fontMetrics().horizontalAdvance(entry->text()));
            EXPECT_LT(widest, 600) << shown->title().toStdString();
        }
    }
    drainTasks();
}

// The Saved Links and Saved Sets menus: the library's first entry names and
// what adding the first entry gave the post.
struct SavedMenuCase {
    const char* name;
    std::function<QMenu*(PostEditor&)> menu;
    // Empty when the post has gained nothing, so a failed addition reads as a mismatch and does
    // not reach into an empty list.
    std::function<std::string(const PublishPost&)> added;
};
std::vector<SavedMenuCase> savedMenuCases() {
    return {{"links", [](PostEditor& e) { return e.section<LinksSection>()->savedLinks()->menu(); },
             [](const PublishPost& p) { return p.links.empty() ? std::string() : p.links.back().url; }},
            {"sets", [](PostEditor& e) { return e.section<HashtagsSection>()->savedSets()->menu(); },
             [](const PublishPost& p) { return p.hashtags.empty() ? std::string() : p.hashtags.back(); }}};
}
// Uses each name twice: as the address of a link without a label, and as both the name and the
// sole hashtag of a set. One library then serves both menus, and what either one adds can be
// compared with the same name.
PublishLibrary libraryOf(const std::vector<std::string>& names) {
    PublishLibrary library;
    for (const std::string& name : names) {
        library.links.emplace_back("", name);
        library.hashtagSets.push_back({name, {name}});
    }
    return library;
}

// Each entry is elided once as the library changes, not each time its menu opens.
TEST_F(Editor, ASavedMenuKeepsItsEntriesUntilTheLibraryChanges) {
    const UUID id = add(PublishPlatform::youtube);
    model.posts().setPublishLibrary(libraryOf({"#a", "#b"}));
    auto editor = open(id);
    for (const SavedMenuCase& c : savedMenuCases()) {
        QMenu* menu = c.menu(*editor);
        emit menu->aboutToShow();
        // A QPointer turns null when its action is deleted. A plain pointer would not tell, and a
        // new action could even be given the old one's address and pass for it.
        const QPointer<QAction> first = menu->actions().front();
        emit menu->aboutToShow();
        EXPECT_EQ(first, menu->actions().front()) << c.name;
        // The new library shares no name with the old one, so the entries kept until now are all
        // out of date and must be gone at the next opening.
        model.posts().setPublishLibrary(libraryOf({"#c"}));
        emit menu->aboutToShow();
        EXPECT_TRUE(first.isNull()) << c.name;
        EXPECT_TRUE(menu->actions().front()->text().startsWith(QStringLiteral("#c"))) << c.name;
        // Puts the first library back, since the next menu in the loop starts from the same two
        // names.
        model.posts().setPublishLibrary(libraryOf({"#a", "#b"}));
    }
    drainTasks();
}

// A library changed while a menu is open: its entries show it and each adds the one it names.
TEST_F(Editor, AnOpenSavedMenuFollowsTheLibraryAndEachEntryAddsWhatItNames) {
    const UUID id = add(PublishPlatform::youtube);
    model.posts().setPublishLibrary(libraryOf({"#a", "#b"}));
    auto editor = open(id);
    for (const SavedMenuCase& c : savedMenuCases()) {
        QMenu* menu = c.menu(*editor);
        // popup() returns at once, where exec() would wait for the menu to close, so the library
        // can be changed while the menu is open.
        menu->popup(QPoint(0, 0));
        // Drops the first name while the menu shows it. What was the second entry is now the
        // first, so an entry that remembered just its old place in the list would add the wrong
        // thing or nothing.
        model.posts().setPublishLibrary(libraryOf({"#b"}));
        QAction* first = menu->actions().front();
        EXPECT_TRUE(first->text().startsWith(QStringLiteral("#b"))) << c.name;
        menu->hide();
        // Triggered after the menu is hidden, in the order of a real click, where the menu closes
        // before its action runs.
        first->trigger();
        EXPECT_EQ(c.added(post(id)), "#b") << c.name;
        model.posts().setPublishLibrary(libraryOf({"#a", "#b"}));
    }
    drainTasks();
}

TEST_F(Editor, AHashtagSetNameTakesWhatTheLibraryKeepsAndReadsBackWhole) {
    const auto [id, editor] = savingASet();
    HashtagsSection* section = editor->section<HashtagsSection>();
    ASSERT_NE(section->saveDialog(), nullptr);
    // One character of four bytes in UTF-8 and two units in a QString. A limit counted in bytes or
    // units would cut the name at a quarter or half of what the library keeps.
    const QString letter = QString::fromUtf8("\xF0\x9D\x90\x80"); // a letter beyond the basic plane
    // Inserts 10,001 characters, or 20,002 units of a QString. The field keeps 10,000 whole
    // characters, without half of the last one left at the end.
    section->setNameField()->insert(letter.repeated(qsizetype(longestLine) + 1));
    const std::string name = letter.repeated(qsizetype(longestLine)).toStdString();
    EXPECT_EQ(section->setNameField()->text().toStdString(), name);
    section->saveDialog()->accept();
    drainTasks();
    const QString file = project.root.path() + QStringLiteral("/Publish Library.json");
    // Kept for comparison: the library is loaded from this file and saved once more, and the bytes
    // must come out the same. That fails if reading shortens or alters the name in any way.
    const QByteArray saved = readAll(file);

    model.posts().loadPublishLibrary();
    drainTasks();
    ASSERT_EQ(model.posts().publishLibrary().hashtagSets.size(), 1u);
    EXPECT_EQ(model.posts().publishLibrary().hashtagSets.front().name, name);
    model.posts().savePublishLibrary();
    drainTasks();
    EXPECT_EQ(readAll(file), saved);
    EXPECT_FALSE(model.errorMessage());
    drainTasks();
}

TEST_F(Editor, TagsReadTheirLengthAgainstTheField) {
    const UUID id = add(PublishPlatform::youtube);
    auto editor = open(id);
    TagsSection* section = editor->section<TagsSection>();
    section->field()->setFocus();
    // A space is part of a tag and the comma ends it, so this gives two tags and not three.
    QTest::keyClicks(section->field(), QStringLiteral("dirt bike, enduro"));
    editor->section<PostHeader>()->nameField()->setFocus(); // losing the focus commits
    EXPECT_EQ(post(id).tags, (std::vector<std::string>{"dirt bike", "enduro"}));
    // The typed text has 17 characters and the counter says 18, so it is not a plain length of
    // what the field shows.
    EXPECT_EQ(section->length()->text(), QStringLiteral("18 / 500 characters"));
    drainTasks();
}

TEST_F(Editor, FieldsGoInAtTheCursorAndUnknownNamesAreNamed) {
    const UUID id = add(PublishPlatform::youtube);
    edit(id, [](PublishPost& p) { p.titleTemplate = "Ride"; });
    auto editor = open(id);
    TitleSection* title = editor->section<TitleSection>();
    // Inserted before the field has been used: the name goes to the end, with a space put between
    // it and the word before.
    title->insert(PublishField::date);
    EXPECT_EQ(post(id).titleTemplate, "Ride {date}");

    edit(id, [](PublishPost& p) { p.titleTemplate = "Ride home"; });
    title->templateField()->setFocus();
    // Between "Ride" and the space that follows it. The field name goes exactly there, and the
    // text on both sides stays as it was.
    title->templateField()->setCursorPosition(4);
    title->insert(PublishField::date);
    EXPECT_EQ(post(id).titleTemplate, "Ride{date} home");

    title->templateField()->selectAll();
    // {placeName} is a known field and is not listed. {speed} is there twice but named once, and
    // the unknown names come in the order they first appear. The template is stored as typed all
    // the same.
    QTest::keyClicks(title->templateField(), QStringLiteral("{placeName} {speed} {bike} {speed}"));
    EXPECT_EQ(post(id).titleTemplate, "{placeName} {speed} {bike} {speed}");
    EXPECT_EQ(title->unknownWarning()->text(), QStringLiteral("Not a field: {speed}, {bike}"));
    EXPECT_FALSE(title->unknownWarning()->isHidden());
    drainTasks();
}

TEST_F(Editor, TheTextIsEditedByHandAndRebuiltAndTheTemplateReset) {
    const UUID id = add(PublishPlatform::facebook);
    // Exactly as many characters as Facebook's limit, which still counts as within it; the letter
    // added below is the first one over.
    edit(id, [](PublishPost& p) { p.textTemplate = std::string(63206, 'x'); });
    auto editor = open(id);
    TextSection* text = editor->section<TextSection>();
    EXPECT_EQ(text->finished()->count()->text(), QStringLiteral("63,206 / 63,206"));
    EXPECT_FALSE(text->finished()->countIsOver());
    edit(id, [](PublishPost& p) { p.textTemplate += "y"; });
    EXPECT_TRUE(text->finished()->countIsOver());
    EXPECT_TRUE(text->resetButton()->isEnabled());
    QTest::mouseClick(text->resetButton(), Qt::LeftButton);
    EXPECT_EQ(post(id).textTemplate, info(PublishPlatform::facebook).defaultTextTemplate);
    // With the default template back there is nothing left to reset, so the button is disabled
    // again.
    EXPECT_FALSE(text->resetButton()->isEnabled());

    QTest::mouseClick(text->editTextButton(), Qt::LeftButton);
    // The hand-written text is optional: once it is there it is what the rider edits, and Rebuild
    // takes it away so that the template is used again. It has to be checked before it is read.
    ASSERT_TRUE(post(id).text);
    EXPECT_TRUE(text->handText()->isVisible());
    text->handText()->setPlainText(QStringLiteral("By hand"));
    EXPECT_EQ(post(id).text, "By hand");
    QTest::mouseClick(text->rebuildButton(), Qt::LeftButton);
    EXPECT_FALSE(post(id).text);
    EXPECT_FALSE(text->handText()->isVisible());
    drainTasks();
}

// A post of megabytes is filled in and laid in behind the main thread, and its
// whole text shows once it is, after every change too.
TEST_F(Editor, ALongPostsTextShowsWholeOnceFilledInBehind) {
    const UUID id = add(PublishPlatform::facebook);
    edit(id, [](PublishPost& p) {
        p.textTemplate = "{links}";
        // Forty labels of 10,000 characters come to over 400,000 bytes, well past the 262,144
        // asked for below.
        for (int i = 0; i < 40; ++i)
            p.links.emplace_back(std::string(longestLine, 'x'), "https://example.com/" + std::to_string(i));
    });
    auto editor = open(id);
    CopyableText* finished = editor->section<TextSection>()->finished();
    // The first pass leaves the template as it was, and the second puts a line in front of all the
    // links, which moves the whole of the long text.
    for (const char* words : {"", "Ride\n"}) {
        edit(id, [&](PublishPost& p) { p.textTemplate = words + std::string("{links}"); });
        drainTasks();
        // The expected text is taken from the model once the tasks are done, and the box must hold
        // all of it, not just a first part.
        const std::string whole = model.posts().resolved(post(id))->text;
        EXPECT_GT(whole.size(), std::size_t(256 * 1024));
        EXPECT_EQ(finished->boxText(), QString::fromStdString(whole)) << words;
    }
}

// Glyphs Qt lays out in the box beyond one a character: a character beyond the
// basic plane cut in two is drawn as two.
qsizetype extraGlyphs(CopyableText& finished) {
    QTextDocument* document = finished.box()->document();
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout());
    qsizetype extra = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // This layout works blocks out lazily, as they are needed. Without the call a block out of
        // sight would have no lines, and its glyphs would be missing from the count.
        layout->ensureBlockLayout(block);
        qsizetype glyphs = 0;
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            for (const QGlyphRun& run : block.layout()->lineAt(i).glyphRuns())
                glyphs += run.glyphIndexes().size();
        // Counts characters and not QString units: a character beyond the basic plane is two units
        // but one entry here. Drawn whole it is one glyph and adds nothing; cut in two it gives
        // two glyphs and adds one.
        extra += glyphs - block.text().toUcs4().size();
    }
    return extra;
}

// Links whose labels are thousands of characters beyond the basic plane show
// every character whole, in a short text and in one laid in behind.
TEST_F(Editor, LongLabelsOfEmojiShowEveryCharacterWhole) {
    const UUID id = add(PublishPlatform::youtube);
    std::string riders;
    // Each is four bytes in UTF-8 and two units in a QString, so one label has about 16,600 bytes
    // and 8,300 units of them. Any cut at a fixed number of bytes or units may fall inside a
    // character.
    for (int i = 0; i < 4150; ++i)
        riders += "\U0001F6B4";
    auto editor = open(id);
    CopyableText* finished = editor->section<TextSection>()->finished();
    // One link gives a short text and forty give about 664,000 bytes, past the size the test of
    // long texts above asks for.
    for (const int links : {1, 40}) {
        edit(id, [&](PublishPost& p) {
            p.textTemplate = "Links: {links}"; // the first label starts at an odd unit
            p.links.clear();
            for (int i = 0; i < links; ++i)
                p.links.emplace_back("x" + riders, "https://example.com/" + std::to_string(i));
        });
        drainTasks();
        const std::string whole = model.posts().resolved(post(id))->text;
        EXPECT_EQ(finished->boxText(), QString::fromStdString(whole)) << links;
        // The replacement character is what decoding puts in place of a broken sequence, so it
        // shows a cut made in the bytes. The count of glyphs below finds a cut made between two
        // units, which leaves the text itself unchanged.
        EXPECT_FALSE(finished->boxText().contains(QChar::ReplacementCharacter)) << links;
        EXPECT_EQ(extraGlyphs(*finished), 0) << links << " links";
    }
}

TEST_F(Editor, InstagramLinksGetTheBioFooter) {
    const UUID id = add(PublishPlatform::instagram);
    auto editor = open(id);
    TextSection* text = editor->section<TextSection>();
    EXPECT_TRUE(text->footerLabel()->isHidden());
    // A new link is still empty, and that is already enough for the footer to appear.
    QTest::mouseClick(editor->section<LinksSection>()->addButton(), Qt::LeftButton);
    EXPECT_EQ(text->footerLabel()->text(),
              QStringLiteral("Links in Instagram captions can't be clicked: put the link in your bio."));
    drainTasks();
}

TEST_F(Editor, LinkRowsAddEditAndRemoveByIdentity) {
    const UUID id = add(PublishPlatform::youtube);
    auto editor = open(id);
    LinksSection* links = editor->section<LinksSection>();
    QTest::mouseClick(links->addButton(), Qt::LeftButton);
    QTest::mouseClick(links->addButton(), Qt::LeftButton);
    ASSERT_EQ(links->rowCount(), 2);
    links->urlField(0)->setFocus();
    // Typed into the first of two rows and followed by removing the second, so a row that lost
    // track of its link would change or remove the wrong one.
    QTest::keyClicks(links->urlField(0), QStringLiteral("https://x.test"));
    EXPECT_EQ(post(id).links[0].url, "https://x.test");
    QTest::mouseClick(links->removeButton(1), Qt::LeftButton);
    // Frees widgets that were handed to deleteLater(), so nothing of the removed row is left when
    // the rows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(post(id).links.size(), 1u);
    EXPECT_EQ(links->rowCount(), 1);

    links->saveTheseLinks();
    ASSERT_EQ(model.posts().publishLibrary().links.size(), 1u);
    // A link is recognised by its address, so adding a saved one that the post has already changes
    // nothing.
    links->addSaved(model.posts().publishLibrary().links.front()); // the post has that address already
    EXPECT_EQ(post(id).links.size(), 1u);
    QMenu* menu = links->savedLinksMenu();
    // The link has no label, so the menu shows its address in place of one.
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("https://x.test"));
    links->deleteSaved("https://x.test");
    EXPECT_TRUE(model.posts().publishLibrary().links.empty());
    drainTasks();
}

TEST_F(Editor, EveryFieldTakesWhatItsFileKeepsAndAPostFilledSoReadsBackWhole) {
    const UUID id = add(PublishPlatform::youtube);
    // Some fields need something to show: the hand-written text has to be there for its box, and
    // the link rows need one link to fill in.
    edit(id, [](PublishPost& p) {
        p.text = "by hand";
        p.links = {PublishLink("", "")};
    });
    const QString letter = QString::fromUtf8("\xF0\x9D\x90\x80"); // a letter beyond the basic plane
    const auto letters = [&](std::size_t count) { return letter.repeated(qsizetype(count)); };
    struct Case {
        const char* field;
        std::function<QWidget*(PostEditor&)> find;
        std::size_t longest;
        // Counts towards the longest: a hashtag's 10,000 characters take in its hash sign.
        QString prefix;
    };
    const Case cases[] = {
        {"name", [](PostEditor& e) { return e.section<PostHeader>()->nameField(); }, longestLine, {}},
        {"notes", [](PostEditor& e) { return e.section<NotesSection>()->field(); }, longestText, {}},
        {"title", [](PostEditor& e) { return e.section<TitleSection>()->templateField(); }, longestLine, {}},
        {"text", [](PostEditor& e) { return e.section<TextSection>()->handText(); }, longestText, {}},
        {"text template",
         [](PostEditor& e) { return e.section<TextSection>()->templateEditor(); },
         longestText,
         {}},
        {"hashtags", [](PostEditor& e) { return e.section<HashtagsSection>()->field(); }, longestLine,
         QStringLiteral("#")},
        {"tags", [](PostEditor& e) { return e.section<TagsSection>()->field(); }, longestLine, {}},
        {"sport", [](PostEditor& e) { return e.section<FactsSection>()->sportField(); }, longestLine, {}},
        {"place",
         [](PostEditor& e) { return e.section<FactsSection>()->placeField(FactsSection::townPart); },
         longestLine,
         {}},
        {"link label",
         [](PostEditor& e) { return e.section<LinksSection>()->labelField(0); },
         longestLine,
         {}},
        {"link", [](PostEditor& e) { return e.section<LinksSection>()->urlField(0); }, longestLine, {}},
    };
    // The cases find both single-line and multi-line fields, and these have no common way to give
    // their text.
    const auto textOf = [](QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
        return static_cast<QPlainTextEdit*>(field)->toPlainText();
    };
    {
        auto editor = open(id);
        for (const Case& c : cases) {
            QWidget* field = c.find(*editor);
            ASSERT_NE(field, nullptr) << c.field;
            field->setFocus();
            // Pasted over a whole field: one character more than the file keeps.
            const QString pasted = c.prefix + letters(c.longest + 1 - std::size_t(c.prefix.size()));
            // Inserting replaces the selection in either kind of field. What was in the field
            // before does not add to the length.
            if (auto* line = qobject_cast<QLineEdit*>(field)) {
                line->selectAll();
                line->insert(pasted);
            } else {
                auto* box = static_cast<QPlainTextEdit*>(field);
                box->selectAll();
                box->insertPlainText(pasted);
            }
            // Counts characters, not bytes. The letters take four bytes each, so a limit kept in
            // bytes would show here as a much shorter text.
            EXPECT_EQ(characterCount(textOf(field).toStdString()), c.longest) << c.field;
            // Commits the fields that hold a draft until they lose the focus, such as hashtags and
            // tags, before the next field is filled.
            field->clearFocus();
        }
    }
    // The editor is gone by now, so whatever its fields still had to hand over is in the post when
    // it is written.
    model.posts().flush();
    drainTasks();
    const QString json = model.posts().folder(post(id)) + QStringLiteral("/post.json");
    const QByteArray saved = readAll(json);
    // Shows that the longest text went into the file whole, and as plain UTF-8, before anything is
    // made of the file's bytes.
    ASSERT_TRUE(saved.contains(letters(longestText).toUtf8()));

    // Reads the project from disk again, so the lengths below are those of the file and not of the
    // post in memory.
    project.load();
    auto editor = open(id);
    for (const Case& c : cases)
        EXPECT_EQ(characterCount(textOf(c.find(*editor)).toStdString()), c.longest) << c.field << " shown";
    drainTasks();
    // Writes the post as it was read. Equal bytes mean that neither reading nor showing it in the
    // editor changed a field.
    model.posts().writePost(post(id));
    model.posts().flush();
    drainTasks();
    EXPECT_EQ(readAll(json), saved);
    // The message is evaluated just when the check fails, which is when there is an error to read
    // from.
    EXPECT_FALSE(model.errorMessage()) << model.errorMessage()->toStdString();
}

// Characters QPlainTextEdit::toPlainText() would turn into others or that
// a careless reader splits, each between letters, and what pasting it keeps:
// a paragraph separator is the box's line break and reads back as a line feed.
struct KeptCharacter {
    const char* name;
    QString text;
    // What the post stores after the paste. It equals the text itself except for the paragraph
    // separator, which comes back as a line feed.
    QString pasted;
};
const KeptCharacter keptCharacters[] = {
    {"no-break space", QStringLiteral("a\u00A0b"), QStringLiteral("a\u00A0b")},
    {"narrow no-break space", QStringLiteral("a\u202Fb"), QStringLiteral("a\u202Fb")},
    {"line separator", QStringLiteral("a\u2028b"), QStringLiteral("a\u2028b")},
    {"paragraph separator", QStringLiteral("a\u2029b"), QStringLiteral("a\nb")},
    {"tab", QStringLiteral("a\tb"), QStringLiteral("a\tb")},
    {"zero-width joiner", QStringLiteral("\U0001F469\u200D\U0001F692"),
     QStringLiteral("\U0001F469\u200D\U0001F692")},
    {"beyond the basic plane", QStringLiteral("a\U0001F3CDb"), QStringLiteral("a\U0001F3CDb")},
};

// The post's fields the rider writes whole texts in.
struct TextBox {
    const char* name;
    std::function<WholeTextEdit*(PostEditor&)> find;
    // The hand-written text is optional and read as empty when absent, so all three boxes can be
    // compared as plain strings.
    std::function<std::string(const PublishPost&)> stored;
};
const TextBox textBoxes[] = {
    {"notes", [](PostEditor& e) { return e.section<NotesSection>()->field(); },
     [](const PublishPost& p) { return p.notes; }},
    {"text", [](PostEditor& e) { return e.section<TextSection>()->handText(); },
     [](const PublishPost& p) { return p.text.value_or(""); }},
    {"text template", [](PostEditor& e) { return e.section<TextSection>()->templateEditor(); },
     [](const PublishPost& p) { return p.textTemplate; }},
};

// Replaces all that the box holds, unlike a paste at the end, so a test can paste one case after
// another without emptying the box between.
void paste(WholeTextEdit* box, const QString& text) {
    QApplication::clipboard()->setText(text);
    box->selectAll();
    QTest::keySequence(box, QKeySequence::Paste);
}

TEST_F(Editor, AShownPostGivesBackEveryCharacterItHoldsAndIsNotWritten) {
    // Given to the file as its time of change. Comparing the bytes would miss a save that writes
    // the same content again; any write at all moves this time.
    const QDateTime longAgo(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
    for (const KeptCharacter& c : keptCharacters) {
        const UUID id = add(PublishPlatform::youtube);
        edit(id, [&](PublishPost& p) {
            // The same text goes into all three boxes, so one opening of the editor tries each of
            // them.
            p.notes = p.textTemplate = c.text.toStdString();
            p.text = p.notes;
        });
        model.posts().writePost(post(id));
        model.posts().flush();
        drainTasks();
        const QString json = model.posts().folder(post(id)) + QStringLiteral("/post.json");
        const QByteArray saved = readAll(json);
        ASSERT_FALSE(saved.isEmpty()) << c.name;
        QFile file(json);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        // Closed before the editor opens, so that the old time is on the file and no handle of the
        // test is in the way of a write.
        file.close();
        {
            auto editor = open(id);
            for (const TextBox& box : textBoxes)
                EXPECT_EQ(box.find(*editor)->wholeText(), c.text) << c.name << " in the " << box.name;
        }
        // Pushes out any save that opening or closing the editor might have queued. Without it a
        // late write would go unnoticed by the two checks below.
        model.posts().flush();
        drainTasks();
        EXPECT_EQ(readAll(json), saved) << c.name;
        EXPECT_EQ(QFileInfo(json).lastModified(), longAgo) << c.name;
    }
}

TEST_F(Editor, PastedCharactersAreKeptThroughSavingAndReopening) {
    const UUID id = add(PublishPlatform::youtube);
    // An empty text is still a text: the post counts as written by hand, and the box for it is
    // there to paste into.
    edit(id, [](PublishPost& p) { p.text = ""; });
    QString all, allPasted;
    for (const KeptCharacter& c : keptCharacters) {
        all += c.text;
        allPasted += c.pasted;
    }
    {
        auto editor = open(id);
        // Opens the template's editor, which has to be showing before it can take the focus and
        // the keys.
        editor->section<TextSection>()->templateToggle()->click();
        for (const TextBox& box : textBoxes) {
            WholeTextEdit* field = box.find(*editor);
            field->setFocus();
            for (const KeptCharacter& c : keptCharacters) {
                paste(field, c.text);
                // Read from the post right after the paste, with no Return and no change of focus:
                // these boxes store their text as it changes.
                EXPECT_EQ(box.stored(post(id)), c.pasted.toStdString()) << c.name << " in the " << box.name;
            }
            paste(field, all);
            // Cut and pasted back, as a rider moves a sentence.
            field->selectAll();
            // Takes the characters through the box's own copy to the clipboard as well, a second
            // place where one could be turned into another. The result must equal a single paste.
            QTest::keySequence(field, QKeySequence::Cut);
            QTest::keySequence(field, QKeySequence::Paste);
            EXPECT_EQ(box.stored(post(id)), allPasted.toStdString()) << box.name;
        }
    }
    model.posts().flush();
    drainTasks();
    const QString json = model.posts().folder(post(id)) + QStringLiteral("/post.json");
    const QByteArray saved = readAll(json);

    // From here the text comes from the file. It is compared in the post and in the box, which
    // tells a fault in reading from one in showing.
    project.load();
    auto editor = open(id);
    for (const TextBox& box : textBoxes) {
        EXPECT_EQ(box.stored(post(id)), allPasted.toStdString()) << box.name << " read";
        EXPECT_EQ(box.find(*editor)->wholeText(), allPasted) << box.name << " shown";
    }
    // Saves what was read and shown, and expects the same bytes, so opening a post over and over
    // cannot change it bit by bit.
    model.posts().writePost(post(id));
    model.posts().flush();
    drainTasks();
    EXPECT_EQ(readAll(json), saved);
}

TEST_F(Editor, FrameMarksTheTextBoxCannotHoldAreLeftOutOfAPasteAndSaid) {
    const UUID id = add(PublishPlatform::youtube);
    edit(id, [](PublishPost& p) { p.notes.clear(); });
    auto editor = open(id);
    WholeTextEdit* notes = editor->section<NotesSection>()->field();
    notes->setFocus();
    // Qt's text documents use these two code points as marks of their own for where a frame begins
    // and ends. They are dropped, the letters around them stay, and the tooltip gives their
    // number.
    paste(notes, QStringLiteral("a\uFDD0b\uFDD1c"));
    EXPECT_EQ(notes->wholeText(), QStringLiteral("abc"));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("A text box can't hold U+FDD0 or U+FDD1; 2 were left out."));
    notes->clearFocus();
    EXPECT_EQ(post(id).notes, "abc");
    drainTasks();
}

TEST_F(Editor, TextThatWouldPassWhatThePostHoldsIsNotTakenAndTheFieldShowsThePostAsItStays) {
    const UUID id = add(PublishPlatform::youtube);
    // Links of two longest lines of four-byte characters, 80 kB each: 16.7 of the 16.8 MB a post holds.
    const QString emoji = QStringLiteral("\U0001F3CD");
    const std::string wide = emoji.repeated(longestLine).toStdString();
    edit(id, [&](PublishPost& p) {
        // 209 links of 80,000 bytes make 16,720,000 bytes. Of the 16,777,216 in 16 MB that leaves
        // about 57,000 for everything else in the post.
        p.links.assign(209, PublishLink(wide, wide));
        p.notes = "kept";
    });
    auto editor = open(id);
    WholeTextEdit* notes = editor->section<NotesSection>()->field();
    notes->setFocus();
    // Half of what the field itself takes, so its own limit has no part in this: it is the size of
    // the whole post that turns the text away.
    paste(notes, emoji.repeated(longestText / 2));
    // The text is refused as a whole and not cut to fit, and the box goes back to what the post
    // still holds. Otherwise the rider would see notes that are not going to be saved.
    EXPECT_EQ(notes->wholeText(), QStringLiteral("kept"));
    EXPECT_EQ(post(id).notes, "kept");
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->contains(QStringLiteral("larger than the 16 MB a post holds")));
    drainTasks();
}

TEST_F(Editor, ChapterRowsShowTheirStartsAndClearingRemovesTheTitle) {
    auto* ride = new RideItem(gpsRide("Long", 4000, 12), &model);
    vexa::app::test::ModelSeed::setRides(model, {ride});
    auto clip = [&](double end) {
        TimelineClip made;
        made.sourceID = ride->id();
        made.end = end;
        return made;
    };
    // Each chapter starts where the clips before it end: 0, then 75.9, then 75.9 + 3,649.1 = 3,725
    // seconds. Fractions are dropped, so 75.9 reads 1:15, and hours appear once they are needed:
    // 3,725 is 1:02:05.
    vexa::app::test::ModelSeed::setTimeline(model, {clip(75.9), clip(3649.1), clip(30)});
    const UUID id = add(PublishPlatform::youtube);
    auto editor = open(id);
    ChaptersSection* chapters = editor->section<ChaptersSection>();
    ASSERT_EQ(chapters->rowCount(), 3);
    EXPECT_EQ(chapters->startText(0), QStringLiteral("0:00"));
    EXPECT_EQ(chapters->startText(1), QStringLiteral("1:15"));
    EXPECT_EQ(chapters->startText(2), QStringLiteral("1:02:05"));
    QLineEdit* title = chapters->editTitle(1);
    ASSERT_NE(title, nullptr);
    // A chapter without a title of its own shows the default as a placeholder, so the default is
    // never stored as if the rider had typed it.
    EXPECT_EQ(title->placeholderText(), model.posts().defaultChapterTitle(1, post(id).units));
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Up"));
    // Titles are stored under the chapter's number counted from one, as a string, so the row at
    // index 1 is chapter "2".
    EXPECT_EQ(post(id).chapterTitles.at("2"), "Up");
    EXPECT_EQ(title->text(), QStringLiteral("Up"));
    EXPECT_EQ(chapters->titleText(1), QStringLiteral("Up"));
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Backspace);
    // Emptying the field removes the entry instead of storing an empty title, and the default
    // shows again.
    EXPECT_FALSE(post(id).chapterTitles.contains("2"));
    EXPECT_EQ(chapters->placeholder(1), model.posts().defaultChapterTitle(1, post(id).units));
    drainTasks();
}

// Only the rows in sight are worked out, when shown and as a title or the
// timeline changes; the others are when asked for.
TEST_F(Editor, ChapterRowsAreWorkedOutOnlyInSight) {
    auto* ride = new RideItem(gpsRide("Long", 4000, 12), &model);
    vexa::app::test::ModelSeed::setRides(model, {ride});
    auto timeline = [&](double length) {
        // Five hundred clips of equal length, so a row's start is its index times the length. Each
        // clip gets an id of its own.
        std::vector<TimelineClip> clips(500);
        for (TimelineClip& clip : clips) {
            clip.id = UUID::random();
            clip.sourceID = ride->id();
            clip.end = length;
        }
        vexa::app::test::ModelSeed::setTimeline(model, clips);
    };
    timeline(20);
    const UUID id = add(PublishPlatform::youtube);
    auto editor = open(id);
    ChaptersSection* chapters = editor->section<ChaptersSection>();
    ASSERT_EQ(chapters->rowCount(), 500);
    QCoreApplication::processEvents();   // the editor is drawn as the turn ends
    EXPECT_EQ(chapters->cellsMade(), 0); // below the form's fold
    auto* form = editor->findChild<QScrollArea*>();
    ASSERT_NE(form, nullptr);
    form->ensureWidgetVisible(chapters, 0, 0);
    // Waits for the first drawing instead of assuming that one turn of the event loop is enough
    // for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chapters->cellsMade() > 0; }));
    QCoreApplication::processEvents();
    // However often a slow machine draws the rows in sight, that is never
    // as many cells as there are rows.
    const int inSight = chapters->cellsMade();
    EXPECT_GT(inSight, 0);
    EXPECT_LT(inSight, chapters->rowCount());

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a title", [&] { chapters->setTitle(1, QStringLiteral("Up")); }},
        {"the timeline", [&] { timeline(25); }},
    };
    // The counter only grows, so each change is measured from where it stood. Some cells must be
    // made again, or the rows in sight would be out of date, but fewer than there are rows.
    for (const auto& [what, change] : changes) {
        const int before = chapters->cellsMade();
        change();
        EXPECT_TRUE(QTest::qWaitFor([&] { return chapters->cellsMade() > before; })) << what;
        QCoreApplication::processEvents();
        EXPECT_LT(chapters->cellsMade() - before, chapters->rowCount()) << what;
    }
    EXPECT_EQ(chapters->titleText(1), QStringLiteral("Up"));
    // This row is out of sight and is worked out because the test asks for it: 499 clips of 25
    // seconds make 12,475 seconds, or 3:27:55.
    EXPECT_EQ(chapters->startText(499), QStringLiteral("3:27:55"));
    drainTasks();
}

TEST_F(Editor, ThePlaceIsTypedInAndTheEndFollowsWhileEqual) {
    const UUID id = add(PublishPlatform::strava);
    auto editor = open(id);
    // The lookup of the place has to be over before the facts can offer to have it typed in.
    drainTasks();
    FactsSection* facts = editor->section<FactsSection>();
    EXPECT_FALSE(facts->typeItInButton()->isHidden());
    QTest::mouseClick(facts->typeItInButton(), Qt::LeftButton);
    // The click makes a start place to fill in. The end place stays absent until something is
    // typed.
    ASSERT_TRUE(post(id).startPlace);
    EXPECT_FALSE(post(id).endPlace);
    facts->placeField(FactsSection::namePart)->setFocus();
    QTest::keyClicks(facts->placeField(FactsSection::namePart), QStringLiteral("Trailhead"));
    EXPECT_EQ(post(id).startPlace->name, "Trailhead");
    // The end was not set apart from the start, so it takes what is typed there and the rider need
    // not enter the same place twice.
    EXPECT_EQ(post(id).endPlace, post(id).startPlace);

    // From here the two places differ, and the end is the rider's own: changes to the start must
    // leave it alone.
    edit(id, [](PublishPost& p) { p.endPlace = PlaceName{"Elsewhere", {}, {}, {}}; });
    facts->setPlacePart(FactsSection::townPart, QStringLiteral("Boulder"));
    EXPECT_EQ(post(id).endPlace->name, "Elsewhere");
    facts->setPlacePart(FactsSection::townPart, QString());
    EXPECT_FALSE(post(id).startPlace->town); // missing, not empty
    facts->everyFieldToggle()->click();
    // A fact without a value is shown as a dash and not left blank.
    EXPECT_EQ(facts->shownValue(PublishField::camera), QStringLiteral("—"));
    EXPECT_EQ(facts->shownValue(PublishField::sport), QStringLiteral("Motorcycle"));
}

TEST_F(Editor, LookingUpAgainWithoutAnAnswerKeepsTheEarlierPlace) {
    const UUID id = add(PublishPlatform::youtube);
    const PlaceName typed{"Trailhead", "Boulder", "Colorado", {}};
    edit(id, [&](PublishPost& p) {
        p.startPlace = typed;
        p.endPlace = typed;
        p.timeZone = "America/Denver";
    });
    auto editor = open(id);
    // Lets the work that opening starts finish first, so that what changes below comes from the
    // click.
    drainTasks();
    QTest::mouseClick(editor->section<FactsSection>()->lookUpButton(), Qt::LeftButton);
    // The lookup clears the place at once and puts it back if no answer comes. In between the post
    // has none, so the earlier place and time zone must be remembered outside it.
    EXPECT_FALSE(post(id).startPlace);
    drainTasks();
    EXPECT_EQ(post(id).startPlace, typed);
    EXPECT_EQ(post(id).endPlace, typed);
    EXPECT_EQ(post(id).timeZone, "America/Denver");
}

TEST_F(Editor, TheVideoSectionFollowsTheRender) {
    auto* ride = new RideItem(gpsRide("Shorts", 300, 12), &model);
    vexa::app::test::ModelSeed::setRides(model, {ride});
    // The same stretch as the post's clip below. At 205 seconds, or 3:25, it passes the three
    // minutes that Shorts allow.
    ride->setClip({0, 205});
    const std::string file = ride->ride()->urls().front().string();
    const UUID id = add(PublishPlatform::youtubeShorts, "Ride", Source::clip(file, 0, 205));
    auto editor = open(id);
    VideoSection* video = editor->section<VideoSection>();
    EXPECT_EQ(
        video->lengthWarning()->text(),
        QStringLiteral("YouTube – Shorts 9:16 allows up to 3:00; this video is 3:25. Shorten it or pick "
                       "another format."));
    EXPECT_TRUE(video->useInOutButton()->isHidden());
    // The start moved by 0.04 seconds, which still counts as the same stretch, so the button has
    // nothing to offer.
    ride->setClip({0.04, 205});
    editor->refresh();
    EXPECT_TRUE(video->useInOutButton()->isHidden());
    // Now the end is 30 seconds earlier as well, a real difference from the post's clip, and the
    // button appears.
    ride->setClip({0.06, 175});
    editor->refresh();
    ASSERT_FALSE(video->useInOutButton()->isHidden());
    QTest::mouseClick(video->useInOutButton(), Qt::LeftButton);
    // The post takes both ends exactly as the ride has them. That makes 174.94 seconds, under the
    // limit of 180, so the warning goes.
    EXPECT_EQ(post(id).source, Source::clip(file, 0.06, 175));
    EXPECT_TRUE(video->lengthWarning()->isHidden());
    EXPECT_TRUE(video->notRenderedLabel()->isVisible());

    // While a render is running its percentage takes the place of the label that says there is no
    // video yet.
    model.posts().setRenderProgress({{id, 0.5}});
    EXPECT_EQ(video->percent()->text(), QStringLiteral("50%"));
    EXPECT_FALSE(video->notRenderedLabel()->isVisible());
    model.posts().setRenderProgress({});
    model.posts().setRenderErrors({{id, QStringLiteral("Disk full")}});
    edit(id, [](PublishPost& p) {
        p.videoFile = "video.mp4";
        // Does not match what the project would give now, which is what makes the finished video
        // out of date.
        p.renderedFrom = "old";
    });
    EXPECT_EQ(video->errorLabel()->text(), QStringLiteral("Disk full"));
    EXPECT_TRUE(video->fileLabel()->fullText().startsWith(QStringLiteral("video.mp4 · ")));
    // Narrowing the label cuts just the text it draws; fullText() still gives the whole of it.
    video->fileLabel()->resize(60, video->fileLabel()->height()); // too narrow: cut with an ellipsis
    EXPECT_TRUE(video->fileLabel()->text().endsWith(QChar(0x2026)));
    // Checked against the project off the main thread.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return video->outOfDateLabel()->text() ==
                   QStringLiteral("Out of date: the video or its settings changed since this was rendered.");
        },
        5000))
        << video->outOfDateLabel()->text().toStdString();
    QTest::mouseClick(video->showFileButton(), Qt::LeftButton);
    ASSERT_EQ(desktop.calls.size(), 1);
    EXPECT_TRUE(desktop.calls.front().endsWith(QStringLiteral("/video.mp4")));
    drainTasks();
}

// Pastes `text` at the end of the field and commits it with Return.
void pasteAndReturn(CommitField* field, const QString& text) {
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    // Put in directly, without the clipboard, but still as one addition of many entries.
    field->insertPlainText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

// `count` entries "<prefix>0<separator><prefix>1…" from `first` on.
QString entries(const QString& prefix, std::size_t first, std::size_t count, const QString& separator) {
    QStringList all;
    for (std::size_t i = first; i < first + count; ++i)
        all << prefix + QString::number(i);
    return all.join(separator);
}

std::vector<std::string> hashtagsCounting(std::size_t count) {
    // Goes through the post's own parser, so the test's list has the form that the hashtags field
    // would give it.
    return PublishPost::hashtagsFrom(
        entries(QStringLiteral("#h"), 0, count, QStringLiteral(" ")).toStdString());
}

TEST_F(Editor, EveryListStopsAtTheMostItsFileReadsSaysWhatWasLeftOutAndReadsBackTheSame) {
    const auto library = [this] { return model.posts().publishLibrary(); };
    const auto setNamed = [this](const std::string& name) {
        for (const auto& set : model.posts().publishLibrary().hashtagSets)
            if (set.name == name) return set.hashtags.size();
        // No set of that name counts as no hashtags, so a set that failed to save shows up as 0
        // against the expected number.
        return std::size_t(0);
    };
    // Saves the post's hashtags through the dialog. A name the library has already replaces that
    // set, which the case of the set's own hashtags relies on.
    const auto saveSet = [](PostEditor& e, const QString& name) {
        HashtagsSection* section = e.section<HashtagsSection>();
        section->askToSaveSet();
        section->setNameField()->setText(name);
        section->saveDialog()->accept();
    };
    struct Case {
        const char* list;
        // Fills the list to its most, then adds one more, each the rider's way.
        std::function<void(PostEditor&, const UUID&)> fill, addOne;
        std::function<PostSection*(PostEditor&)> section;
        std::function<std::size_t(const UUID&)> count;
        std::size_t most;
        QString words;
    };
    const Case cases[] = {
        {"post hashtags",
         [](PostEditor& e, const UUID&) {
             pasteAndReturn(e.section<HashtagsSection>()->field(),
                            entries(QStringLiteral("#h"), 0, mostPostEntries, QStringLiteral(" ")));
         },
         [](PostEditor& e, const UUID&) {
             pasteAndReturn(e.section<HashtagsSection>()->field(), QStringLiteral(" #more"));
         },
         [](PostEditor& e) { return e.section<HashtagsSection>(); },
         [this](const UUID& id) { return post(id).hashtags.size(); }, mostPostEntries,
         QStringLiteral("A post holds at most 1,000 hashtags; 1 wasn't added.")},
        {"post tags",
         [](PostEditor& e, const UUID&) {
             pasteAndReturn(e.section<TagsSection>()->field(),
                            entries(QStringLiteral("t"), 0, mostPostEntries, QStringLiteral(", ")));
         },
         [](PostEditor& e, const UUID&) {
             // Two entries at once, unlike the other cases, so the note is also tried with a
             // number above one and its plural.
             pasteAndReturn(e.section<TagsSection>()->field(), QStringLiteral(", more, most"));
         },
         [](PostEditor& e) { return e.section<TagsSection>(); },
         [this](const UUID& id) { return post(id).tags.size(); }, mostPostEntries,
         QStringLiteral("A post holds at most 1,000 tags; 2 weren't added.")},
        {"post links",
         [this](PostEditor& e, const UUID& id) {
             edit(id, [](PublishPost& p) {
                 p.links.clear();
                 // Leaves one place free: 999 links are set directly, and the last one is added by
                 // the button as a rider would.
                 for (std::size_t i = 0; i + 1 < mostPostEntries; ++i)
                     p.links.emplace_back("", "");
             });
             QTest::mouseClick(e.section<LinksSection>()->addButton(), Qt::LeftButton);
         },
         [](PostEditor& e, const UUID&) {
             QTest::mouseClick(e.section<LinksSection>()->addButton(), Qt::LeftButton);
         },
         [](PostEditor& e) { return e.section<LinksSection>(); },
         [this](const UUID& id) { return post(id).links.size(); }, mostPostEntries,
         QStringLiteral("A post holds at most 1,000 links; 1 wasn't added.")},
        {"hashtags of a set",
         [&](PostEditor& e, const UUID& id) {
             edit(id, [](PublishPost& p) { p.hashtags = hashtagsCounting(mostFew); });
             saveSet(e, QStringLiteral("Big"));
         },
         [&](PostEditor& e, const UUID& id) {
             // The post may hold 101 hashtags, but the set may not. Saved under the same name, it
             // replaces the full set and keeps 100, with one reported as left out.
             edit(id, [](PublishPost& p) { p.hashtags = hashtagsCounting(mostFew + 1); });
             saveSet(e, QStringLiteral("Big"));
         },
         [](PostEditor& e) { return e.section<HashtagsSection>(); },
         [&](const UUID&) { return setNamed("Big"); }, mostFew,
         QStringLiteral("A hashtag set holds at most 100 hashtags; 1 wasn't added.")},
        {"hashtag sets",
         [&](PostEditor& e, const UUID&) {
             PublishLibrary full = library();
             // Counts from the sets there already, since the library is shared by the cases and
             // holds "Big" from the one before. It stops at 999, and "Last" is the set that fills
             // the library.
             for (std::size_t i = full.hashtagSets.size(); i + 1 < mostPostEntries; ++i)
                 full.hashtagSets.push_back({"Set " + std::to_string(i), {"#a"}});
             model.posts().setPublishLibrary(std::move(full));
             saveSet(e, QStringLiteral("Last"));
         },
         [&](PostEditor& e, const UUID&) { saveSet(e, QStringLiteral("One more")); },
         [](PostEditor& e) { return e.section<HashtagsSection>(); },
         [&](const UUID&) { return library().hashtagSets.size(); }, mostPostEntries,
         QStringLiteral("The Publish Library holds at most 1,000 hashtag sets; 1 wasn't added.")},
        {"saved links",
         [&](PostEditor& e, const UUID& id) {
             PublishLibrary full = library();
             for (std::size_t i = 0; i + 1 < mostPostEntries; ++i)
                 full.links.emplace_back("", "https://saved.test/" + std::to_string(i));
             model.posts().setPublishLibrary(std::move(full));
             // With 999 links in the library, this single one brings it to the most.
             edit(id, [](PublishPost& p) { p.links = {PublishLink("", "https://new.test/1")}; });
             e.section<LinksSection>()->saveTheseLinks();
         },
         [&](PostEditor& e, const UUID& id) {
             // The post now has two links, but the first was saved by fill(). It is not counted
             // again, so the note speaks of one left out and not two.
             edit(id, [](PublishPost& p) { p.links.emplace_back("", "https://new.test/2"); });
             e.section<LinksSection>()->saveTheseLinks();
         },
         [](PostEditor& e) { return e.section<LinksSection>(); },
         [&](const UUID&) { return library().links.size(); }, mostPostEntries,
         QStringLiteral("The Publish Library holds at most 1,000 links; 1 wasn't added.")},
    };
    // Keeps the post of each case, so that after the reload each count can ask for its own.
    std::vector<UUID> posts;
    for (const Case& c : cases) {
        const UUID id = add(PublishPlatform::youtube);
        posts.push_back(id);
        edit(id, [](PublishPost& p) { p.hashtags.clear(); });
        auto editor = open(id);
        QLabel* note = c.section(*editor)->limitNote();
        c.fill(*editor, id);
        EXPECT_EQ(c.count(id), c.most) << c.list;
        // Reaching the most exactly is no loss, so nothing may be said yet.
        EXPECT_TRUE(note->isHidden()) << c.list;
        c.addOne(*editor, id);
        EXPECT_EQ(c.count(id), c.most) << c.list;
        EXPECT_EQ(note->text(), c.words) << c.list;
        EXPECT_FALSE(note->isHidden()) << c.list;
    }
    // What the hashtags field shows is what the post keeps.
    {
        auto editor = open(posts.front());
        EXPECT_EQ(
            PublishPost::hashtagsFrom(editor->section<HashtagsSection>()->field()->draft().toStdString()),
            post(posts.front()).hashtags);
    }
    model.posts().flush();
    drainTasks();
    // The post and the library are stored apart, so both have to be loaded. The counts read the
    // model anew at each call and therefore give what came from disk.
    project.load();
    model.posts().loadPublishLibrary();
    drainTasks();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].count(posts[i]), cases[i].most) << cases[i].list << " read back";
    EXPECT_FALSE(model.errorMessage());
    drainTasks();
}

} // namespace
