/*
 * Drives the post panel the way a user would, with clicks, key presses and dialogs, and checks
 * what ends up in the stored post, the clipboard, the desktop calls and the visible widgets. A
 * test adds a post to the fixture's workspace, opens a panel bound to it, acts on one of the
 * panel's sections and then reads the post back from the model. Control also runs the other way:
 * edits made straight to the post must reach a panel that is already open, without reopening it.
 * Video stills arrive through background tasks, so the still test has to drain those before it
 * looks.
 */
#include "app/Publish/PostPanel.h"

#include "PublishWorkspace.h"
#include "app/Core/PostStills.h"
#include "app/Files/ElidedLabel.h"
#include "app/Publish/CopyButton.h"
#include "app/Publish/PostPreview.h"
#include "app/Publish/PostedSection.h"
#include "app/Publish/SettingsSection.h"
#include "app/Publish/UploadSection.h"
#include "app/Style/SymbolLabel.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

// GoogleTest builds a fresh fixture for each test, so posts, toast and recorded desktop calls
// start anew. The workspace is a base class and outlives the panels, which are locals of the test
// body.
struct Panel : testing::Test, PublishWorkspace {
    // The panel has to be shown, because Qt reports isVisible() as false for children of a hidden
    // window and the visibility checks would then mean nothing. The caller owns the result, and
    // several panels may be open on one workspace.
    std::unique_ptr<PostPanel> open(const UUID& id) {
        auto panel = std::make_unique<PostPanel>(bind(id));
        panel->resize(340, 900);
        panel->show();
        return panel;
    }
};

TEST_F(Panel, CopyAllPutsTheWholePostOnTheClipboardAndSaysSo) {
    const UUID id = add(PublishPlatform::youtube);
    auto panel = open(id);
    // Clipboard contents outlast a single test, so a known old value keeps leftover text from
    // passing as a fresh copy.
    QApplication::clipboard()->setText(QStringLiteral("old"));
    QTest::mouseClick(panel->upload()->copyAllButton(), Qt::LeftButton);
    // The expected text is built from the post and its resolved values instead of being spelled
    // out, so new default templates don't break the test.
    const ResolvedPost resolved = *model.posts().resolved(post(id));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromStdString(post(id).plainText(resolved.title, resolved.text, resolved.values)));
    EXPECT_EQ(model.toast(), QStringLiteral("Copied everything"));
}

TEST_F(Panel, TheOpenButtonHandsThePlatformsPageToTheDesktopAndVideoButtonsNeedAVideo) {
    const UUID id = add(PublishPlatform::youtubeShorts);
    auto panel = open(id);
    EXPECT_EQ(panel->upload()->openButton()->text(), QStringLiteral("Open YouTube Studio"));
    QTest::mouseClick(panel->upload()->openButton(), Qt::LeftButton);
    // Comparing the whole list also proves that the click made exactly one desktop call.
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("url https://www.youtube.com/upload")});
    EXPECT_FALSE(panel->upload()->showVideoButton()->isVisible());
    edit(id, [](PublishPost& p) { p.videoFile = "video.mp4"; }); // gone from disk: still offered
    EXPECT_TRUE(panel->upload()->showVideoButton()->isVisible());
    EXPECT_TRUE(panel->upload()->shareButton()->isVisible());
}

TEST_F(Panel, SettingsStoreEveryEditAndAnEmptiedOneStaysEmpty) {
    const UUID id = add(PublishPlatform::youtube);
    auto panel = open(id);
    const PublishSetting* freeText = nullptr;
    const PublishSetting* choice = nullptr;
    // Takes the first setting without options and the first with them, so no setting ids are tied
    // to the test. The pointers are used after the loop, so info() has to hand back a lasting
    // list.
    for (const PublishSetting& setting : info(PublishPlatform::youtube).settings) {
        if (setting.options.empty() && !freeText) freeText = &setting;
        if (!setting.options.empty() && !choice) choice = &setting;
    }
    ASSERT_TRUE(freeText && choice);
    QLineEdit* field = panel->settings()->field(freeText->id);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("x"));
    // The field may already hold text, so the stored value is compared with all of it and not with
    // "x" alone.
    EXPECT_EQ(post(id).settings.at(freeText->id), field->text().toStdString());
    EXPECT_TRUE(panel->settings()->copyButton(freeText->id)->isVisible());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // at() throws on a missing key, so this also proves that clearing the field keeps an entry
    // with an empty value instead of erasing it.
    EXPECT_EQ(post(id).settings.at(freeText->id), "");
    EXPECT_FALSE(panel->settings()->copyButton(freeText->id)->isVisible());

    QComboBox* picker = panel->settings()->picker(choice->id);
    EXPECT_EQ(picker->currentText().toStdString(), choice->options.front());
    // Emitting activated doesn't move the picker's current index, so the stored value has to come
    // from the index the signal carries. The last row matching options.back() also shows that no
    // extra row follows the options.
    picker->activated(picker->count() - 1);
    EXPECT_EQ(post(id).settings.at(choice->id), choice->options.back());
}

