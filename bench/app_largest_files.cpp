// The editor opening the largest stored files its readers take: a project of
// the most rides (also each lined up with one of the most activity files),
// photos, clips or sync marks, an engine reading of the most
// frames, posts and a publishing library of the most entries, Settings with
// the most saved bikes and looks, and every list at its most in one project
// shown in Publish with a timeline post of a chapter per clip; and importing
// the most photos. Each is one run of the editor binary, pinned
// to two cores, from start to a snapshot of the window taken a few seconds in
// (so thumbnails loaded behind the window are loaded within the run), beside a
// run on an empty project. Each row prints, against its target: the seconds
// more than the empty project's (at most 2 s), the main thread's longest block
// after the window was first painted (at most 100 ms), and the peak resident
// memory above the empty project's (at most 600 MB). The row of every list at
// its most also saves the project once open: it prints the longest block
// until the save (at most 100 ms) and from it (at most 300 ms), and the peak
// resident memory against the file's size and against the open's peak (at
// most 1.5 times).
#include "Core/CountCap.h"
#include "Core/TextCap.h"
#include "Document/ProjectDocument.h"
#include "Engine/EngineAnalysis.h"
#include "Publish/PublishLibrary.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Render/ImageLook.h"
#include "app/support/EditorProcess.h"
#include "bench/support/EditorHome.h"
#include "bench/support/RowProcess.h"
#include "bench/support/SmallCameraClip.h"
#include "platform/format/AtomicFile.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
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

// One home for the editor, with its projects folder and the project "Large" in it.
struct Home : EditorHome {
    Home() : EditorHome("Large") {}
};

// A short camera recording of one chapter in the home's media folder.
fs::path writeRide(const Home& home) {
    const fs::path media = home.dir.filePath("media").toStdString();
    fs::create_directories(media);
    return vexa::test::writeCameraClip(media, vexa::bench::smallCameraClip(60)).front();
}

ProjectDocument::RideEntry rideEntry(const fs::path& file) {
    ProjectDocument::RideEntry entry;
    entry.paths = {file.string()};
    return entry;
}

void writeProject(const Home& home, const ProjectDocument& document) {
    fs::create_directories(home.projectFolder());
    document.write(home.project());
}

// The most rides, each its own name for one recording.
void writeRides(const Home& home) {
    const fs::path first = writeRide(home);
    ProjectDocument document;
    for (size_t i = 0; i < vexa::mostRides; ++i) {
        const fs::path file = first.parent_path() / ("GX01" + std::to_string(1000 + i) + ".MP4");
        if (i == 0)
            fs::rename(first, file);
        else
            fs::create_hard_link(document.rides.front().paths.front(), file);
        document.rides.push_back(rideEntry(file));
    }
    writeProject(home, document);
}

// The most activity files, each its own name for one bike computer's FIT file
// in the home's activities folder, the rides lined up with them in turn.
void addActivities(const Home& home, ProjectDocument& document) {
    const fs::path folder = home.dir.filePath("activities").toStdString();
    fs::create_directories(folder);
    const fs::path first = folder / "activity0.fit";
    fs::copy_file(vexa::test::fixture("fit/garmin-edge-500-activity.fit"), first);
    for (size_t i = 0; i < vexa::mostActivities; ++i) {
        const fs::path file = folder / ("activity" + std::to_string(i) + ".fit");
        if (i > 0) fs::create_hard_link(first, file);
        document.activities.push_back({file.string(), std::nullopt, std::nullopt});
    }
    for (size_t i = 0; i < document.rides.size(); ++i) {
        ProjectDocument::RideEntry& ride = document.rides[i];
        ride.activity = int64_t(i % vexa::mostActivities);
        ride.alignment = ActivityAlignment();
        ride.alignment->offset = double(i);
        ride.alignment->method = ActivityAlignment::Method::manual;
    }
}

// The most rides, each lined up with one of the most activity files.
void writeRidesAndActivities(const Home& home) {
    writeRides(home);
    ProjectDocument document = ProjectDocument::read(home.project());
    addActivities(home, document);
    writeProject(home, document);
}

