/*
 * Checks the Publish workspace view against a real model: tests put posts into the model, build a
 * PublishView over its posts, then drive either side and look at the other. Selections, clicks,
 * keys and edits go in; the widgets shown, the posts stored and the calls recorded by the fakes
 * come out. Tests of sizes, visibility or pixels first show the view and wait until its window is
 * exposed, since layout and painting depend on it. Replaced editors and rows go by deferred
 * deletion, so tests that count them or watch them go deliver those events by hand.
 */
#include "app/Publish/PublishView.h"

#include "Core/TextCap.h"
#include "PublishWorkspace.h"
#include "app/Core/RideItem.h"
#include "app/Files/ElidedLabel.h"
#include "app/Publish/CommitField.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/PostHeader.h"
#include "app/Publish/PostList.h"
#include "app/Publish/PostPanel.h"
#include "app/Publish/PostRow.h"
#include "app/Publish/StatusBadge.h"
#include "app/Publish/TagsSection.h"
#include "app/Publish/VideoSection.h"
#include "app/Style/ElidingLineEdit.h"
#include "app/Style/ReadableInk.h"
#include "app/Style/SymbolLabel.h"
#include "app/Window/DarkAppearance.h"
#include "app/support/Contrast.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

// Each test gets its own fixture, and so its own project, model and fake desktop, reached by plain
// names such as model and project. Views are locals of the test bodies and are destroyed before
// the model they refer to.
struct Workspace : testing::Test, PublishWorkspace {
    // Finds a button by its exact label, which makes the label part of what is tested. Gives null
    // when no label matches; the cast is unchecked, so the button found has to be a QPushButton.
    QPushButton* dialogButton(QMessageBox* box, const QString& text) {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text) return static_cast<QPushButton*>(button);
        return nullptr;
    }
};

// Covers the two ways of having nothing to edit: no selection at all, and a selected id that
// belongs to no post.
TEST_F(Workspace, WithoutASelectionTheMiddleInvitesAPostAndTheInspectorAsksForOne) {
    add(PublishPlatform::youtube);
    PublishView view(model.posts());
    EXPECT_EQ(view.editor(), nullptr);
    // The view is never shown here, so isVisible would be false for each child; isHidden still
    // tells which ones were hidden on purpose.
    EXPECT_FALSE(view.emptyState()->isHidden());
    EXPECT_EQ(view.postList()->list()->count(), 1);
    EXPECT_TRUE(view.postList()->emptyNote()->isHidden());
    // The search is recursive and goes by text, so the prompt may sit at any depth in the
    // inspector.
    const QList<QLabel*> labels = view.inspector()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("Select a post"); }));

    // An id without a post has to give a null editor rather than an editor bound to nothing.
    model.posts().setSelectedPostID(UUID::random()); // no post has it
    EXPECT_EQ(view.editor(), nullptr);
}

TEST_F(Workspace, TheEmptyListSaysWhy) {
    PublishView view(model.posts());
    EXPECT_EQ(view.postList()->emptyNote()->text(), QStringLiteral("No posts yet."));
    EXPECT_FALSE(view.postList()->emptyNote()->isHidden());
    // The note of the view already built has to follow the project: without a URL the reason is no
    // longer the lack of posts but the lack of a saved project.
    model.setProjectURL(std::nullopt);
    EXPECT_EQ(view.postList()->emptyNote()->text(), QStringLiteral("Save the project to make posts."));
}

// Selection runs both ways: a row chosen in the list sets the model's selected post, and an id set
// in the model moves the list's current row.
TEST_F(Workspace, SelectingARowMakesTheEditorAndPanelAnewAndThePreviewToggleStays) {
    const UUID first = add(PublishPlatform::youtube);
    const UUID second = add(PublishPlatform::instagram);
    PublishView view(model.posts());
    view.postList()->list()->setCurrentRow(1);
    EXPECT_EQ(model.posts().selectedPostID(), second);
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_EQ(view.editor()->binding()->id(), second);
    QTest::mouseClick(view.previewButton(), Qt::LeftButton);
    EXPECT_TRUE(view.inspector()->isHidden());

    // Kept for its address alone. The next selection replaces this editor, so the pointer must not
    // be dereferenced after it.
    const PostEditor* before = view.editor();
    model.posts().setSelectedPostID(first);
    EXPECT_NE(view.editor(), before);
    EXPECT_EQ(view.editor()->binding()->id(), first);
    EXPECT_EQ(view.postList()->list()->currentRow(), 0);
    // The panel inside the inspector is new, yet the inspector stays hidden: the toggle belongs to
    // the view and not to the post shown.
    EXPECT_TRUE(view.inspector()->isHidden());
    // Called while the view is still alive; the fixture's destructor calls it once more after the
    // view is gone.
    drainTasks();
}

