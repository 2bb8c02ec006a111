// The post's hashtags and tags fields at their list's most: pastes cut between
// entries, what was left out said, keys never swallowed without a word.
#include "Core/CountCap.h"
#include "Core/TextCap.h"
#include "PublishWorkspace.h"
#include "app/Publish/CommitField.h"
#include "app/Publish/HashtagsSection.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/TagsSection.h"
#include "app/support/TaskDrain.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

// Opens a real, shown editor at a fixed size, since the tests read isVisible() on its notes and
// wrap text to its width. The window is made active so that setFocus() on a field moves the
// keyboard focus there.
struct ListFields : testing::Test, PublishWorkspace {
    std::unique_ptr<PostEditor> open(const UUID& id) {
        auto editor = std::make_unique<PostEditor>(bind(id));
        editor->resize(900, 700);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        return editor;
    }
};

// A list field of the post editor and how its entries are written.
struct ListField {
    const char* name;
    std::function<CommitField*(PostEditor&)> field;
    std::function<QLabel*(PostEditor&)> note;
    // A pointer to member, so one loop can read and write either list. In
    // `(post.*list.list).clear()` the parentheses are needed: without them `.clear()` would bind
    // to the pointer before `.*` applies it to the post.
    std::vector<std::string> PublishPost::*list;
    // Reads a draft back with the post's own parser, so drafts are compared entry by entry and not
    // by their exact spacing.
    std::function<std::vector<std::string>(const QString&)> entriesOf;
    // A tag may hold spaces, so tags are parted by a comma, while a space is enough between
    // hashtags.
    QString separator;
    QString noun;
    QString prefix; // before an entry's number
};

const ListField listFields[] = {
    {"hashtags", [](PostEditor& e) { return e.section<HashtagsSection>()->field(); },
     [](PostEditor& e) { return e.section<HashtagsSection>()->limitNote(); }, &PublishPost::hashtags,
     [](const QString& text) { return PublishPost::hashtagsFrom(text.toStdString()); }, QStringLiteral(" "),
     QStringLiteral("hashtags"), QStringLiteral("#h")},
    {"tags", [](PostEditor& e) { return e.section<TagsSection>()->field(); },
     [](PostEditor& e) { return e.section<TagsSection>()->limitNote(); }, &PublishPost::tags,
     [](const QString& text) { return PublishPost::tagsFrom(text.toStdString()); }, QStringLiteral(", "),
     QStringLiteral("tags"), QStringLiteral("t")},
};

// `count` entries of `length` characters each, numbered from 0.
QStringList entries(const ListField& list, std::size_t count, int length) {
    // The length takes in the prefix: hashtag 7 at length 16 is "#h" and 14 digits,
    // "#h00000000000007". The padding makes each entry equally long, and the number keeps entries
    // distinct, so none is dropped as a repeat.
    QStringList all;
    for (std::size_t i = 0; i < count; ++i)
        all << list.prefix +
                   QStringLiteral("%1").arg(i, length - int(list.prefix.size()), 10, QLatin1Char('0'));
    return all;
}

std::vector<std::string> stdEntries(const QStringList& list) {
    std::vector<std::string> all;
    for (const QString& entry : list)
        all.push_back(entry.toStdString());
    return all;
}

// Goes through the clipboard and the paste key, so the field's own handling of a paste runs. The
// text lands after what the field holds already; a test that wants it replaced must empty the
// field first.
void paste(CommitField* field, const QString& text) {
    QApplication::clipboard()->setText(text);
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keySequence(field, QKeySequence::Paste);
}

