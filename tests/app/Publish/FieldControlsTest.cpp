#include "app/Publish/CommitField.h"
#include "app/Publish/CopyButton.h"
#include "app/Publish/CopyableText.h"
#include "app/Publish/InsertFieldMenu.h"
#include "app/Style/LongWordWrap.h"
#include "app/Style/SymbolLabel.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// A field whose owner tidies what it is given to upper case.
struct Owner : testing::Test {
    QStringList commits; // outlives the window, whose field may commit as it goes
    QWidget window;
    CommitField* field = nullptr;
    QLineEdit* elsewhere = new QLineEdit(&window);

    void SetUp() override {
        auto* column = new QVBoxLayout(&window);
        field = new CommitField(QStringLiteral("#tags"), [this](const QString& draft) {
            commits << draft;
            field->setText(draft.toUpper());
        });
        column->addWidget(field);
        column->addWidget(elsewhere);
        field->setText(QStringLiteral("A"));
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

TEST_F(Owner, FocusLossCommitsOnceAndShowsTheOwnersValue) {
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("b"));
    EXPECT_TRUE(commits.isEmpty());
    elsewhere->setFocus();
    EXPECT_EQ(commits, QStringList{QStringLiteral("Ab")});
    EXPECT_EQ(field->draft(), QStringLiteral("AB"));
}

TEST_F(Owner, ReturnCommitsAndShowsTheTidiedValueWhileFocused) {
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral("c"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(commits, QStringList{QStringLiteral("Ac")});
    EXPECT_EQ(field->draft(), QStringLiteral("AC"));
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(Owner, TheOwnersChangeWhileTypingIsNotShown) {
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral("d"));
    field->setText(QStringLiteral("Z"));
    EXPECT_EQ(field->draft(), QStringLiteral("Ad"));
    field->clearFocus();
    EXPECT_EQ(commits, QStringList{QStringLiteral("Ad")});
}

TEST_F(Owner, GoingAwayCommitsOnlyAChangedDraft) {
    delete field;
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(Owner, AShownValueGoesAwayUncommittedWhateverItsCharacters) {
    field->setText(QStringLiteral("a\u00A0b\u2028c\u2029d\r\ne"));
    delete field;
    EXPECT_TRUE(commits.isEmpty());
}

TEST(CopyButton, EmptiesTheClipboardAndPutsThePlainText) {
    CopyButton button;
    EXPECT_FALSE(button.isEnabled());
    button.setCopyText(QStringLiteral("#a #b"));
    QApplication::clipboard()->setText(QStringLiteral("old"));
    QSignalSpy changes(QApplication::clipboard(), &QClipboard::dataChanged);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("#a #b"));
    EXPECT_EQ(changes.count(), 2); // cleared, then set
    EXPECT_EQ(button.text(), QStringLiteral("Copied"));
}

// Hands `text` over shared, as the editor does, and waits for a long one to show.
void show(CopyableText& box, const std::string& text, std::optional<int> limit,
          const std::vector<char>& forbidden) {
    box.setText(std::make_shared<const std::string>(text), limit, forbidden);
    test::drainTasks();
}

TEST(CopyableText, CountsTheTextAndWarnsOfRefusedCharacters) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    CopyableText text(false, true);
    show(text, "", 5000, {'<', '>'});
    EXPECT_EQ(text.boxText(), QString());
    EXPECT_GT(text.box()->height(), 0); // one line high when empty
    EXPECT_EQ(text.count()->text(), QStringLiteral("0 / 5,000"));
    EXPECT_FALSE(text.copyButton()->isEnabled());
    EXPECT_TRUE(text.warning()->isHidden());
    show(text, "Ride > walk 🏍️", 5000, {'<', '>'});
    EXPECT_EQ(text.count()->text(), QStringLiteral("13 / 5,000"));
    EXPECT_FALSE(text.warning()->isHidden());
    EXPECT_EQ(text.warning()->text(), QStringLiteral("YouTube doesn't allow < or >"));
    EXPECT_EQ(text.warning()->findChildren<QLabel*>().size(), 2); // its symbol and its words
    show(text, "Ride > walk", std::nullopt, {});
    EXPECT_EQ(text.count()->text(), QStringLiteral("11 characters"));
    EXPECT_TRUE(text.warning()->isHidden());
}

TEST(CopyableText, TheBoxFollowsEveryChangeOfTheText) {
    CopyableText text(true, true);
    // Changes at the start, in the middle, at the end, inside a pair of
    // surrogates sharing their first half, and of every line.
    for (const char* step :
         {"Ride home", "Ride far home", "A ride far home", "A ride far home 🏍", "A ride far home 🏁",
          "A ride far home 🏁 again", "x", "", "Line 1\nLine 2\n", "Line 1\nLine 3\n", "Line 3"}) {
        show(text, step, std::nullopt, {});
        EXPECT_EQ(text.boxText(), QString::fromUtf8(step)) << step;
    }
    // A line break of two characters is one in the box, and what follows is still shown right.
    show(text, "Line\r\n3 and more", std::nullopt, {});
    show(text, "Line 4 and more", std::nullopt, {});
    EXPECT_EQ(text.boxText(), QStringLiteral("Line 4 and more"));
}

TEST(CopyableText, ATextShowsEveryLineAndATitleTwo) {
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "Line " + std::to_string(i) + "\n";
    lines += "Last";
    CopyableText text(true, true), title(false, true);
    for (CopyableText* each : {&text, &title}) {
        each->resize(400, 100);
        show(*each, lines, std::nullopt, {});
    }
    const int line = text.box()->fontMetrics().lineSpacing();
    EXPECT_GE(text.box()->height(), 31 * line);
    EXPECT_LE(title.box()->height(), 2 * line + 18);
    EXPECT_EQ(title.boxText(), QString::fromStdString(lines)); // the whole title, copied whole
}

// A text of thousands of lines shows its first few hundred, scrolling, and lays out no more.
TEST(CopyableText, ALongTextIsLaidOutAsFarAsItsBoxShows) {
    std::string lines;
    for (int i = 0; i < 5000; ++i)
        lines += "Line " + std::to_string(i) + "\n";
    CopyableText text(true, true);
    text.resize(400, 100);
    show(text, lines, std::nullopt, {});
    const int line = text.box()->fontMetrics().lineSpacing();
    EXPECT_GE(text.box()->height(), 300 * line);
    EXPECT_LE(text.box()->height(), 300 * line + 18);
    EXPECT_EQ(text.box()->document()->findBlockByNumber(4000).layout()->lineCount(), 0);
    EXPECT_EQ(text.boxText(), QString::fromStdString(lines));
}

// Calls `seen` each time `watched` takes another width.
class WidthWatch : public QObject {
  public:
    WidthWatch(QWidget* watched, std::function<void()> seen) : QObject(watched), seen_(std::move(seen)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width()) seen_();
        }
        return false;
    }

  private:
    std::function<void()> seen_;
};