// On a shown workspace the editor in view stays whole while the next post's is
// made; the next turn of the loop puts the newest in its place, or the empty
// state at once when no post is left selected, and lets the ones before go.
TEST_F(Workspace, TheShownEditorGivesWayToTheNewestOnTheNextTurn) {
    const UUID first = add(PublishPlatform::youtube, "First");
    const UUID second = add(PublishPlatform::strava, "Second");
    const UUID third = add(PublishPlatform::instagram, "Third");
    // The two ways a selection can end after passing over the second post: on another post, or on
    // none.
    struct Case {
        const char* name;
        UUID last;
        bool showsPost;
    };
    // The random id matches no post, so the second round ends on the empty state. The posts are
    // shared by both rounds, while the view is made anew in each.
    for (const Case& c : {Case{"another post", third, true}, Case{"no post", UUID::random(), false}}) {
        SCOPED_TRACE(c.name);
        // Set before the view is built, so the view starts with the first post's editor; the round
        // before left another selection behind.
        model.posts().setSelectedPostID(first);
        PublishView view(model.posts());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // A QPointer turns null when its object is destroyed, so the checks at the end can tell
        // that the widgets are gone without touching freed memory.
        const QPointer<PostEditor> shown = view.editor();
        const QPointer<PostPanel> shownPanel = view.panel();
        ASSERT_TRUE(shown->isVisible());

        // No events are processed between this selection and the next, so the second post's editor
        // is made but is overtaken before it can take its place on screen.
        model.posts().setSelectedPostID(second);
        const QPointer<PostEditor> passed = view.editor();
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(shownPanel->isVisible());
        EXPECT_FALSE(passed->isVisible());
        model.posts().setSelectedPostID(c.last);
        // With a post left selected the swap waits for the event loop: straight after the
        // selection the first editor is still the visible one. With none left the empty state
        // shows without waiting.
        if (c.showsPost) {
            EXPECT_EQ(view.editor()->binding()->id(), c.last);
            EXPECT_TRUE(shown->isVisible());
            // Turns the event loop until the swap has happened. The editor is asked for anew on
            // each try instead of being held in a pointer.
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.editor()->isVisible(); }));
            EXPECT_TRUE(view.panel()->isVisible());
        } else {
            EXPECT_EQ(view.editor(), nullptr);
            EXPECT_TRUE(view.emptyState()->isVisible());
        }
        // Deferred deletions wait for control to return to the right event loop level, which does
        // not happen inside a test body. Sending them by type, with no receiver named, delivers
        // those of all objects now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
        EXPECT_TRUE(shownPanel.isNull());
        // The editor that was passed over has to be released too, although it was never shown.
        EXPECT_TRUE(passed.isNull());
    }
    drainTasks();
}

// An edit still in its field when another post is selected belongs to the
// post it was typed in; going back and forth shows each post its own values.
TEST_F(Workspace, SwitchingPostsAndBackShowsEachItsOwnAndKeepsAnEditInProgress) {
    const UUID first = add(PublishPlatform::youtube, "First");
    const UUID second = add(PublishPlatform::strava, "Second");
    // The two posts differ in what their editors offer: the first platform's has a tags section,
    // the second's has none, so the tags show in one editor and the notes tell the other apart.
    edit(first, [](PublishPost& p) { p.tags = {"trail"}; });
    edit(second, [](PublishPost& p) { p.notes = "Bring lights"; });
    model.posts().setSelectedPostID(first);
    PublishView view(model.posts());
    view.resize(1200, 800);
    view.show();
    // A widget gets keyboard focus only in the active window; without this the field would not
    // hold focus while the text is typed.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CommitField* tags = view.editor()->section<TagsSection>()->field();
    tags->setFocus();
    // Typing has to continue after the tag already there, so that the field reads \"trail,
    // enduro\" and commits as two tags.
    tags->moveCursor(QTextCursor::End);
    QTest::keyClicks(tags, QStringLiteral(", enduro"));
    EXPECT_EQ(post(first).tags, std::vector<std::string>{"trail"}); // still a draft

    model.posts().setSelectedPostID(second);
    // Leaving the post commits the draft, and to the post it was typed in: the first is checked
    // although the second is now the selected one.
    EXPECT_EQ(post(first).tags, (std::vector<std::string>{"trail", "enduro"}));

    struct Shown {
        UUID id;
        QString name, notes, tags;
        bool hasTags;
    };
    // The second post is already selected when the loop starts. Going to the first and back shows
    // each post after the other, so values left over from the previous editor would be noticed.
    const Shown shown[] = {
        {second, QStringLiteral("Second"), QStringLiteral("Bring lights"), QString(), false},
        {first, QStringLiteral("First"), QString(), QStringLiteral("trail, enduro"), true},
        {second, QStringLiteral("Second"), QStringLiteral("Bring lights"), QString(), false},
    };
    for (const Shown& expected : shown) {
        model.posts().setSelectedPostID(expected.id);
        // Destroys the editors already replaced before any value is read, so a write made by one
        // of them on its way out would show in the checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PostEditor* editor = view.editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->binding()->id(), expected.id);
        EXPECT_EQ(editor->section<PostHeader>()->nameField()->text(), expected.name);
        EXPECT_EQ(editor->section<NotesSection>()->field()->toPlainText(), expected.notes);
        TagsSection* tagsShown = editor->section<TagsSection>();
        // A missing section is given as null, so this compares presence with what the platform
        // should have, and the draft is read only where the section exists.
        ASSERT_EQ(tagsShown != nullptr, expected.hasTags);
        if (tagsShown) {
            EXPECT_EQ(tagsShown->field()->draft(), expected.tags);
        }
    }
    drainTasks();
}

