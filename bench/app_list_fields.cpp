// The hashtags field at its list's most: a paste of 1,000 hashtags of 16
// characters, one of 1,000 of 200 characters, one of 1,500 of 200 characters
// cut to 1,000 between entries, and a key typed at the end of a full field,
// each taking the main thread under 50 ms.

#include "Core/CountCap.h"
#include "app/Publish/CommitField.h"
#include "app/Publish/HashtagsSection.h"
#include "app/Publish/PostSection.h"
#include "app/Window/VexaEditorApp.h"
#include "bench/support/AppBench.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using vexa::bench::msSince;

namespace {

QString hashtags(std::size_t count, int length) {
    QStringList all;
    for (std::size_t i = 0; i < count; ++i)
        all << QStringLiteral("#h%1").arg(i, length - 2, 10, QLatin1Char('0'));
    return all.join(QLatin1Char(' '));
}

struct Field {
    Field() {
        limitPostEntries(field, &note, QStringLiteral("hashtags"), QStringLiteral("A hashtag"),
                         hashtagEntries());
        field.resize(700, 200);
        field.show();
        field.setFocus();
    }
    CommitField field{QString(), [](const QString&) {}};
    QLabel note;
};

void print(const char* what, std::vector<double> ms, double target) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-48s median %8.2f ms  p95 %8.2f ms  (target %.0f ms)\n", what, ms[ms.size() / 2],
                vexa::bench::percentile95(ms), target);
}

void pasting(const char* what, std::size_t count, int length) {
    QApplication::clipboard()->setText(hashtags(count, length));
    std::vector<double> takes;
    for (int i = 0; i < 10; ++i) {
        Field f;
        QElapsedTimer timer;
        timer.start();
        f.field.paste();
        takes.push_back(msSince(timer));
    }
    print(what, takes, 50);
}

void typingInAFullField() {
    Field f;
    QApplication::clipboard()->setText(hashtags(mostPostEntries, 16));
    f.field.paste();
    std::vector<double> takes;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent key(QEvent::KeyPress, i % 2 ? Qt::Key_X : Qt::Key_Space, Qt::NoModifier,
                      i % 2 ? QStringLiteral("x") : QStringLiteral(" "));
        QApplication::sendEvent(&f.field, &key);
        takes.push_back(msSince(timer));
    }
    print("a key typed in a field of 1,000 hashtags", takes, 50);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("app_list_fields: %u hardware threads\n", std::thread::hardware_concurrency());
    pasting("1,000 hashtags of 16 characters pasted", mostPostEntries, 16);
    pasting("1,000 hashtags of 200 characters pasted", mostPostEntries, 200);
    pasting("1,500 hashtags of 200 characters pasted, cut", 1500, 200);
    typingInAFullField();
    return 0;
}