// One ride cut into the most clips of a second.
void writeClips(const Home& home) {
    ProjectDocument document;
    document.rides = {rideEntry(writeRide(home))};
    for (size_t i = 0; i < vexa::mostClips; ++i)
        document.timeline.push_back(
            ProjectDocument::ClipEntry::rideClip(0, double(i % 59), double(i % 59) + 1));
    writeProject(home, document);
}

EngineProfile bike(const std::string& name, size_t gears) {
    EngineProfile bike;
    bike.id = UUID::random();
    bike.name = name;
    bike.idleRPM = 1500;
    bike.maxRPM = 11000;
    EngineProfile::Gearing gearing{{}, {23, 73}, {14, 50}, 2.0, std::nullopt};
    for (size_t i = 0; i < gears; ++i)
        gearing.gears.push_back({int64_t(10 + i), 30});
    bike.gearing = gearing;
    return bike;
}

// One ride with a reading of the most frames beside it.
void writeFrames(const Home& home) {
    const fs::path file = writeRide(home);
    ProjectDocument document;
    document.rides = {rideEntry(file)};
    writeProject(home, document);
    EngineAnalysis reading;
    reading.profile = bike("KTM 300", 6);
    reading.clip = EngineAnalysis::Clip::of({file}, 60);
    reading.rate = 10;
    reading.duration = double(vexa::mostReadingFrames) / reading.rate;
    const size_t frames = vexa::mostReadingFrames;
    for (size_t i = 0; i < frames; ++i)
        reading.rpm.push_back(int64_t(3000 + i % 5000));
    reading.confidence.assign(frames, 80);
    reading.source.assign(frames, 1);
    reading.line.assign(frames, 0);
    reading.speed.assign(frames, 100);
    reading.sounds.assign(vexa::mostReadingSeconds, {90, 0, 0, "Engine"});
    const fs::path analysis = home.projectFolder() / "analysis";
    fs::create_directories(analysis);
    reading.write(analysis / (file.stem().string() + ".engine.json"));
}

std::vector<PublishLink> links() {
    std::vector<PublishLink> links;
    for (size_t i = 0; i < vexa::mostPostEntries; ++i)
        links.emplace_back("Route " + std::to_string(i), "https://example.com/" + std::to_string(i));
    return links;
}

std::vector<std::string> words(const char* stem, size_t count) {
    std::vector<std::string> words;
    for (size_t i = 0; i < count; ++i)
        words.push_back(stem + std::to_string(i));
    return words;
}

// A YouTube post of the most hashtags, tags, links and chapter titles.
void writePost(const Home& home) {
    ProjectDocument document;
    document.rides = {rideEntry(writeRide(home))};
    writeProject(home, document);
    JSON titles = JSON::object();
    for (size_t i = 0; i < vexa::mostClips; ++i)
        titles[std::to_string(i)] = "Climb " + std::to_string(i);
    const JSON post = {{"platform", "youtube"},
                       {"hashtags", words("#enduro", vexa::mostPostEntries)},
                       {"tags", words("trail", vexa::mostPostEntries)},
                       {"links", writeList(links(), writeRecord)},
                       {"chapterTitles", titles}};
    const fs::path folder = home.projectFolder() / "Publish" / "YouTube";
    fs::create_directories(folder);
    format::writeFileAtomically(folder / "post.json", encodeCompact(post));
}

// The most hashtag sets of the most a set holds, and the most links.
void writeLibrary(const Home& home) {
    writePost(home);
    PublishLibrary library;
    for (size_t i = 0; i < vexa::mostPostEntries; ++i)
        library.hashtagSets.push_back({"Set " + std::to_string(i), words("#mx", vexa::mostFew)});
    library.links = links();
    format::writeFileAtomically(home.projects() / std::string(PublishLibraryFile::fileName),
                                library.encoded());
}

// The most saved bikes, each of the most gears, offered by the Engine tab.
void writeBikes(const Home& home) {
    writeFrames(home);
    JSON bikes = JSON::array();
    for (size_t i = 0; i < vexa::mostSaved; ++i)
        bikes.push_back(bike("Bike " + std::to_string(i), vexa::mostFew).toJSON());
    const fs::path config = home.dir.filePath("config/Vexa/Vexa Editor").toStdString();
    fs::create_directories(config);
    format::writeFileAtomically(config / "settings.json", encodeCompact(JSON{{"bikes", bikes}}));
}

