// The editor opening the largest stored files its readers take (target: each
// shown within 10 s): a project of the most rides, a timeline of the most clips,
// an engine reading of the most frames in the Engine tab, a post of the most
// hashtags, tags, links and chapter titles, the most hashtag sets and links in
// the publishing library, and the most saved bikes of the most gears. Each is
// one run of the editor binary from start to a snapshot of the window, with
// "--snapshot-delay 0 --quit", timed beside a run on an empty project.
#include "Core/CountCap.h"
#include "Document/ProjectDocument.h"
#include "Engine/EngineAnalysis.h"
#include "Publish/PublishLibrary.h"
#include "app/support/EditorProcess.h"
#include "bench/support/SmallCameraClip.h"
#include "platform/format/AtomicFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using namespace vexa;

namespace {

namespace fs = std::filesystem;

// One home for the editor, with its projects folder and the project "Large" in it.
struct Home {
    QTemporaryDir dir;
    fs::path projects() const { return fs::path(dir.filePath("Videos").toStdString()) / "Vexa Editor"; }
    fs::path projectFolder() const { return projects() / "Large"; }
    fs::path project() const { return projectFolder() / "Large.json"; }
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

struct Case {
    const char* name;
    std::function<void(const Home&)> write;
    QStringList options;
};

} // namespace

int main() {
    std::printf("largest stored files (%ld cores)\n", sysconf(_SC_NPROCESSORS_ONLN));
    const std::vector<Case> cases = {
        {"an empty project", [](const Home& home) { writeProject(home, ProjectDocument()); }, {}},
        {"200 rides", writeRides, {}},
        {"2,000 clips", writeClips, {"--timeline"}},
        {"1,000,000 engine frames", writeFrames, {"--inspector", "engine"}},
        {"a post of 1,000 hashtags, tags and links", writePost, {"--publish", "--select-post", "youtube"}},
        {"1,000 hashtag sets and links", writeLibrary, {"--publish", "--select-post", "youtube"}},
        {"1,000 bikes of 100 gears", writeBikes, {"--inspector", "engine"}},
    };
    for (const Case& row : cases) {
        Home home;
        row.write(home);
        const QString snapshot = home.dir.filePath("snapshot.png");
        QStringList arguments = {"--open", QString::fromStdString(home.project().string())};
        arguments << row.options << "--snapshot" << snapshot << "--snapshot-delay"
                  << "0"
                  << "--quit";
        QElapsedTimer timer;
        timer.start();
        const auto run = vexa::test::runEditor(home.dir, arguments, 600000);
        const double seconds = double(timer.elapsed()) / 1000;
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        std::printf("%-42s %6.1f s to a snapshot (target under 10 s)%s; largest resident so far %ld MB\n",
                    row.name, seconds, run.finished && run.exitCode == 0 ? "" : " (did not finish)",
                    usage.ru_maxrss / 1024);
    }
    return 0;
}
