// The editor's window against a bare Qt Widgets window: time from start to a
// written snapshot and resident memory, each run with "--snapshot <png>
// --snapshot-delay 0 --quit" (targets: at most 1.5x the time and 2x the
// memory of the bare window). Then a sidebar of 200 rides and 500 photos
// answering single model changes (target: under 16 ms each).
#include "SampleMedia.h"
#include "app/Core/AppModel.h"
#include "app/Window/DarkAppearance.h"
#include "app/Window/RideList.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The bare window: shown, grabbed to a PNG, then the program quits.
int bareWindow(int argc, char* argv[], const char* png) {
    // A program of its own as far as the figures go: runProgram starts it in a child process, so
    // its time and memory include loading Qt and the dark style.
    QApplication application(argc, argv);
    vexa::app::applyDarkAppearance(application);
    QWidget window;
    window.resize(1280, 760);
    window.show();
    // A zero timer fires only once exec() turns the event loop, so the grab comes after the window
    // is shown. The captured png points into argv, which outlives the loop.
    QTimer::singleShot(0, &window, [&window, png] {
        if (window.grab().save(QString::fromLocal8Bit(png), "PNG"))
            std::printf("snapshot: wrote %s %dx%d\n", png, window.width(), window.height());
        QCoreApplication::quit();
    });
    return QApplication::exec();
}

// One child's figures: wall time from before the fork until it was reaped, and its peak resident
// memory, which Linux reports in kilobytes.
struct ProcessRun {
    double milliseconds = 0;
    long maxResidentKB = 0;
};

// Runs a program to its end with standard output discarded.
ProcessRun runProgram(const std::vector<std::string>& arguments) {
    // The fork copies unwritten stdio text, and freopen in the child would flush that copy,
    // printing it a second time.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // execv needs a null after the last argument. The pointers borrow from arguments, which
        // the child's copy of memory keeps alive until the exec.
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers copied from the parent, and
        // the non-zero status makes the parent stop the benchmark.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child; getrusage for children would give the largest of
    // all reaped so far, mixing the editor with the bare window.
    wait4(child, &status, 0, &usage);
    ProcessRun run;
    run.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.maxResidentKB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", arguments.front().c_str());
        std::exit(1);
    }
    return run;
}

// Takes the medians of time and memory separately, so the result may join two different runs. Of 7
// runs, index 3 is the middle; runs must not be empty.
ProcessRun median(std::vector<ProcessRun> runs) {
    std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.milliseconds < b.milliseconds; });
    ProcessRun middle = runs[runs.size() / 2];
    std::vector<long> memory;
    for (const ProcessRun& run : runs)
        memory.push_back(run.maxResidentKB);
    std::sort(memory.begin(), memory.end());
    middle.maxResidentKB = memory[memory.size() / 2];
    return middle;
}

void compareStartUp(const char* self) {
    vexa::test::TemporaryFolder home;
    // Set in this process so that each child inherits them through execv, and left set for the
    // sidebar part afterwards.
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    const std::string png = (home.path() / "shot.png").string();
    std::vector<ProcessRun> bare, editor;
    for (int round = 0; round < 7; ++round) {
        // The two programs take turns, so a drift in the machine's speed weighs on both. execv
        // does not search PATH, so self must be a usable path.
        bare.push_back(runProgram({self, "--bare", png}));
        editor.push_back(
            runProgram({VEXA_EDITOR_PATH, "--snapshot", png, "--snapshot-delay", "0", "--quit"}));
    }
    const ProcessRun b = median(bare), e = median(editor);
    std::printf(
        "start to written snapshot: editor %.0f ms, bare Qt window %.0f ms: %.2fx (target at most 1.5x; "
        "median of 7)\n",
        e.milliseconds, b.milliseconds, e.milliseconds / b.milliseconds);
    std::printf("resident memory: editor %.1f MB, bare Qt window %.1f MB: %.2fx (target at most 2x)\n",
                e.maxResidentKB / 1024.0, b.maxResidentKB / 1024.0,
                double(e.maxResidentKB) / b.maxResidentKB);
}

// Milliseconds from a model change until the sidebar has laid itself out and painted.
template <class Change> double timedChange(QWidget& sidebar, Change change) {
    // Work left from the previous change is done before the clock starts, so it isn't charged to
    // this one.
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    change();
    QCoreApplication::processEvents();
    // Paints at once, within the measured time, even if the change asked for no redraw.
    sidebar.repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

void sidebarUpdates(int argc, char* argv[]) {
    QApplication application(argc, argv);
    vexa::app::applyDarkAppearance(application);
    vexa::test::TemporaryFolder folder;
    const vexa::test::SampleMedia media = vexa::test::writeSampleMedia(folder.path());
    vexa::app::AppModel model;
    const vexa::app::LaunchOptions options({QStringLiteral("bench")});
    vexa::app::RideList sidebar(model, options);
    sidebar.resize(280, 760);
    sidebar.show();
    QElapsedTimer fill;
    fill.start();
    vexa::test::addSampleItems(model, media, 200, 500);
    QCoreApplication::processEvents();
    std::printf("sidebar of 200 rides and 500 photos built in %.0f ms\n", double(fill.nsecsElapsed()) / 1e6);

    struct Case {
        const char* name;
        std::function<void(int)> change;
    };
    // The cases share one model and run in this order, 30 rounds each, so later ones see what
    // earlier ones left: removing photos takes the 500 down to 470.
    const std::vector<Case> cases = {
        {"a ride is selected", [&](int i) { model.setListSelection(model.rides()[i % 200]->id()); }},
        {"a thumbnail arrives",
         [&](int i) {
             QImage picture(320, 180, QImage::Format_RGB32);
             // Steps of 37 degrees give each of the 30 rounds its own hue: 0, 37, 74, and 10 at
             // round 10.
             picture.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
             model.rides()[i % 200]->setThumbnail(picture);
         }},
        {"a ride is added", [&](int) { vexa::test::addSampleItems(model, media, 1, 0); }},
        {"a photo is removed", [&](int) { model.remove(model.photos().back()); }},
        {"telemetry reading starts or ends", [&](int i) { model.setImporting(i % 2); }},
    };
    for (const Case& c : cases) {
        std::vector<double> times;
        for (int i = 0; i < 30; ++i)
            times.push_back(timedChange(sidebar, [&] { c.change(i); }));
        std::sort(times.begin(), times.end());
        std::printf("sidebar update, %s: median %.2f ms, worst %.2f ms (target under 16 ms)\n", c.name,
                    times[times.size() / 2], times.back());
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // The final 0 keeps a platform already set in the environment; children inherit the choice, so
    // both windows are measured on the same one.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Must come before the benchmark itself, or each bare child would start the whole comparison
    // again.
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0) return bareWindow(argc, argv, argv[2]);
    std::printf("app window benchmark (%ld cores)\n", sysconf(_SC_NPROCESSORS_ONLN));
    compareStartUp(argv[0]);
    sidebarUpdates(argc, argv);
    return 0;
}