// The settings asking for a copy of what is imported from a memory card:
// each imported file's volume is looked at.
void writeCopyFromCards(const Home& home) {
    const fs::path config = home.dir.filePath("config/Vexa/Vexa Editor").toStdString();
    fs::create_directories(config);
    format::writeFileAtomically(config / "settings.json", encodeCompact(JSON{{"importCopy", "removable"}}));
}

// The most photos, each its own name for one of `distinct` camera JPEGs about
// `width` by `height`: 8 small ones, or 4 of a camera's 12 MP.
std::vector<fs::path> writePhotoFiles(const Home& home, size_t distinct = 8, int width = 800,
                                      int height = 600) {
    const fs::path media = home.dir.filePath("photos").toStdString();
    fs::create_directories(media);
    std::vector<fs::path> files;
    for (size_t i = 0; i < vexa::mostPhotos; ++i) {
        files.push_back(media / ("IMG_" + std::to_string(10000 + i) + ".JPG"));
        if (i < distinct)
            vexa::test::writeCameraJPEG(files.back(), width + int(i) * 16, height);
        else
            fs::create_hard_link(files[i % distinct], files.back());
    }
    return files;
}

void writePhotoProject(const Home& home, const std::vector<fs::path>& files) {
    ProjectDocument document;
    for (const fs::path& file : files) {
        ProjectDocument::PhotoEntry entry;
        entry.path = file.string();
        document.photos.push_back(entry);
    }
    writeProject(home, document);
}

void writePhotos(const Home& home) {
    writePhotoProject(home, writePhotoFiles(home));
}

void writeCameraPhotos(const Home& home) {
    writePhotoProject(home, writePhotoFiles(home, 4, 4000, 3000));
}

// The most photos, their card not connected.
void writeMissingPhotos(const Home& home) {
    std::vector<fs::path> files;
    for (size_t i = 0; i < vexa::mostPhotos; ++i)
        files.push_back(fs::path("/media/rider/CARD/DCIM") / ("IMG_" + std::to_string(10000 + i) + ".JPG"));
    writePhotoProject(home, files);
}

// The first two rides compared, lined up by the most sync marks.
ProjectDocument::CompareEntry mostMarksPair() {
    ProjectDocument::CompareEntry compare;
    compare.a = 0;
    compare.b = 1;
    compare.sync = RideAlignment::Method::manual;
    compare.marks.emplace();
    for (size_t i = 0; i < vexa::mostMarks; ++i)
        compare.marks->emplace_back(double(i) * 0.005, double(i) * 0.005 + 0.5);
    return compare;
}

// Two rides compared, lined up by the most sync marks.
void writeMarks(const Home& home) {
    const fs::path first = writeRide(home);
    const fs::path second = first.parent_path() / "GX02.MP4";
    fs::create_hard_link(first, second);
    ProjectDocument document;
    document.rides = {rideEntry(first), rideEntry(second)};
    document.compare = mostMarksPair();
    writeProject(home, document);
}

// A YouTube post of the most links, each label of the most a link's label takes.
void writeLongLinks(const Home& home) {
    ProjectDocument document;
    document.rides = {rideEntry(writeRide(home))};
    writeProject(home, document);
    std::vector<PublishLink> links;
    for (size_t i = 0; i < vexa::mostPostEntries; ++i) {
        std::string label = "Route " + std::to_string(i) + " ";
        label.resize(vexa::longestLine, 'x');
        links.emplace_back(label, "https://example.com/" + std::to_string(i));
    }
    const JSON post = {{"platform", "youtube"}, {"links", writeList(links, writeRecord)}};
    const fs::path folder = home.projectFolder() / "Publish" / "YouTube";
    fs::create_directories(folder);
    format::writeFileAtomically(folder / "post.json", encodeCompact(post));
}

