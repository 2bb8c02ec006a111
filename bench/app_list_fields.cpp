// The hashtags field of a post's editor at its list's most: a paste of 1,000
// hashtags of 16 characters, one of 1,000 of 200 characters, and one of 1,500
// of 200 characters cut to 1,000 between entries, each committed with Return
// (the post's edit, its views refreshed, its description filled in again and
// shown, and the editor redrawn); and a key typed at the end of a full field,
// redrawn. The paste and the Return are two events with the event loop
// between them: each is timed with its redraw, the description's showing in
// the Return's, and a row prints the longer, the main thread's longest block,
// with each event's own below it. Target: under 50 ms.

#include "Core/CountCap.h"
#include "app/Core/AppModel.h"
#include "app/Publish/CommitField.h"
#include "app/Publish/CopyableText.h"
#include "app/Publish/HashtagsSection.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/TextSection.h"
#include "app/Window/VexaEditorApp.h"
#include "app/support/PostProject.h"
#include "bench/support/AppBench.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using vexa::bench::msSince;

namespace {

QStringList hashtags(std::size_t count, int length) {
    QStringList all;
    for (std::size_t i = 0; i < count; ++i)
        all << QStringLiteral("#h%1").arg(i, length - 2, 10, QLatin1Char('0'));
    return all;
}

void print(const char* what, std::vector<double> ms, double target) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-52s median %8.2f ms  p95 %8.2f ms  (target %.0f ms)\n", what, ms[ms.size() / 2],
                vexa::bench::percentile95(ms), target);
}

// A YouTube post without hashtags, its editor shown and drawn.
struct Editor {
    explicit Editor(app::test::PostProject& project)
        : post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline()) {
        post.hashtags.clear();
        std::vector<PublishPost> posts = project.model.posts().list();
        posts.push_back(post);
        project.model.posts().setList(std::move(posts));
        editor = std::make_unique<PostEditor>(PostBinding::make(project.model.posts(), post.id));
        editor->resize(900, 700);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        field()->setFocus();
        vexa::bench::wait(50);
    }
    CommitField* field() const { return editor->section<HashtagsSection>()->field(); }
    const CopyableText* description() const { return editor->section<TextSection>()->finished(); }

    PublishPost post;
    std::unique_ptr<PostEditor> editor;
};

void pasting(app::test::PostProject& project, const char* what, std::size_t count, int length) {
    const QStringList all = hashtags(count, length);
    const QString lastKept = all[qsizetype(std::min(count, mostPostEntries)) - 1];
    QApplication::clipboard()->setText(all.join(QLatin1Char(' ')));
    std::vector<double> takes, pastes, returns;
    int late = 0;
    for (int i = 0; i < 10; ++i) {
        Editor e(project);
        QElapsedTimer timer;
        timer.start();
        e.field()->paste();
        QCoreApplication::processEvents(); // the redraw
        pastes.push_back(msSince(timer));
        timer.start();
        QTest::keyClick(e.field(), Qt::Key_Return);
        QCoreApplication::processEvents(); // the redraw
        returns.push_back(msSince(timer));
        takes.push_back(std::max(pastes.back(), returns.back()));
        // A description under the length laid in behind shows within the step timed.
        late += !e.description()->boxText().contains(lastKept);
    }
    print(what, takes, 50);
    print("  the paste alone, redrawn", pastes, 50);
    print("  the Return alone, redrawn", returns, 50);
    if (late) std::printf("  the description had not followed by the end of the step %d times in 10\n", late);
}

// The floor under both events: Qt laying out the pasted line once, in a bare
// box as wide as the field, nothing of the editor around it.
void layingOutTheLine(std::size_t count, int length) {
    const QString line = hashtags(count, length).join(QLatin1Char(' '));
    std::vector<double> takes;
    for (int i = 0; i < 10; ++i) {
        QPlainTextEdit box;
        box.resize(766, 300);
        box.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        box.setPlainText(line);
        takes.push_back(msSince(timer));
    }
    print("  Qt laying out that line alone, once", takes, 50);
}

void typingInAFullField(app::test::PostProject& project) {
    Editor e(project);
    QApplication::clipboard()->setText(hashtags(mostPostEntries, 16).join(QLatin1Char(' ')));
    e.field()->paste();
    QTest::keyClick(e.field(), Qt::Key_Return);
    vexa::bench::wait(200);
    e.field()->moveCursor(QTextCursor::End);
    std::vector<double> takes;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(e.field(), i % 2 ? Qt::Key_X : Qt::Key_Space);
        QCoreApplication::processEvents(); // the redraw
        takes.push_back(msSince(timer));
    }
    print("a key typed in a post's field of 1,000 hashtags", takes, 50);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("app_list_fields: %u hardware threads\n", std::thread::hardware_concurrency());
    app::test::PostProject project;
    project.model.posts().setPlaceLookup(nullptr);
    pasting(project, "1,000 of 16 characters pasted, Return, description", mostPostEntries, 16);
    pasting(project, "1,000 of 200 characters pasted, Return, description", mostPostEntries, 200);
    layingOutTheLine(mostPostEntries, 200);
    pasting(project, "1,500 of 200 pasted, cut, Return, description", 1500, 200);
    typingInAFullField(project);
    return 0;
}