// Facts worked out for a post stand while the workspace shows other posts;
// they are worked out again once the data of its rides changed.
TEST_F(Workspace, SelectingAPostAgainAsksForItsFactsOnlyOnceTheyAreStale) {
    auto* ride = new RideItem(gpsRide("Loop", 60, 10), &model);
    ModelSeed::setRides(model, {ride});
    // The clip ties the timeline to the ride. Both posts take the timeline as their source, so a
    // change in the ride makes the facts of both stale.
    TimelineClip clip;
    clip.id = UUID::random();
    clip.sourceID = ride->id();
    clip.end = 30;
    ModelSeed::setTimeline(model, {clip});
    const UUID first = add(PublishPlatform::youtube, "First");
    const UUID second = add(PublishPlatform::strava, "Second");
    PublishView view(model.posts());
    // Selects a post, gets rid of the editor before it, lets the pending work finish and reads the
    // new editor's count. A selection makes a new editor, so the count is of this visit alone and
    // not a running total.
    auto refreshesOn = [&](const UUID& id) {
        model.posts().setSelectedPostID(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor before
        drainTasks();
        return view.editor()->factRefreshes();
    };
    EXPECT_EQ(refreshesOn(first), 1);
    EXPECT_EQ(refreshesOn(second), 1);
    // The first visit's facts still stand, although the editor that asked for them is gone.
    EXPECT_EQ(refreshesOn(first), 0);
    emit ride->rideChanged();          // a line-up landing while the first is shown
    QCoreApplication::processEvents(); // the views redraw as the turn ends
    // The editor in view stood at 0 from the visit before, so 1 means that it asked again by
    // itself, without a new selection.
    EXPECT_EQ(view.editor()->factRefreshes(), 1);
    drainTasks();
    // The second post's facts date from before the change and are worked out again on the next
    // visit. The first post's were renewed while it was in view, so its next visit asks for none.
    EXPECT_EQ(refreshesOn(second), 1);
    EXPECT_EQ(refreshesOn(first), 0);
}

TEST_F(Workspace, OnAWideWindowTheFormKeepsAReadableWidthCentred) {
    model.posts().setSelectedPostID(add(PublishPlatform::youtube));
    PublishView view(model.posts());
    // Wide enough to leave the form more room than its greatest width, so that the limit and not
    // the window decides.
    view.resize(1920, 1000);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QScrollArea* scroll = view.editor()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QRect form = scroll->widget()->geometry();
    EXPECT_EQ(form.width(), PostEditor::maxFormWidth);
    // Both centres are in the viewport's coordinates. A spare width that is odd cannot be split
    // evenly: a form of 801 pixels in 1000 leaves 199, so it starts at 99 or 100 and its centre is
    // at 499 or 500, against 499 for the viewport.
    EXPECT_LE(std::abs(form.center().x() - scroll->viewport()->rect().center().x()), 1);
    drainTasks();
}

TEST_F(Workspace, NewPostAsksForTheSheetWithAFreshRequestEachTime) {
    PublishView view(model.posts());
    QTest::mouseClick(view.newPostButton(), Qt::LeftButton);
    ASSERT_TRUE(model.posts().newPostRequest());
    // A copy of the id, since the request it comes from is cleared before the second click.
    const UUID first = model.posts().newPostRequest()->id;
    EXPECT_EQ(model.posts().newPostRequest()->source, model.posts().defaultPostSource());
    // Takes the first request away, so the one found after the next click must come from that
    // click.
    model.posts().setNewPostRequest(std::nullopt);
    QTest::mouseClick(view.newPostButton(), Qt::LeftButton);
    ASSERT_TRUE(model.posts().newPostRequest());
    // The new id is what tells a second request from the first when both ask for the same source.
    EXPECT_NE(model.posts().newPostRequest()->id, first);
}

TEST_F(Workspace, DeletingAsksFirstAndMovesTheFolderToTheTrash) {
    const UUID keep = add(PublishPlatform::youtube);
    const UUID gone = add(PublishPlatform::strava);
    // Writes the post's folder to disk so that there is something to move. The post to keep is not
    // written.
    model.posts().writePost(post(gone));
    model.posts().setSelectedPostID(gone);
    PublishView view(model.posts());
    // Returns with the question still open instead of waiting for an answer, which lets the test
    // look at the box and answer it.
    view.postList()->confirmDelete(gone);
    QMessageBox* ask = view.postList()->deleteConfirmation();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->text(), QStringLiteral("Delete this post?"));
    EXPECT_EQ(ask->informativeText(),
              QStringLiteral("Its folder, with the rendered video, goes to the Trash."));
    // Turning the question down leaves both posts in the model.
    ask->reject();
    EXPECT_EQ(model.posts().list().size(), 2u);

    view.postList()->confirmDelete(gone);
    // Fetched again, because the box that was rejected belongs to the earlier question.
    ask = view.postList()->deleteConfirmation();
    dialogButton(ask, QStringLiteral("Move to Trash"))->click();
    ASSERT_EQ(model.posts().list().size(), 1u);
    EXPECT_EQ(model.posts().list().front().id, keep);
    // One move in all: the accepted question made it, and the rejected one made none.
    EXPECT_EQ(project.trash->moved.size(), 1);
    drainTasks();
}