TEST_F(Panel, ASettingAndThePostsLinkTakeALineOfCharactersAndNoMore) {
    const UUID id = add(PublishPlatform::youtube);
    auto panel = open(id);
    // One such letter takes two UTF-16 units in a QString and four bytes in UTF-8. A limit counted
    // in either would keep too few letters or split one, so this pins counting by whole
    // characters.
    const QString letter = QString::fromUtf8("\xF0\x9D\x90\x80"); // a letter beyond the basic plane
    const QString pasted = letter.repeated(qsizetype(longestLine) + 1);
    const std::string line = letter.repeated(qsizetype(longestLine)).toStdString();
    // begin() and end() come from separate info() calls, which is valid as long as both refer to
    // the same list.
    const auto freeText = std::find_if(info(PublishPlatform::youtube).settings.begin(),
                                       info(PublishPlatform::youtube).settings.end(),
                                       [](const PublishSetting& setting) { return setting.options.empty(); });
    ASSERT_NE(freeText, info(PublishPlatform::youtube).settings.end());
    QLineEdit* field = panel->settings()->field(freeText->id);
    field->setFocus();
    field->insert(pasted);
    EXPECT_EQ(post(id).settings.at(freeText->id), line);

    PostedSection* posted = panel->posted();
    // The click returns while the dialog is still open, so the dialog must not block in a nested
    // event loop; the test fills it in and accepts it afterwards.
    QTest::mouseClick(posted->markButton(), Qt::LeftButton);
    ASSERT_NE(posted->markDialog(), nullptr);
    posted->linkField()->insert(pasted);
    posted->markDialog()->accept();
    EXPECT_EQ(post(id).postURL, line);
}

TEST_F(Panel, MarkingPostedStoresTheTrimmedLinkAndOnlyAWebAddressShows) {
    const UUID id = add(PublishPlatform::facebook);
    auto panel = open(id);
    PostedSection* posted = panel->posted();
    QTest::mouseClick(posted->markButton(), Qt::LeftButton);
    ASSERT_NE(posted->markDialog(), nullptr);
    posted->linkField()->setText(QStringLiteral("  https://x.test/p  "));
    posted->markDialog()->accept();
    EXPECT_TRUE(post(id).postedAt);
    EXPECT_EQ(post(id).postURL, "https://x.test/p");
    EXPECT_TRUE(posted->postedLabel()->text().startsWith(QStringLiteral("Posted ")));
    EXPECT_TRUE(posted->linkRow()->isVisible());
    EXPECT_EQ(posted->copyLinkButton()->copyText(), QStringLiteral("https://x.test/p"));
    QTest::mouseClick(posted->link(), Qt::LeftButton);
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("url https://x.test/p")});

    // An address that isn't http or https hides the link row at once, yet the post stays marked as
    // posted and can still be unmarked. Unmarking then clears both the time and the link.
    edit(id, [](PublishPost& p) { p.postURL = "javascript:alert(1)"; });
    EXPECT_FALSE(posted->linkRow()->isVisible());
    EXPECT_TRUE(posted->notPostedButton()->isVisible());
    QTest::mouseClick(posted->notPostedButton(), Qt::LeftButton);
    EXPECT_FALSE(post(id).postedAt);
    EXPECT_FALSE(post(id).postURL);

    QTest::mouseClick(posted->markButton(), Qt::LeftButton);
    // A link of nothing but spaces still marks the post, but leaves postURL unset instead of
    // storing an empty string.
    posted->linkField()->setText(QStringLiteral("   "));
    posted->markDialog()->accept();
    EXPECT_TRUE(post(id).postedAt);
    EXPECT_FALSE(post(id).postURL);
}

