// Hostile stored files opened by the editor binary: each stored kind (project,
// post, publishing library, settings, engine reading) in each hostile shape (a
// list of millions of zeros, arrays nested millions deep, an object of millions
// of keys, one string as long as the file in a field the reader knows and in
// one it does not). Each row is one run of the editor, pinned to two cores,
// beside a run on an empty project, and prints against its target: the seconds
// from launch to the last message the window showed (or to its window, when
// none) more than the empty run's to its window (at most 2 s), the peak
// resident memory above the empty run's (at most 200 MB), whether the file's
// bytes are still in the home (in place or set aside) and whether the rider was
// told.
#include "Document/ProjectDocument.h"
#include "Publish/PublishLibrary.h"
#include "app/support/EditorProcess.h"
#include "bench/support/EditorHome.h"
#include "bench/support/RowProcess.h"
#include "bench/support/SmallCameraClip.h"
#include "platform/format/AtomicFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexa;
using namespace vexa::bench;

namespace {

namespace fs = std::filesystem;

// One home for the editor, with the project "Hostile" and one ride in it.
struct Home : EditorHome {
    Home() : EditorHome("Hostile") {}
};

// A project of one short recording, whose name its engine reading takes.
fs::path writeRideProject(const Home& home) {
    const fs::path media = home.dir.filePath("media").toStdString();
    fs::create_directories(media);
    const fs::path ride = test::writeCameraClip(media, bench::smallCameraClip(10)).front();
    ProjectDocument document;
    ProjectDocument::RideEntry entry;
    entry.paths = {ride.string()};
    document.rides = {entry};
    fs::create_directories(home.projectFolder());
    document.write(home.project());
    return ride;
}

enum class Shape { zeros, nesting, manyKeys, longKnown, longUnknown };

// One stored kind: where its file goes, what the editor is asked to show, and
// the texts of its hostile shapes around their filling.
struct Kind {
    const char* name;
    std::size_t bytes;
    std::function<fs::path(const Home&)> place; // writes what else the run needs
    QStringList options;
    std::string head;      // members before the hostile one
    std::string list;      // a list the reader reads
    std::string knownOpen; // the text up to a known string field's value
    std::string knownClose;
};

// The file's text of `bytes` bytes, in `shape`.
std::string hostileText(const Kind& kind, Shape shape) {
    const std::size_t bytes = kind.bytes;
    std::string text = "{" + kind.head;
    const auto fill = [&](std::string_view step, std::size_t closing) {
        while (text.size() + step.size() + closing <= bytes)
            text += step;
    };
    switch (shape) {
    case Shape::zeros:
        text += "\"" + kind.list + "\":[0";
        fill(",0", 2);
        return text + "]}";
    case Shape::nesting: {
        text += "\"" + kind.list + "\":";
        const std::size_t depth = (bytes - text.size() - 1) / 2;
        text.append(depth, '[');
        text.append(depth, ']');
        return text + "}";
    }
    case Shape::manyKeys:
        for (std::size_t key = 0; text.size() + 24 < bytes; ++key)
            text += "\"k" + std::to_string(key) + "\":0,";
        return text + "\"end\":0}";
    case Shape::longKnown:
        text += kind.knownOpen.substr(1);
        text.append(bytes - text.size() - kind.knownClose.size(), 'x');
        return text + kind.knownClose;
    case Shape::longUnknown:
        text += "\"notes from elsewhere\":\"";
        text.append(bytes - text.size() - 2, 'x');
        return text + "\"}";
    }
    return text;
}

const char* shapeName(Shape shape) {
    switch (shape) {
    case Shape::zeros:
        return "a list of zeros";
    case Shape::nesting:
        return "arrays nested to the end";
    case Shape::manyKeys:
        return "an object of that many keys";
    case Shape::longKnown:
        return "one string in a known field";
    case Shape::longUnknown:
        return "one string in an unknown field";
    }
    return "";
}

// Whether a regular file anywhere in the home holds exactly `bytes`.
bool keptSomewhere(const Home& home, const std::string& bytes) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(home.dir.path().toStdString(), error)) {
        if (!entry.is_regular_file(error) || entry.file_size(error) != bytes.size()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(file), {}) == bytes) return true;
    }
    return false;
}

// What one run of the editor cost and did.
struct Figures {
    bool finished = false;
    bool kept = false;
    bool told = false;
    double seconds = 0; // from launch to the last message, or to the snapshot's start
    long residentMB = 0;
};

// The seconds the editor waits before its snapshot, once its window is up.
constexpr double snapshotDelay = 3;