TEST_F(Workspace, ShowInFileManagerRevealsThatRowsFolder) {
    add(PublishPlatform::youtube);
    const UUID other = add(PublishPlatform::facebook, "Other");
    PublishView view(model.posts());
    // No post is selected here, so the folder has to be found from the id given and not from the
    // selection.
    view.postList()->showInFileManager(other);
    ASSERT_EQ(desktop.calls.size(), 1);
    // Only the end of the path is compared, as the folders above it are temporary. The folder's
    // name joins the platform's name and the post's.
    EXPECT_TRUE(desktop.calls.front().endsWith(QStringLiteral("Facebook – Other")))
        << desktop.calls.front().toStdString();
}

TEST_F(Workspace, BadgesNameTheStatus) {
    const UUID id = add(PublishPlatform::youtube);
    // Sets both marks at once, so the first badge shows which one wins: a post that is rendered
    // and posted reads as posted.
    edit(id, [](PublishPost& p) {
        p.videoFile = "video.mp4";
        p.postedAt = Date{};
    });
    PublishView view(model.posts());
    auto* row = qobject_cast<PostRow*>(view.postList()->list()->itemWidget(view.postList()->list()->item(0)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->badge()->text(), QStringLiteral("Posted"));
    edit(id, [](PublishPost& p) { p.postedAt.reset(); });
    // The row is looked up again because an edit replaces its widget; the pointer from before the
    // edit must not be used.
    row = qobject_cast<PostRow*>(view.postList()->list()->itemWidget(view.postList()->list()->item(0)));
    EXPECT_EQ(row->badge()->text(), QStringLiteral("Rendered"));
}

// A selected post's texts and status read on the selection as they do off it.
TEST_F(Workspace, ASelectedRowsTextsAndBadgeReadOnTheSelection) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that run after this one.
    const QPalette before = QApplication::palette();
    applyDarkAppearance(*application);
    const UUID draft = add(PublishPlatform::youtube, "Draft ride");
    const UUID rendered = add(PublishPlatform::facebook, "Rendered ride");
    // One post stays a draft and the other counts as rendered, which gives two kinds of badge. The
    // loop below selects each in turn, so both are measured on the selection and off it.
    edit(rendered, [](PublishPost& p) { p.videoFile = "video.mp4"; });
    PublishView view(model.posts());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = view.postList()->list();
    for (const UUID& id : {draft, rendered}) {
        model.posts().setSelectedPostID(id);
        // Taken after the selection changes, so the image has the selection's ground under the row
        // being measured.
        const QImage image = list->viewport()->grab().toImage();
        for (int i = 0; i < list->count(); ++i) {
            auto* row = qobject_cast<PostRow*>(list->itemWidget(list->item(i)));
            ASSERT_NE(row, nullptr);
            // Maps a widget's box to the viewport's coordinates, the ones in which the image was
            // taken.
            const auto boxOf = [&](const QWidget* widget) {
                return QRect(widget->mapTo(list->viewport(), QPoint(0, 0)), widget->size());
            };
            const std::string what =
                row->badge()->text().toStdString() + (row->postID() == id ? ", selected" : "");
            for (const QLabel* label : row->findChildren<QLabel*>()) {
                // An empty label paints no ink, so there is no contrast to measure.
                if (label->text().isEmpty()) continue;
                EXPECT_GE(inkContrast(image, boxOf(label)), 4.5)
                    << what << ": " << label->text().toStdString();
            }
            EXPECT_GE(inkContrast(image, boxOf(row->badge())), 4.5) << what;
        }
    }
    QApplication::setPalette(before);
}