// Every list at its most in one project: the rides, photos, clips (ten of
// each ride) and sync marks, and a YouTube post of the timeline's chapters
// with its own title for every other one.
void writeEveryList(const Home& home) {
    writeRides(home);
    ProjectDocument document = ProjectDocument::read(home.project());
    for (const fs::path& file : writePhotoFiles(home)) {
        ProjectDocument::PhotoEntry entry;
        entry.path = file.string();
        document.photos.push_back(entry);
    }
    for (size_t i = 0; i < vexa::mostClips; ++i) {
        const double start = double(i / vexa::mostRides % 59);
        document.timeline.push_back(
            ProjectDocument::ClipEntry::rideClip(int64_t(i % vexa::mostRides), start, start + 1));
    }
    document.compare = mostMarksPair();
    writeProject(home, document);
    JSON titles = JSON::object();
    for (size_t i = 0; i < vexa::mostClips; i += 2)
        titles[std::to_string(i + 1)] = "Climb " + std::to_string(i);
    const fs::path folder = home.projectFolder() / "Publish" / "YouTube";
    fs::create_directories(folder);
    format::writeFileAtomically(folder / "post.json",
                                encodeCompact(JSON{{"platform", "youtube"}, {"chapterTitles", titles}}));
}

// The most saved bikes and looks, shown in Settings.
void writeSaved(const Home& home) {
    writeProject(home, ProjectDocument());
    JSON bikes = JSON::array();
    JSON looks = JSON::array();
    for (size_t i = 0; i < vexa::mostSaved; ++i) {
        bikes.push_back(bike("Bike " + std::to_string(i), 6).toJSON());
        ImageLook look;
        look.id = UUID::random().text();
        look.name = "Look " + std::to_string(i);
        look.adjustments.exposure = double(i % 20) / 10 - 1;
        looks.push_back(look.toJSON());
    }
    const fs::path config = home.dir.filePath("config/Vexa/Vexa Editor").toStdString();
    fs::create_directories(config);
    format::writeFileAtomically(config / "settings.json",
                                encodeCompact(JSON{{"bikes", bikes}, {"savedLooks", looks}}));
}

FramingSet mostFramings() {
    FramingSet framings;
    for (size_t i = 0; i < vexa::mostFew; ++i)
        framings.setFraming(1 + double(i) / 100, 1, {0.1, -0.1, 1.5});
    return framings;
}

ImageAdjustments everyAdjustment() {
    ImageAdjustments adjust;
    for (const auto key : ImageAdjustments::allKeys)
        adjust.set(key, ImageAdjustments::range(key).upper / 2);
    return adjust;
}

// Every list at its most in one project: the most rides, photos and activity
// files, the rides and photos under the longest names, each photo and each clip
// of the most framings and every adjustment, the most clips and the most sync marks.
void writeEveryMost(const Home& home) {
    const fs::path first = writeRide(home);
    const fs::path media = first.parent_path();
    ProjectDocument document;
    const FramingSet framings = mostFramings();
    const ImageAdjustments adjust = everyAdjustment();
    for (size_t i = 0; i < vexa::mostRides; ++i) {
        std::string stem = "GX01" + std::to_string(1000 + i) + " ";
        stem.resize(vexa::longestFileStem, 'r');
        const fs::path file = media / (stem + ".MP4");
        fs::create_hard_link(first, file);
        ProjectDocument::RideEntry entry = rideEntry(file);
        entry.framings = framings;
        entry.adjust = adjust;
        document.rides.push_back(std::move(entry));
    }
    const std::vector<fs::path> photos = writePhotoFiles(home);
    for (size_t i = 0; i < photos.size(); ++i) {
        std::string stem = photos[i].stem().string() + " ";
        stem.resize(vexa::longestFileStem, 'p');
        const fs::path file = photos[i].parent_path() / (stem + ".JPG");
        fs::rename(photos[i], file);
        ProjectDocument::PhotoEntry entry;
        entry.path = file.string();
        entry.framings = framings;
        entry.adjust = adjust;
        document.photos.push_back(std::move(entry));
    }
    for (size_t i = 0; i < vexa::mostClips; ++i)
        document.timeline.push_back(
            i % 2 == 0
                ? ProjectDocument::ClipEntry::rideClip(int64_t(i % vexa::mostRides), double(i % 59),
                                                       double(i % 59) + 1, framings)
                : ProjectDocument::ClipEntry::photoClip(int64_t(i % vexa::mostPhotos), 3, framings, true));
    addActivities(home, document);
    document.compare = mostMarksPair();
    document.look = adjust;
    writeProject(home, document);
}