Figures run(const Kind* kind, Shape shape) {
    Home home;
    std::string bytes;
    if (kind) {
        const fs::path file = kind->place(home);
        bytes = hostileText(*kind, shape);
        fs::create_directories(file.parent_path());
        format::writeFileAtomically(file, bytes);
    } else {
        writeRideProject(home);
    }
    QStringList arguments = {"--open", QString::fromStdString(home.project().string())};
    if (kind) arguments << kind->options;
    arguments << "--report-messages"
              << "--window-size"
              << "1280x760"
              << "--snapshot" << home.dir.filePath("snapshot.png") << "--snapshot-delay"
              << QString::number(snapshotDelay) << "--quit";
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    const auto editor = test::startEditor(home.dir, arguments);
    double lastMessage = 0;
    double windowUp = 0;
    const auto take = [&](const QByteArray& line) {
        const double now = double(clock.elapsed()) / 1000;
        if (line.startsWith("MESSAGE ")) {
            figures.told = true;
            lastMessage = now;
        }
        if (line.startsWith("snapshot: wrote")) windowUp = now - snapshotDelay;
    };
    while (editor->isRunning() && clock.elapsed() < 600000)
        if (const auto line = editor->readLine(100)) take(*line);
    while (const auto line = editor->readLine(0))
        take(*line);
    figures.finished = editor->waitForExit(0) == 0;
    figures.seconds = std::max(lastMessage, windowUp);
    figures.kept = !kind || keptSomewhere(home, bytes);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    figures.residentMB = usage.ru_maxrss / 1024;
    return figures;
}

// One row in a process of its own.
Figures measure(const Kind* kind, Shape shape) {
    return inRowProcess([kind, shape] { return run(kind, shape); });
}

} // namespace

// An argument runs only the rows whose name holds it, after the empty project they are measured against.
int main(int argc, char* argv[]) {
    const std::string only = argc > 1 ? argv[1] : "";
    std::printf("hostile stored files (%ld cores, each run pinned to 2)\n", sysconf(_SC_NPROCESSORS_ONLN));
    const auto inProject = [](fs::path (*where)(const Home&)) {
        return [where](const Home& home) {
            writeRideProject(home);
            return where(home);
        };
    };
    // A quarter of the most a project or an engine reading takes; the others at their most.
    constexpr std::size_t large = std::size_t(64) << 20;
    constexpr std::size_t most = (std::size_t(16) << 20) - 1024;
    const std::vector<Kind> kinds = {
        {"project",
         large,
         [](const Home& home) { return home.project(); },
         {},
         "",
         "timeline",
         "{\"presetID\":\"",
         "\"}"},
        {"post",
         most,
         inProject(
             [](const Home& home) { return home.projectFolder() / "Publish" / "YouTube" / "post.json"; }),
         {"--publish", "--select-post", "youtube"},
         "\"platform\":\"youtube\",",
         "hashtags",
         "{\"text\":\"",
         "\"}"},
        {"library",
         most,
         inProject(
             [](const Home& home) { return home.projects() / std::string(PublishLibraryFile::fileName); }),
         {"--publish"},
         "",
         "links",
         "{\"links\":[{\"label\":\"",
         "\"}]}"},
        {"settings",
         most,
         inProject([](const Home& home) { return home.config() / "settings.json"; }),
         {"--settings"},
         "",
         "bikes",
         "{\"projectsFolder\":\"",
         "\"}"},
        {"engine reading",
         large,
         [](const Home& home) {
             const fs::path ride = writeRideProject(home);
             return home.projectFolder() / "analysis" / (ride.stem().string() + ".engine.json");
         },
         {"--inspector", "engine"},
         "",
         "rpm",
         "{\"analyzedAt\":\"",
         "\"}"},
    };
    const Figures empty = measure(nullptr, Shape::zeros);
    std::printf("%-60s %5.1f s to its window, %ld MB resident%s\n", "an empty project", empty.seconds,
                empty.residentMB, empty.finished ? "" : " (did not finish)");
    for (const Kind& kind : kinds)
        for (const Shape shape :
             {Shape::zeros, Shape::nesting, Shape::manyKeys, Shape::longKnown, Shape::longUnknown}) {
            char name[96];
            std::snprintf(name, sizeof name, "%s of %zu MB, %s", kind.name, kind.bytes >> 20,
                          shapeName(shape));
            if (std::string_view(name).find(only) == std::string_view::npos) continue;
            const Figures figures = measure(&kind, shape);
            const double more = std::max(0.0, figures.seconds - empty.seconds);
            const long above = figures.residentMB - empty.residentMB;
            std::printf("%-60s %5.1f s more (target <= 2)%s, %4ld MB more resident (target <= 200)%s, "
                        "file %s%s, rider %s%s%s\n",
                        name, more, mark(more <= 2), above, mark(above <= 200),
                        figures.kept ? "kept" : "LOST", mark(figures.kept),
                        figures.told ? "told" : "not told", mark(figures.told),
                        figures.finished ? "" : " (did not finish)");
            std::fflush(stdout);
        }
    return 0;
}