// Whether a video is out of date is told alike by its row, the editor's
// badge and the editor's note, and follows the project both ways.
TEST_F(Workspace, AnOutOfDateVideoSaysSoInItsRowAndInTheEditor) {
    const UUID id = add(PublishPlatform::youtube);
    const UUID posted = add(PublishPlatform::facebook);
    for (const UUID& each : {id, posted})
        edit(each, [&](PublishPost& p) {
            p.videoFile = "video.mp4";
            // Marks the video as rendered from the project as it is now, so both posts start out
            // up to date. Later the fingerprint is worked out anew and compared with this one.
            p.renderedFrom = model.posts().sourceFingerprint(p);
            // A posted post keeps saying so even when the project moves on, which is why its badge
            // is the same in both expected lists.
            if (each == posted) p.postedAt = Date{};
        });
    PublishView view(model.posts());
    // Rows have widgets while in view.
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    model.posts().setSelectedPostID(id);
    ASSERT_NE(view.editor(), nullptr);
    QListWidget* list = view.postList()->list();
    // The rows' badges, the editor's badge and whether its note shows.
    auto badges = [&] {
        // Gives four texts: the badges of the two rows in list order, the badge in the editor's
        // header, then whether the note shows. Comparing them as one list makes sure that they
        // agree at the same moment.
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << qobject_cast<PostRow*>(list->itemWidget(list->item(i)))->badge()->text();
        PostEditor* editor = view.editor();
        // Visibility is asked relative to the editor, so the answer does not depend on whether the
        // editor itself has been put on screen yet.
        return texts << editor->section<PostHeader>()->badge()->text()
                     << (editor->section<VideoSection>()->outOfDateLabel()->isVisibleTo(editor)
                             ? QStringLiteral("note")
                             : QStringLiteral("no note"));
    };
    const QStringList upToDate{QStringLiteral("Rendered"), QStringLiteral("Posted"),
                               QStringLiteral("Rendered"), QStringLiteral("no note")};
    EXPECT_EQ(badges(), upToDate);

    // Changes what a render would give, so the fingerprint no longer matches the one stored with
    // the video.
    model.setStartFade(1.5);
    const QStringList outOfDate{QStringLiteral("Out of date"), QStringLiteral("Posted"),
                                QStringLiteral("Out of date"), QStringLiteral("note")};
    // The change does not have to reach the widgets at once, so the event loop turns until the
    // four texts agree or five seconds pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return badges() == outOfDate; }, 5000))
        << badges().join(' ').toStdString();
    EXPECT_TRUE(model.posts().isOutOfDate(post(id)));

    // Back at the first value the fingerprint matches again and the video counts as up to date:
    // what the project holds decides, not the fact that it was touched.
    model.setStartFade(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return badges() == upToDate; }, 5000))
        << badges().join(' ').toStdString();
}

// A post whose row changes (a render ending) remakes that row alone; a post
// added or taken away lays the list out anew, each row with its own post.
TEST_F(Workspace, AChangedPostRemakesItsRowAlone) {
    // A braced list is evaluated from left to right, so the posts are added in the order of their
    // ids here.
    const std::vector<UUID> ids{add(PublishPlatform::youtube, "First"),
                                add(PublishPlatform::strava, "Second"),
                                add(PublishPlatform::facebook, "Third")};
    PublishView view(model.posts());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = view.postList()->list();
    // Looks the widget up on each call, so a row that was remade gives its new widget.
    auto rowAt = [&](int i) { return qobject_cast<PostRow*>(list->itemWidget(list->item(i))); };
    // The addresses tell a kept row from a remade one. After the edit they are compared and not
    // dereferenced.
    const std::vector<PostRow*> before{rowAt(0), rowAt(1), rowAt(2)};
    // The middle post is changed so that the rows on both sides of it can be seen to stay.
    edit(ids[1], [](PublishPost& p) { p.videoFile = "video.mp4"; });
    EXPECT_EQ(rowAt(0), before[0]);
    EXPECT_NE(rowAt(1), before[1]);
    EXPECT_EQ(rowAt(2), before[2]);
    EXPECT_EQ(rowAt(1)->badge()->text(), QStringLiteral("Rendered"));

    const UUID added = add(PublishPlatform::instagram, "Fourth");
    ASSERT_EQ(list->count(), 4);
    const std::vector<PublishPost>& posts = model.posts().list();
    // Rows are matched against the model's own order, so the check holds wherever the new post was
    // placed.
    for (int i = 0; i < list->count(); ++i) {
        ASSERT_NE(rowAt(i), nullptr);
        EXPECT_EQ(rowAt(i)->postID(), posts[static_cast<size_t>(i)].id);
    }
    EXPECT_TRUE(std::any_of(posts.begin(), posts.end(), [&](const PublishPost& p) { return p.id == added; }));
}