// A long paragraph (a post's thousand hashtags) turns the box's scroll bar on:
// its lines are laid out at the width the bar leaves, and kept there.
TEST(CopyableText, ALongParagraphIsLaidOutAtTheWidthItKeeps) {
    CopyableText text(true, true);
    text.resize(400, 100);
    text.setVisible(true);
    show(text, "#short", std::nullopt, {});
    // The most lines a new width of the box throws away.
    int thrownAway = 0;
    auto* watch = new WidthWatch(text.box()->viewport(), [&] {
        thrownAway = std::max(thrownAway, text.box()->document()->firstBlock().layout()->lineCount());
    });
    std::string hashtags;
    for (int i = 0; i < 10000; ++i)
        hashtags += "#h" + std::to_string(100000 + i) + " ";
    show(text, hashtags, std::nullopt, {});
    delete watch;
    EXPECT_TRUE(text.box()->verticalScrollBar()->isVisible());
    EXPECT_LE(thrownAway, 1);
    EXPECT_GT(text.box()->document()->firstBlock().layout()->lineCount(), 300) << "laid out, and kept";
    EXPECT_EQ(text.boxText(), QString::fromStdString(hashtags));
}

// Lines of a box not yet sized have no width to wrap at: none is laid out
// then as one unbroken line, only to be laid out again once it is sized.
TEST(CopyableText, ATextIsNotLaidOutBeforeItsBoxIsSized) {
    std::string lines;
    for (int i = 0; i < 400; ++i)
        lines += std::string(2000, 'x') + "\n";
    CopyableText text(true, true);
    show(text, lines, std::nullopt, {});
    EXPECT_EQ(text.box()->document()->firstBlock().layout()->lineCount(), 0);
    EXPECT_EQ(text.box()->height(), 300 * text.box()->fontMetrics().lineSpacing() + 18);
    EXPECT_EQ(text.boxText(), QString::fromStdString(lines));
}