TEST_F(ListFields, APasteTakesTheListsMostWholeAndIsCutBetweenEntriesPastIt) {
    struct Paste {
        const char* what;
        std::size_t count;
        int length;
        QString said; // "" when the paste fits, else what follows "A post holds at most 1,000 <noun>; "
    };
    // The expected words follow from the counts: 1,001 entries leave 1 out and 1,500 leave 500
    // out. The plural differs too, "wasn't" for one and "weren't" for more.
    const Paste pastes[] = {
        {"the most, at a post's longest hashtag", mostPostEntries, 16, {}},
        {"one past the most", mostPostEntries + 1, 16, QStringLiteral("1 wasn't added.")},
        {"far past, in long entries", 1500, 200, QStringLiteral("500 weren't added.")},
    };
    for (const ListField& list : listFields)
        for (const Paste& p : pastes) {
            const UUID id = add(PublishPlatform::youtube);
            // Starts from an empty list, so that the pasted entries alone count towards the most.
            edit(id, [&](PublishPost& post) { (post.*list.list).clear(); });
            auto editor = open(id);
            CommitField* field = list.field(*editor);
            QLabel* note = list.note(*editor);
            const QStringList all = entries(list, p.count, p.length);
            paste(field, all.join(list.separator));
            const std::vector<std::string> kept = stdEntries(all.first(qsizetype(mostPostEntries)));
            // Checked before Return: the draft itself is cut as the paste goes in, to the first
            // 1,000 entries in their order, with none of them cut short.
            EXPECT_EQ(list.entriesOf(field->draft()), kept) << list.name << ", " << p.what;
            const QString said =
                p.said.isEmpty() ? QString()
                                 : QStringLiteral("A post holds at most 1,000 %1; %2").arg(list.noun, p.said);
            // A hidden note is read as an empty text, so one comparison covers both the paste that
            // fits and the one that is cut.
            EXPECT_EQ(note->isVisible() ? note->text() : QString(), said) << list.name << ", " << p.what;
            // Return commits the draft to the post. The commit finds a list that fits by then, and
            // must not take that as a reason to clear what the paste left out.
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(post(id).*list.list, kept) << list.name << ", " << p.what;
            EXPECT_EQ(note->isVisible() ? note->text() : QString(), said)
                << list.name << ", " << p.what << ": still said after Return";
        }
    drainTasks();
}

TEST_F(ListFields, AFullFieldSaysWhatATypedEntryLeftOutAndStillTakesKeys) {
    for (const ListField& list : listFields) {
        const UUID id = add(PublishPlatform::youtube);
        const QStringList all = entries(list, mostPostEntries, 16);
        edit(id, [&](PublishPost& post) { post.*list.list = stdEntries(all); });
        auto editor = open(id);
        CommitField* field = list.field(*editor);
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        // The 9 lengthens the last entry and starts no new one, so the list stays at 1,000 and
        // nothing has to be left out.
        QTest::keyClicks(field, QStringLiteral("9"));
        EXPECT_TRUE(field->draft().endsWith(all.last() + QStringLiteral("9")))
            << list.name << ": a key goes in";
        // The separator and the x would make entry 1,001. The draft must still parse to 1,000
        // entries, with the note counting the one that was dropped.
        QTest::keyClicks(field, list.separator + QStringLiteral("x"));
        EXPECT_EQ(list.entriesOf(field->draft()).size(), mostPostEntries) << list.name;
        EXPECT_EQ(list.note(*editor)->text(),
                  QStringLiteral("A post holds at most 1,000 %1; 1 wasn't added.").arg(list.noun))
            << list.name;
        EXPECT_TRUE(list.note(*editor)->isVisible()) << list.name;
    }
    drainTasks();
}

TEST_F(ListFields, AnEntryStopsAtItsLineAndASetAddedPastTheMostLeavesTheFieldTakingKeys) {
    const UUID id = add(PublishPlatform::youtube);
    edit(id, [](PublishPost& post) { post.hashtags.clear(); });
    auto editor = open(id);
    HashtagsSection* section = editor->section<HashtagsSection>();
    // A hash sign and 10,049 letters make 10,050 characters, 50 more than a line of 10,000 holds.
    // The excess is cut from this entry alone, and "#next" after it must still get in.
    const QString longest =
        QStringLiteral("#") + QString(QLatin1Char('a')).repeated(qsizetype(longestLine) + 49);
    paste(section->field(), longest + QStringLiteral(" #next"));
    EXPECT_EQ(PublishPost::hashtagsFrom(section->field()->draft().toStdString()),
              (std::vector<std::string>{longest.first(qsizetype(longestLine)).toStdString(), "#next"}));
    EXPECT_EQ(section->limitNote()->text(),
              QStringLiteral("A hashtag holds at most 10,000 characters; 50 weren't added."));
    QTest::keyClick(section->field(), Qt::Key_Return);
    section->field()->clearFocus();

    // Leaves room for ten: the post has entries 0 to 989, and the set below has 1,000 to 1,019. No
    // hashtag is in both, so of the set's twenty, ten go in and ten are left out.
    const QStringList all = entries(listFields[0], mostPostEntries - 10, 16);
    edit(id, [&](PublishPost& post) { post.hashtags = stdEntries(all); });
    PublishLibrary library = model.posts().publishLibrary();
    library.hashtagSets.push_back(
        {"Twenty",
         stdEntries(entries(listFields[0], 2 * mostPostEntries, 16).mid(qsizetype(mostPostEntries), 20))});
    model.posts().setPublishLibrary(library);
    // The signal is sent by hand to have the menu's entries ready without opening it; the set's
    // entry can then be triggered as if clicked.
    section->savedSets()->menu()->aboutToShow();
    section->savedSets()->menu()->actions().front()->trigger();
    EXPECT_EQ(post(id).hashtags.size(), mostPostEntries);
    EXPECT_EQ(section->limitNote()->text(),
              QStringLiteral("A post holds at most 1,000 hashtags; 10 weren't added."));
    // The set reached the post without being typed, so the field has to show the post's new list
    // in full before another key is pressed in it.
    EXPECT_EQ(PublishPost::hashtagsFrom(section->field()->draft().toStdString()), post(id).hashtags);
    section->field()->setFocus();
    section->field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(section->field(), QStringLiteral("z"));
    EXPECT_TRUE(section->field()->draft().endsWith(QStringLiteral("z"))) << "a key goes in";
    drainTasks();
}