// Thousands of posts cost a screenful of row widgets: rows get theirs as they
// come into view, by scrolling or by keys, and the selection follows.
TEST_F(Workspace, OnlyTheRowsInViewHaveWidgets) {
    // The list is built here and set once; adding the posts one at a time through the fixture
    // would copy the whole list for each of them.
    std::vector<PublishPost> posts;
    for (int i = 0; i < 2000; ++i)
        posts.emplace_back("Post " + std::to_string(i), PublishPlatform::instagram,
                           PublishPost::Source::timeline());
    model.posts().setList(posts);
    PublishView view(model.posts());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = view.postList()->list();
    ASSERT_EQ(list->count(), 2000);
    const auto rowAt = [&](int i) { return qobject_cast<PostRow*>(list->itemWidget(list->item(i))); };
    // Row widgets let go but not yet deleted are still children of the list, so they are deleted
    // first to count only the rows in use.
    const auto rowsMade = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view.postList()->findChildren<PostRow*>().size();
    };
    ASSERT_NE(rowAt(0), nullptr);
    EXPECT_EQ(rowAt(0)->postID(), posts.front().id);
    EXPECT_EQ(rowAt(1999), nullptr);
    // A bound well above what a window 700 pixels high shows and far below the 2000 posts, so it
    // does not depend on the exact height of a row.
    EXPECT_LT(rowsMade(), 100);

    list->setFocus();
    list->setCurrentRow(0);
    // Jumps to the last row in one key press, without scrolling through the rows between.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(model.posts().selectedPostID(), posts.back().id);
    ASSERT_NE(rowAt(1999), nullptr);
    EXPECT_EQ(rowAt(1999)->postID(), posts.back().id);
    // The first row gave its widget up once it was out of view; without that, widgets would pile
    // up as the list is scrolled.
    EXPECT_EQ(rowAt(0), nullptr);
    EXPECT_LT(rowsMade(), 100);

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    // Asks the list which row lies at the centre of the viewport, so the test need not know the
    // height of a row.
    const QModelIndex middle = list->indexAt(list->viewport()->rect().center());
    ASSERT_TRUE(middle.isValid());
    ASSERT_NE(rowAt(middle.row()), nullptr);
    EXPECT_EQ(rowAt(middle.row())->postID(), posts[static_cast<size_t>(middle.row())].id);
    EXPECT_LT(rowsMade(), 100);
}

// A post's binding and its edits find the post through the model's index:
// every section of the editor asks for the post, and a walk of the list would
// look at thousands of posts each time.
TEST_F(Workspace, ABindingFindsItsPostThroughTheIndex) {
    std::vector<PublishPost> posts;
    for (int i = 0; i < 2000; ++i)
        posts.emplace_back("Post " + std::to_string(i), PublishPlatform::instagram,
                           PublishPost::Source::timeline());
    model.posts().setList(posts);
    // Bound to the last post, the worst case for a walk from the front: that would look at 2000
    // posts where the index looks at one.
    const std::shared_ptr<PostBinding> binding = bind(posts.back().id);
    ASSERT_NE(binding, nullptr);
    const PostIndex& index = model.posts().postIndex();
    // The count only grows, so each step is measured as the difference from the value taken before
    // it.
    uint64_t before = index.visits();
    EXPECT_EQ(binding->get().name, "Post 1999");
    EXPECT_EQ(index.visits(), before + 1);

    before = index.visits();
    binding->edit([](PublishPost& post) { post.name = "Renamed"; });
    EXPECT_EQ(binding->get().name, "Renamed");
    EXPECT_EQ(model.posts().list().back().name, "Renamed");
    // Covers the edit and the read after it. The bound leaves room for a few lookups but not for a
    // walk of the list.
    EXPECT_LT(index.visits() - before, 10u);
    drainTasks();
}