struct Case {
    const char* name;
    std::function<void(const Home&)> write;
    QStringList options;
    // Imports the home's photos into a new project instead of opening "Large".
    bool importsPhotos = false;
    // Saves the project once it has opened, its longest block told apart.
    bool saves = false;
};

// The home's photos as --import takes them, in name order.
QStringList importArguments(const Home& home) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(home.dir.filePath("photos").toStdString()))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    QStringList arguments = {"--import"};
    for (const std::string& file : files)
        arguments << QString::fromStdString(file);
    return arguments;
}

// What one run of the editor cost.
struct Figures {
    bool finished = false;
    double seconds = 0;
    long blockMs = -1; // no report
    long residentMB = 0;
    long openBlockMs = -1;    // until the save, in a row that saves
    long openResidentMB = -1; // the peak until the save, in a row that saves
    long firstPaintMs = -1;   // from launch, which an import's own work before it delays
    double fileMB = 0;
};

long reportedBlock(const QStringList& lines,
                   const QString& prefix = QStringLiteral("MAIN THREAD longest block=")) {
    for (const QString& line : lines)
        if (line.startsWith(prefix)) return line.mid(prefix.size()).section(' ', 0, 0).toLong();
    return -1;
}

Figures run(const Case& row) {
    Home home;
    row.write(home);
    const QString snapshot = home.dir.filePath("snapshot.png");
    QStringList arguments = row.importsPhotos
                                ? importArguments(home)
                                : QStringList{"--open", QString::fromStdString(home.project().string())};
    if (row.saves) arguments << "--save";
    arguments << row.options << "--report-main-thread"
              << "--window-size"
              << "1280x760"
              << "--snapshot" << snapshot << "--snapshot-delay"
              << "4"
              << "--quit";
    QElapsedTimer timer;
    timer.start();
    const auto editor = vexa::test::runEditor(home.dir, arguments, 600000);
    Figures figures;
    figures.seconds = double(timer.elapsed()) / 1000;
    figures.finished = editor.finished && editor.exitCode == 0;
    figures.blockMs = reportedBlock(editor.lines);
    for (const QString& line : editor.lines)
        if (const qsizetype at = line.indexOf(QStringLiteral("to first paint=")); at >= 0)
            figures.firstPaintMs = line.mid(at + 15).section(' ', 0, 0).toLong();
    figures.openBlockMs =
        reportedBlock(editor.lines, QStringLiteral("MAIN THREAD before saving longest block="));
    for (const QString& line : editor.lines)
        if (line.startsWith(QStringLiteral("MAIN THREAD before saving")))
            if (const qsizetype at = line.indexOf(QStringLiteral("peak resident=")); at >= 0)
                figures.openResidentMB = line.mid(at + 14).section(' ', 0, 0).toLong();
    std::error_code error;
    figures.fileMB = double(fs::file_size(home.project(), error)) / (1024 * 1024);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    figures.residentMB = usage.ru_maxrss / 1024;
    return figures;
}

// One row in a process of its own.
Figures measure(const Case& row) {
    return inRowProcess([row] { return run(row); });
}

} // namespace