TEST_F(Panel, ThePreviewFoldsByPlatformAndTitlesFallBack) {
    const UUID id = add(PublishPlatform::facebook);
    // 251 characters is one past Facebook's fold of 250, so one letter is hidden behind "more".
    // The later edit to exactly 250 must show everything.
    edit(id, [](PublishPost& p) { p.textTemplate = std::string(251, 'x'); });
    auto panel = open(id);
    PostPreview* preview = panel->preview();
    EXPECT_TRUE(preview->textLabel()->text().contains(QStringLiteral("… <b>more</b>")));
    const QString shown = preview->textLabel()->text();
    // Zero-width spaces in the label give the long word places to wrap, so they are removed before
    // counting the 250 letters.
    EXPECT_TRUE(QString(shown).remove(QChar(0x200B)).contains(QString(250, QLatin1Char('x'))));
    // The unbroken word wraps inside the panel rather than running past its edge.
    const int oneLine = preview->textLabel()->fontMetrics().lineSpacing();
    EXPECT_GT(preview->textLabel()->heightForWidth(240), 4 * oneLine);
    EXPECT_FALSE(preview->titleLabel()->isVisible());
    edit(id, [](PublishPost& p) { p.textTemplate = std::string(250, 'x'); });
    EXPECT_FALSE(preview->textLabel()->text().contains(QStringLiteral("more")));
    EXPECT_EQ(preview->textLabel()->toolTip(),
              QStringLiteral("About the first 250 characters show before “more”: put the best part first"));
    EXPECT_EQ(preview->thumbnail()->placeholderText(), QStringLiteral("Render the video to see it here"));

    const UUID strava = add(PublishPlatform::strava);
    edit(strava, [](PublishPost& p) { p.titleTemplate = ""; });
    auto stravaPanel = open(strava);
    EXPECT_EQ(stravaPanel->preview()->titleLabel()->text(), QStringLiteral("No name"));
    EXPECT_DOUBLE_EQ(stravaPanel->preview()->thumbnail()->aspect(), 16.0 / 9.0);

    const UUID youtube = add(PublishPlatform::youtube);
    edit(youtube, [](PublishPost& p) {
        p.titleTemplate = "";
        // Five hashtags go in and the line shows the first three, matching the count in the
        // YouTube hashtag note.
        p.hashtags = {"#a", "#b", "#c", "#d", "#e"};
    });
    auto youtubePanel = open(youtube);
    EXPECT_EQ(youtubePanel->preview()->titleLabel()->text(), QStringLiteral("No title"));
    EXPECT_EQ(youtubePanel->preview()->hashtagLine()->fullText(), QStringLiteral("#a #b #c"));
}

// Hashtags longer than the panel is wide end in an ellipsis on their line, whole
// in its tooltip, rather than running off its edge.
TEST_F(Panel, LongHashtagsEndInAnEllipsis) {
    const UUID id = add(PublishPlatform::youtube);
    const std::string tag = "#" + std::string(60, 'w');
    edit(id, [&](PublishPost& p) { p.hashtags = {tag, tag}; });
    auto panel = open(id);
    // Lets pending layout and resize events run, so the label has its final width before its text
    // is measured.
    QApplication::processEvents();
    const QLabel* line = panel->preview()->hashtagLine();
    ASSERT_TRUE(line->isVisible());
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
    EXPECT_TRUE(line->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(line->toolTip().contains(QString::fromStdString(tag)));
}

TEST_F(Panel, TheStillIsTakenFromTheRenderedVideoOffTheMainThread) {
    const UUID id = add(PublishPlatform::instagram);
    const QString folder = model.posts().folder(post(id));
    QDir().mkpath(folder);
    vexa::test::TestMovie movie;
    movie.frameCount = 25; // a second: shorter than the still's 2 s
    // The quarter turn swaps the sides, so a decoded size of 240 by 320 shows that the rotation
    // was applied.
    movie.rotationDegrees = 90;
    vexa::test::writeTestMovie((folder + QStringLiteral("/video.mp4")).toStdString(), movie);
    edit(id, [](PublishPost& p) { p.videoFile = "video.mp4"; });
    auto panel = open(id);
    // Opening only starts the work, so the preview reports loading until the tasks are drained.
    // The movie must be written and named in the post before this point.
    EXPECT_TRUE(panel->preview()->isLoading());
    drainTasks();
    ASSERT_TRUE(panel->preview()->thumbnail()->hasStill()); // shorter than 2 s: its last picture
    EXPECT_EQ(PostStills::decode(folder + QStringLiteral("/video.mp4"))->size(), QSize(240, 320)); // upright
    // Coming back to the post shows the still at once.
    auto again = open(id);
    // No tasks are drained after the second open, so the still has to be there from the earlier
    // load.
    EXPECT_FALSE(again->preview()->isLoading());
    EXPECT_TRUE(again->preview()->thumbnail()->hasStill());
    // Removing the file from the post drops the still from the open panel straight away.
    edit(id, [](PublishPost& p) { p.videoFile.reset(); });
    EXPECT_FALSE(panel->preview()->thumbnail()->hasStill());
}

} // namespace