// The list draws the veil under the selected row itself: a style sheet on the
// list would put each row widget in it through the style-sheet style, which
// made the rows in view cost three times what they do as Publish shows.
TEST_F(Workspace, TheSelectedRowIsVeiledWithoutAStyleSheet) {
    const UUID first = add(PublishPlatform::youtube, "First");
    add(PublishPlatform::strava, "Second");
    model.posts().setSelectedPostID(first);
    PublishView view(model.posts());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = view.postList()->list();
    // A style sheet on a parent reaches its children too, so the check climbs from the list to the
    // top window.
    for (const QWidget* each = list; each; each = each->parentWidget())
        EXPECT_TRUE(each->styleSheet().isEmpty()) << each->metaObject()->className();
    for (int i = 0; i < list->count(); ++i) {
        auto* row = qobject_cast<PostRow*>(list->itemWidget(list->item(i)));
        ASSERT_NE(row, nullptr);
        // Qt gives a widget under a style sheet a style of its own in place of the application's,
        // so the same pointer means that none applies to the row.
        EXPECT_EQ(row->style(), QApplication::style());
    }
    // Left of the row's symbol, where nothing of the row is drawn.
    const QImage image = list->viewport()->grab().toImage();
    // Reads one pixel, three in from the row's left edge and halfway down, which shows the ground
    // alone.
    const auto groundOf = [&](int i) {
        const QRect box = list->visualItemRect(list->item(i));
        return image.pixelColor(box.left() + 3, box.center().y());
    };
    const QColor base = list->palette().color(QPalette::Base);
    // White at alpha 28 of 255, about 11 percent, laid over the list's own base colour, so the
    // expected colour follows the palette in use.
    const QColor veiled = ReadableInk::over(QColor(255, 255, 255, 28), base);
    // Allows two steps in each channel, as blending rounds to whole values.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    EXPECT_TRUE(near(groundOf(0), veiled))
        << groundOf(0).name().toStdString() << " " << veiled.name().toStdString();
    // The row not selected has to show the bare base; otherwise a veil under both rows would pass.
    EXPECT_TRUE(near(groundOf(1), base))
        << groundOf(1).name().toStdString() << " " << base.name().toStdString();
}

// The widths a widget was laid out at, one count for each new one.
struct WidthsTaken : QObject {
    int widths = 0;
    // No widget has this width, so the first resize is counted.
    int last = -1;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const int width = static_cast<QResizeEvent*>(event)->size().width();
            // A change of height alone does not count, while a return to an earlier width does:
            // 600, 580, 600 makes three.
            if (width != last) ++widths;
            last = width;
        }
        // Lets the event go on to the widget, which still has to lay itself out.
        return false;
    }
};

// Shown, the post's form and the panel's are laid out once each, at the width
// they keep: not first by the inspector's width from before the view took its
// size, nor first at the whole width and again once their scroll bars show;
// on a wide window the post's form keeps its most width. A form that fits
// shows no bar and is laid out once too.
TEST_F(Workspace, ShowingAPostLaysEachFormOutOnceAtTheWidthItKeeps) {
    // The first case has a window of common width, the second one wide enough for the post's form
    // to reach its limit, and the third is tall, with a platform whose panel fits without a scroll
    // bar.
    for (const auto& [platform, size, scrolls] :
         {std::tuple{PublishPlatform::youtube, QSize(1000, 500), true},
          std::tuple{PublishPlatform::youtube, QSize(2400, 500), true},
          std::tuple{PublishPlatform::strava, QSize(1000, 1000), false}}) {
        model.posts().setSelectedPostID(add(platform));
        PublishView view(model.posts());
        view.resize(size);
        ASSERT_NE(view.editor(), nullptr);
        QScrollArea* editorArea = view.editor()->findChild<QScrollArea*>();
        QScrollArea* panelArea = view.panel()->findChild<QScrollArea*>();
        // Declared after the view, so they are destroyed before it; Qt drops an event filter when
        // the filter object goes.
        WidthsTaken editorForm, panelForm;
        // Installed before the view is shown, so the layouts made while showing are counted as
        // well.
        editorArea->widget()->installEventFilter(&editorForm);
        panelArea->widget()->installEventFilter(&panelForm);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents(); // the layouts posted and the bars' turn
        const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height());
        EXPECT_TRUE(editorArea->verticalScrollBar()->isVisible()) << what;
        // The flag speaks of the panel's bar alone; the editor's bar is expected in all three
        // cases.
        EXPECT_EQ(panelArea->verticalScrollBar()->isVisible(), scrolls) << what;
        EXPECT_EQ(editorForm.widths, 1) << what;
        EXPECT_EQ(panelForm.widths, 1) << what;
        // The viewport's width is what the scroll bar leaves over, so the form must have settled
        // with the bar already taken into account.
        EXPECT_EQ(editorArea->widget()->width(),
                  std::min(editorArea->viewport()->width(), PostEditor::maxFormWidth))
            << what;
        EXPECT_EQ(panelArea->widget()->width(), panelArea->viewport()->width()) << what;
        drainTasks();
    }
}