// An argument runs only the rows whose name holds it, after the empty project they are measured against.
int main(int argc, char* argv[]) {
    const std::string only = argc > 1 ? argv[1] : "";
    std::printf("largest stored files (%ld cores, each run pinned to 2)\n", sysconf(_SC_NPROCESSORS_ONLN));
    const std::vector<Case> cases = {
        {"an empty project", [](const Home& home) { writeProject(home, ProjectDocument()); }, {}},
        {"200 rides", writeRides, {}},
        {"200 rides and 1,000 activities", writeRidesAndActivities, {}},
        {"10,000 photos (8 small JPEGs linked)", writePhotos, {}},
        {"10,000 photos imported (8 small JPEGs linked)",
         [](const Home& home) { writePhotoFiles(home); },
         {},
         true},
        {"10,000 photos imported, cards' files copied",
         [](const Home& home) {
             writeCopyFromCards(home);
             writePhotoFiles(home);
         },
         {},
         true},
        {"10,000 photos of 12 MP (4 JPEGs linked)", writeCameraPhotos, {}},
        {"10,000 photos, their files missing", writeMissingPhotos, {}},
        {"2,000 clips", writeClips, {"--timeline"}},
        {"10,000 sync marks", writeMarks, {"--compare"}},
        {"1,000,000 engine frames", writeFrames, {"--inspector", "engine"}},
        {"a post of 1,000 hashtags, tags and links", writePost, {"--publish", "--select-post", "youtube"}},
        {"a post of 1,000 links of the longest labels",
         writeLongLinks,
         {"--publish", "--select-post", "youtube"}},
        {"1,000 hashtag sets and links", writeLibrary, {"--publish", "--select-post", "youtube"}},
        {"1,000 bikes of 100 gears", writeBikes, {"--inspector", "engine"}},
        {"1,000 bikes and looks in Settings", writeSaved, {"--settings"}},
        {"every list at its most, opened and saved", writeEveryMost, {}, false, true},
        {"every list at its most, a post of 2,000 chapters",
         writeEveryList,
         {"--publish", "--select-post", "youtube"}},
    };
    std::optional<Figures> empty;
    for (const Case& row : cases) {
        if (empty && std::string_view(row.name).find(only) == std::string_view::npos) continue;
        const Figures figures = measure(row);
        if (!empty) empty = figures;
        // A row quicker than the empty project is none slower: no "-0.0".
        const double more = std::max(0.0, figures.seconds - empty->seconds);
        const long above = figures.residentMB - empty->residentMB;
        // The saved project is larger than the lists' targets were set for:
        // its blocks count, and its memory against the file's size.
        if (row.saves) {
            // The save's peak is the whole run's: the open's peak was told before it began.
            const double saveToOpen = figures.openResidentMB > 0
                                          ? double(figures.residentMB) / double(figures.openResidentMB)
                                          : 0.0;
            std::printf(
                "%-46s %5.1f s more, open: longest block %ld ms (target <= 100)%s; save: longest block "
                "%ld ms (target <= 300)%s; %ld MB resident for a file of %.0f MB (%.1f times), %ld MB at the "
                "open's peak (save's peak %.2f times the open's, target <= 1.5)%s%s\n",
                row.name, more, figures.openBlockMs,
                mark(figures.openBlockMs >= 0 && figures.openBlockMs <= 100), figures.blockMs,
                mark(figures.blockMs >= 0 && figures.blockMs <= 300), figures.residentMB, figures.fileMB,
                figures.fileMB > 0 ? double(figures.residentMB) / figures.fileMB : 0.0,
                figures.openResidentMB, saveToOpen, mark(saveToOpen > 0 && saveToOpen <= 1.5),
                figures.finished ? "" : " (did not finish)");
        } else if (row.importsPhotos)
            // The import starts before the window shows: what it does first delays the window.
            std::printf("%-46s %5.1f s more (target <= 2)%s, window shown %ld ms after the empty project's "
                        "(target <= 100)%s, longest block %ld ms (target <= 100)%s, %ld MB more resident "
                        "(target <= 600)%s%s\n",
                        row.name, more, mark(more <= 2), figures.firstPaintMs - empty->firstPaintMs,
                        mark(figures.firstPaintMs - empty->firstPaintMs <= 100), figures.blockMs,
                        mark(figures.blockMs >= 0 && figures.blockMs <= 100), above, mark(above <= 600),
                        figures.finished ? "" : " (did not finish)");
        else
            std::printf("%-46s %5.1f s more (target <= 2)%s, longest block %ld ms (target <= 100)%s, "
                        "%ld MB more resident (target <= 600)%s%s\n",
                        row.name, more, mark(more <= 2), figures.blockMs,
                        mark(figures.blockMs >= 0 && figures.blockMs <= 100), above, mark(above <= 600),
                        figures.finished ? "" : " (did not finish)");
        std::fflush(stdout);
    }
    return 0;
}