TEST_F(ListFields, TheNoteSaysOnlyWhatTheLastAdditionLeftOut) {
    for (const ListField& list : listFields) {
        const UUID id = add(PublishPlatform::youtube);
        edit(id, [&](PublishPost& post) { (post.*list.list).clear(); });
        auto editor = open(id);
        CommitField* field = list.field(*editor);
        QLabel* note = list.note(*editor);
        paste(field, entries(list, mostPostEntries + 1, 16).join(list.separator));
        ASSERT_TRUE(note->isVisible()) << list.name;
        // Empties the field first, because paste() appends: after 1,000 entries the three that
        // follow would be left out as well.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        const QStringList few = entries(list, 3, 16);
        paste(field, few.join(list.separator));
        EXPECT_FALSE(note->isVisible()) << list.name << ": a paste that fits says nothing of the one before";
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(post(id).*list.list, stdEntries(few)) << list.name;
        EXPECT_FALSE(note->isVisible()) << list.name << ": nor does its commit";
    }
    drainTasks();
}

TEST_F(ListFields, ASetWhoseHashtagsThePostHasAlreadySaysSo) {
    const UUID id = add(PublishPlatform::youtube);
    edit(id, [](PublishPost& post) { post.hashtags = {"#enduro", "#trail", "#mud"}; });
    PublishLibrary library = model.posts().publishLibrary();
    // "#Trail" differs from the post's "#trail" in case alone and counts as the same hashtag. The
    // post keeps its own spelling and order, and the note explains why choosing the set changed
    // nothing.
    library.hashtagSets.push_back({"Dirt", {"#Trail", "#mud"}});
    model.posts().setPublishLibrary(library);
    auto editor = open(id);
    HashtagsSection* section = editor->section<HashtagsSection>();
    section->savedSets()->menu()->aboutToShow();
    section->savedSets()->menu()->actions().front()->trigger();
    EXPECT_EQ(post(id).hashtags, (std::vector<std::string>{"#enduro", "#trail", "#mud"}));
    EXPECT_TRUE(section->limitNote()->isVisible());
    EXPECT_EQ(section->limitNote()->text(),
              QStringLiteral("The post has every hashtag of that set already."));
    drainTasks();
}

// The lines `field` wraps its text into at its width now, laid out afresh.
int wrappedLines(const CommitField& field) {
    QTextLayout layout(field.document()->toRawText(), field.font());
    QTextOption option;
    option.setWrapMode(field.wordWrapMode());
    layout.setTextOption(option);
    // The document's margin lies on both sides of the text and takes its width from the viewport.
    const qreal width = field.viewport()->width() - 2 * field.document()->documentMargin();
    layout.beginLayout();
    int lines = 0;
    // A line takes up text once its width is set, so the width has to be given before the next
    // line is created. An invalid line means the text has run out.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines)
        line.setLineWidth(width);
    layout.endLayout();
    return lines;
}

TEST_F(ListFields, TheHashtagsFieldGrowsToEveryLineOfItsTextWhenReopened) {
    const UUID id = add(PublishPlatform::youtube);
    // Sixty hashtags of 16 characters with 59 spaces between them come to 1,019 characters, enough
    // to wrap in an editor 900 pixels wide.
    edit(id, [&](PublishPost& post) { post.hashtags = stdEntries(entries(listFields[0], 60, 16)); });
    for (int opening = 0; opening < 2; ++opening) {
        auto editor = open(id);
        // The field grows once the layouts that resized it are done.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        CommitField* field = editor->section<HashtagsSection>()->field();
        const int lines = wrappedLines(*field);
        // Guards the check below: with one or two lines, a field that had not grown at all could
        // pass it.
        EXPECT_GE(lines, 3);
        EXPECT_GE(field->viewport()->height(), lines * field->fontMetrics().lineSpacing())
            << "opening " << opening;
    }
    drainTasks();
}

} // namespace