TEST_F(Workspace, ALongNameIsShortenedAtItsEndAndTheBadgeStaysInView) {
    const std::string name = "Evening loop over the Albis pass and down the long descent to Zurich";
    model.posts().setSelectedPostID(add(PublishPlatform::youtube, name));
    PublishView view(model.posts());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = view.postList()->list();
    auto* row = qobject_cast<PostRow*>(list->itemWidget(list->item(0)));
    ASSERT_NE(row, nullptr);
    // The badge's box in the viewport's coordinates; a name that took all the room it wanted would
    // push the badge past the right edge.
    const QRect badge(row->badge()->mapTo(list->viewport(), QPoint(0, 0)), row->badge()->size());
    EXPECT_TRUE(list->viewport()->rect().contains(badge))
        << badge.right() << " > " << list->viewport()->width();

    // Found by object name, then cast. The result is null when the field is missing and also when
    // it is another kind of line edit.
    auto* field =
        qobject_cast<ElidingLineEdit*>(view.editor()->findChild<QLineEdit*>(QStringLiteral("postName")));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isElided());
    // The tooltip carries the whole name while the field cannot show it, and is empty again once a
    // short name fits.
    EXPECT_EQ(field->toolTip(), QString::fromStdString(name));
    field->setText(QStringLiteral("Short"));
    EXPECT_FALSE(field->isElided());
    EXPECT_TRUE(field->toolTip().isEmpty());
    drainTasks();
}

// A name of thousands of characters is shaped only as far as it shows: a longer
// one asks for no more room, and shows as the whole name shortened would.
TEST_F(Workspace, ANameLongerThanTheScreenAsksNoMoreRoomThanTheScreens) {
    // The letter is a wide one, so even half of the longest name is far wider than the row.
    const std::string longest(longestLine, 'W');
    add(PublishPlatform::youtube, longest);
    add(PublishPlatform::youtube, longest.substr(0, longestLine / 2));
    PublishView view(model.posts());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* list = view.postList()->list();
    // Gives null when the row has no widget, that is, when it is not in view.
    const auto nameOf = [&](int i) {
        auto* row = qobject_cast<PostRow*>(list->itemWidget(list->item(i)));
        return row ? row->findChild<ElidedLabel*>() : nullptr;
    };
    ElidedLabel* whole = nameOf(0);
    ElidedLabel* half = nameOf(1);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(half, nullptr);
    // One name is twice as long as the other, yet both ask for the same room: past a certain width
    // the length no longer counts.
    EXPECT_EQ(whole->sizeHint(), half->sizeHint());
    // The text shown is compared with what Qt's own shortening makes of the full name at the
    // label's width, so shaping less of the name must not change the result.
    EXPECT_EQ(whole->text(), whole->fontMetrics().elidedText(QString::fromStdString(longest), Qt::ElideRight,
                                                             whole->contentsRect().width()));
    EXPECT_EQ(whole->toolTip(), QString::fromStdString(longest));
}

TEST_F(Workspace, TheLibraryIsReadOnceWhenFirstShown) {
    // Goes into the root folder of the test project, which the fixture set as the projects folder.
    writeAll(project.root.path() + QStringLiteral("/Publish Library.json"),
             R"({"hashtagSets": [{"name": "Trail", "hashtags": ["#a"]}], "links": []})");
    {
        PublishView view(model.posts());
        view.show();
        drainTasks();
        ASSERT_EQ(model.posts().publishLibrary().hashtagSets.size(), 1u);
    }
    // The file can no longer be parsed, so the one set still found after a second view was shown
    // comes from the first read.
    writeAll(project.root.path() + QStringLiteral("/Publish Library.json"), "not json");
    PublishView again(model.posts());
    again.show();
    drainTasks();
    EXPECT_EQ(model.posts().publishLibrary().hashtagSets.size(), 1u);
}

TEST_F(Workspace, AStoredPostOfHugeWordsShowsCutWithinTheWindow) {
    // Takes the way over the disk instead of setting the list, so the limits applied to stored
    // posts are part of the test.
    model.posts().writePost(postOfHugeWords());
    model.posts().loadPosts();
    // Loading does not have to end within the call, so the event loop turns until the post has
    // arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.posts().list().size() == 1; }, 20000));

    PublishView view(model.posts());
    view.resize(1200, 800);
    view.show();
    view.postList()->list()->setCurrentRow(0);
    ASSERT_NE(view.editor(), nullptr);
    view.grab(); // lays out and paints every section

    auto* text = view.findChild<QPlainTextEdit*>(QStringLiteral("handText"));
    ASSERT_NE(text, nullptr);
    // The text is cut to exactly the longest length allowed, with nothing added to mark the cut.
    EXPECT_EQ(text->toPlainText(), QString(longestText, QLatin1Char('w')));
    // A single word of this length has no place to break between words; wrapping anywhere keeps it
    // within the field.
    EXPECT_EQ(text->wordWrapMode(), QTextOption::WrapAnywhere);
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        // Hidden widgets may never have been laid out, so their widths say nothing.
        if (!widget->isVisibleTo(&view)) continue;
        EXPECT_LE(widget->width(), view.width()) << widget->metaObject()->className();
    }
}

} // namespace
