// Project files: copying camera chapters into a project beside `cp` doing the
// same (target: at least 90 % of cp's speed; cp then a sync of its copies is
// printed too, as ours are on the disk when they end), how soon a stop takes effect
// (target within 0.2 s), and saving a 20-ride project (target under 50 ms).
// VEXA_BENCH_COPY_MB sets the size copied (2048 by default).
#include "app/Core/AppModel.h"
#include "app/Files/MediaCopier.h"
#include "app/Files/ProjectFiles.h"
#include "app/Window/VexaEditorApp.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

using namespace vexa;
using namespace vexa::app;

namespace {

constexpr int64_t chapterLimit = 512ll << 20;

int64_t copyMegabytes() {
    const char* value = std::getenv("VEXA_BENCH_COPY_MB");
    const long long megabytes = value ? std::atoll(value) : 2048;
    return std::max<long long>(megabytes, 16);
}

// Camera-sized chapters of incompressible bytes, 512 MB at most each.
std::vector<QString> writeChapters(const std::filesystem::path& folder, int64_t total) {
    std::filesystem::create_directories(folder);
    std::vector<char> block(size_t(8) << 20);
    std::mt19937_64 random(42);
    std::vector<QString> files;
    for (int chapter = 1; total > 0; ++chapter) {
        char name[32];
        std::snprintf(name, sizeof name, "GX%02d0001.MP4", chapter);
        const auto file = folder / name;
        std::ofstream out(file, std::ios::binary);
        const int64_t size = std::min(total, chapterLimit);
        for (int64_t written = 0; written < size; written += int64_t(block.size())) {
            for (size_t i = 0; i < block.size(); i += 8)
                *reinterpret_cast<uint64_t*>(block.data() + i) = random();
            out.write(block.data(),
                      std::streamsize(std::min<int64_t>(int64_t(block.size()), size - written)));
        }
        files.push_back(QString::fromStdString(file.string()));
        total -= size;
    }
    return files;
}

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

void copyAgainstCp(const vexa::test::TemporaryFolder& folder) {
    const int64_t bytes = copyMegabytes() << 20;
    const auto chapters = writeChapters(folder / "card", bytes);
    ::sync();

    // Each way twice, alternating, each into a fresh folder: the better run
    // of each counts, so the page cache and writeback favour neither.
    const auto ourCopy = [&](int64_t& reports) {
        const QString ours = QString::fromStdString((folder / "ours").string());
        std::filesystem::create_directories(ours.toStdString());
        QElapsedTimer timer;
        timer.start();
        for (const QString& chapter : chapters)
            MediaCopier::copy(chapter, ours, [&](int64_t) { ++reports; });
        const double elapsed = seconds(timer);
        std::filesystem::remove_all(folder / "ours");
        ::sync();
        return elapsed;
    };
    // cp's time ends before the disk has its bytes, ours after (each copy is
    // synced before it takes its name): cp followed by a sync of its copies
    // is timed too.
    struct CpTimes {
        double copied = 1e9, synced = 1e9;
    };
    const auto cpCopy = [&] {
        const auto theirs = folder / "cp";
        std::filesystem::create_directories(theirs);
        std::string command = "cp", copies = "sync";
        for (const QString& chapter : chapters) {
            command += " '" + chapter.toStdString() + "'";
            copies +=
                " '" + (theirs / std::filesystem::path(chapter.toStdString()).filename()).string() + "'";
        }
        command += " '" + theirs.string() + "/'";
        QElapsedTimer timer;
        timer.start();
        if (std::system(command.c_str()) != 0) std::printf("cp failed\n");
        CpTimes times;
        times.copied = seconds(timer);
        if (std::system(copies.c_str()) != 0) std::printf("sync failed\n");
        times.synced = seconds(timer);
        std::filesystem::remove_all(theirs);
        ::sync();
        return times;
    };
    int64_t reports = 0;
    double ourSeconds = 1e9;
    CpTimes cp;
    for (int round = 0; round < 2; ++round) {
        const CpTimes times = cpCopy();
        cp.copied = std::min(cp.copied, times.copied);
        cp.synced = std::min(cp.synced, times.synced);
        reports = 0;
        ourSeconds = std::min(ourSeconds, ourCopy(reports));
    }
    const double megabytes = double(bytes) / double(1 << 20);
    std::printf(
        "copy %.0f MB in %zu chapters, best of two: MediaCopier %.2f s (%.0f MB/s, %lld progress calls), "
        "cp %.2f s (%.0f MB/s): %.0f %% of cp's speed (target >= 90 %%)\n",
        megabytes, chapters.size(), ourSeconds, megabytes / ourSeconds, static_cast<long long>(reports),
        cp.copied, megabytes / cp.copied, 100.0 * cp.copied / ourSeconds);
    std::printf(
        "cp with its copies synced as ours are: %.2f s (%.0f MB/s): MediaCopier at %.0f %% of its speed\n",
        cp.synced, megabytes / cp.synced, 100.0 * cp.synced / ourSeconds);

    // A stop asked for while a chapter is being copied.
    std::filesystem::create_directories(folder / "stopped");
    std::stop_source stop;
    QElapsedTimer sinceStop;
    std::thread copier([&] {
        try {
            MediaCopier::copy(chapters.front(), QString::fromStdString((folder / "stopped").string()), {},
                              stop.get_token());
        } catch (const FileError&) {
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sinceStop.start();
    stop.request_stop();
    copier.join();
    std::printf("stop during a chunked copy took effect in %.1f ms (target within 200 ms)\n",
                double(sinceStop.nsecsElapsed()) / 1e6);
    std::filesystem::remove_all(folder / "card");
}

// A project of 20 three-chapter rides, their timeline clips and 200 photos.
// The files are absent, so the open keeps every entry as it was and the save
// writes them all back: the document is as large as the real one.
void saveTwentyRides(const vexa::test::TemporaryFolder& folder) {
    ProjectDocument document;
    for (int ride = 0; ride < 20; ++ride) {
        ProjectDocument::RideEntry entry;
        for (int chapter = 1; chapter <= 3; ++chapter) {
            char name[32];
            std::snprintf(name, sizeof name, "GX%02d%04d.MP4", chapter, ride + 1);
            entry.paths.push_back((folder / "card" / name).string());
        }
        entry.clipStart = 60.0 * ride;
        entry.clipEnd = 60.0 * ride + 90;
        document.rides.push_back(entry);
        document.timeline.push_back(
            ProjectDocument::ClipEntry::rideClip(ride, 60.0 * ride, 60.0 * ride + 90));
    }
    for (int photo = 0; photo < 200; ++photo)
        document.photos.push_back({(folder / ("photo" + std::to_string(photo) + ".jpg")).string(),
                                   std::nullopt, 4.0, true, std::nullopt, std::nullopt});
    AppModel model;
    bool opened = false;
    model.open(document, std::nullopt, [&] { opened = true; });
    if (!QTest::qWaitFor([&] { return opened; }, 60000)) std::printf("the project did not open\n");
    ProjectFiles& files = ProjectFiles::of(model);
    const QString target = QString::fromStdString((folder / "Twenty" / "Twenty.json").string());
    files.saveProject(target);
    constexpr int runs = 20;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        files.saveProject(target);
    std::printf("saving a 20-ride project (%lld bytes): %.2f ms a save (target under 50 ms)\n",
                static_cast<long long>(QFileInfo(target).size()), double(timer.nsecsElapsed()) / 1e6 / runs);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vexa::test::TemporaryFolder folder;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder / "config").string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder / "data").string()));
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    std::printf("project files benchmark on %u threads\n", std::thread::hardware_concurrency());
    copyAgainstCp(folder);
    saveTwentyRides(folder);
    return 0;
}