// A text of megabytes is laid in behind and shows whole once it is; one
// given after it, while it is under way, is the one that stays.
TEST(CopyableText, ALongTextShowsWholeOnceLaidInAndALaterOneStays) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    std::string lines;
    for (int i = 0; i < 400; ++i)
        lines += std::string(1000, 'x') + "\n";
    lines += "<";
    CopyableText text(true, true);
    text.resize(400, 100);
    text.setText(std::make_shared<const std::string>(lines), 5000, {'<'});
    show(text, "Short", 5000, {'<'});
    EXPECT_EQ(text.boxText(), QStringLiteral("Short"));
    EXPECT_EQ(text.count()->text(), QStringLiteral("5 / 5,000"));

    show(text, lines, 5000, {'<'});
    EXPECT_EQ(text.boxText(), QString::fromStdString(lines));
    EXPECT_EQ(text.copyButton()->copyText(), QString::fromStdString(lines));
    EXPECT_EQ(text.count()->text(), QStringLiteral("400,401 / 5,000"));
    EXPECT_TRUE(text.countIsOver());
    EXPECT_FALSE(text.warning()->isHidden());
    EXPECT_EQ(text.box()->height(), 300 * text.box()->fontMetrics().lineSpacing() + 18);
    show(text, "Short again", 5000, {'<'});
    EXPECT_EQ(text.boxText(), QStringLiteral("Short again"));
}

TEST(InsertFieldMenu, ListsEveryFieldOnceUnderItsGroup) {
    InsertFieldMenu menu;
    QStringList sections;
    int fields = 0;
    for (QAction* action : menu.menu()->actions()) {
        if (action->isSeparator())
            sections << action->text();
        else
            ++fields;
    }
    EXPECT_EQ(sections, (QStringList{QStringLiteral("Place and time"), QStringLiteral("Ride"),
                                     QStringLiteral("Rider and bike"), QStringLiteral("Video"),
                                     QStringLiteral("Lists")}));
    EXPECT_EQ(fields, static_cast<int>(publishFieldCount));
    QSignalSpy chosen(&menu, &InsertFieldMenu::chosen);
    for (QAction* action : menu.menu()->actions())
        if (action->text() == QStringLiteral("Top speed  {topSpeed}")) action->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().value<PublishField>(), PublishField::topSpeed);
}

TEST(LongWordWrap, OnlyATextHoldingAVeryLongWordWrapsAnywhere) {
    const QString longWord(longestWrappedWord + 1, QLatin1Char('w'));
    struct Case {
        QString text;
        QTextOption::WrapMode mode;
    };
    const Case cases[] = {
        {QString(), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QStringLiteral("A ride through the hills"), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QString(longestWrappedWord, QLatin1Char('w')), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QStringLiteral("words\n") + longWord.left(longestWrappedWord) + QStringLiteral(" more"),
         QTextOption::WrapAtWordBoundaryOrAnywhere},
        {longWord, QTextOption::WrapAnywhere},
        {QStringLiteral("A ride\n") + longWord + QStringLiteral(" and more"), QTextOption::WrapAnywhere},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapModeFor(c.text), c.mode) << c.text.left(40).toStdString();

    // A label's words past the first 20 characters break anywhere, never
    // inside a character the eye sees as one.
    const QString rider = QString::fromUtf8("\U0001F3CD\uFE0F");
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString zeroWidthSpace(QChar(0x200B));
    EXPECT_EQ(withBreaksInLongWords(QStringLiteral("A ride through the hills")),
              QStringLiteral("A ride through the hills"));
    EXPECT_EQ(withBreaksInLongWords(QString(22, QLatin1Char('w')) + QStringLiteral(" ok")),
              QString(20, QLatin1Char('w')) + zeroWidthSpace + QStringLiteral("w") + zeroWidthSpace +
                  QStringLiteral("w ok"));
    const QString emoji = QString(19, QLatin1Char('w')) + rider + family + rider;
    EXPECT_EQ(withBreaksInLongWords(emoji),
              QString(19, QLatin1Char('w')) + rider + zeroWidthSpace + family + zeroWidthSpace + rider);

    // A box follows what is typed or pasted into it.
    QPlainTextEdit box;
    keepWrapFitted(box);
    box.setPlainText(longWord);
    EXPECT_EQ(box.wordWrapMode(), QTextOption::WrapAnywhere);
    box.setPlainText(QStringLiteral("short words"));
    EXPECT_EQ(box.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

} // namespace
