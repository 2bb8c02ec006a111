// Writes one kind of file over and over, as the editor does, until it is
// killed: the tests that kill a writer at random moments run it.
//   fault_writer project|post|copy|export FOLDER [once]
// Prints "ready MS" once the first write is complete, MS being how long it took;
// with "once" it then ends, so no write of its own is under way when it does.
#include "Document/ProjectDocument.h"
#include "Publish/PublishPost.h"
#include "app/Core/AppModel.h"
#include "app/Files/MediaCopier.h"
#include "platform/format/AtomicFile.h"
#include "platform/image/Compositing.h"
#include "platform/media/Writer.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

using namespace vexa;

namespace {

// The two versions the tests accept: the same project but for its bike's long name.
ProjectDocument projectVersion(char letter) {
    ProjectDocument document;
    EngineProfile bike;
    bike.id = UUID::random();
    bike.name = std::string(1 << 20, letter);
    document.bike = bike;
    return document;
}

void writeProjects(const std::filesystem::path& folder, const std::function<void()>& ready) {
    const std::string versions[] = {projectVersion('A').encoded(), projectVersion('B').encoded()};
    for (size_t n = 0;; ++n) {
        format::writeFileAtomically(folder / "Trip.json", versions[n % 2]);
        ready();
    }
}

void writePosts(const std::filesystem::path& folder, const std::function<void()>& ready) {
    app::AppModel model;
    model.setProjectURL(QString::fromStdString((folder / "Trip" / "Trip.json").string()));
    // The post an earlier run saved, as the editor opens it again.
    model.posts().loadPosts();
    while (!model.posts().isSettled())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    PublishPost post = model.posts().list().empty()
                           ? PublishPost("Ride", PublishPlatform::youtube, PublishPost::Source::timeline())
                           : model.posts().list().front();
    model.posts().setList({post});
    // A post is written only when it changed, and only a write clears the folder's
    // leftovers: the first version differs from the stored one.
    const size_t first = !post.notes.empty() && post.notes.front() == 'A' ? 1 : 0;
    for (size_t n = first;; ++n) {
        post.notes = std::string(1 << 19, n % 2 ? 'B' : 'A');
        model.posts().writePost(post);
        model.posts().flush();
        ready();
    }
}

void copyMedia(const std::filesystem::path& folder, const std::function<void()>& ready) {
    const auto source = folder / "card" / "GX010001.MP4";
    const auto media = folder / "Media";
    std::filesystem::create_directories(media);
    for (;;) {
        const QString copy = app::MediaCopier::copy(QString::fromStdString(source.string()),
                                                    QString::fromStdString(media.string()), {}, {});
        ready();
        std::filesystem::remove(copy.toStdString());
    }
}

void exportMovies(const std::filesystem::path& folder, const std::function<void()>& ready) {
    const media::VideoEncoding encoding{.width = 64, .height = 64, .preset = "ultrafast"};
    for (;;) {
        media::Writer writer(folder / "Ride.mp4", encoding, std::nullopt);
        for (int i = 0; i < 30; ++i)
            writer.appendVideo(image::solidImage(64, 64, image::Color{i / 60.0, 0.2, 0.8, 1}),
                               media::MediaTime::fromFrames(i, encoding.frameDuration));
        writer.finish();
        ready();
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 && !(argc == 4 && std::string_view(argv[3]) == "once")) {
        std::fprintf(stderr, "usage: fault_writer project|post|copy|export FOLDER [once]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path folder = argv[2];
    const bool once = argc == 4;
    QCoreApplication application(argc, argv);
    const auto started = std::chrono::steady_clock::now();
    bool told = false;
    auto ready = [&] {
        if (told) return;
        told = true;
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::printf("ready %lld\n", static_cast<long long>(took.count()));
        std::fflush(stdout);
        // The write is whole on disk; nothing else is left to end.
        if (once) std::_Exit(0);
    };
    try {
        if (mode == "project") writeProjects(folder, ready);
        if (mode == "post") writePosts(folder, ready);
        if (mode == "copy") copyMedia(folder, ready);
        if (mode == "export") exportMovies(folder, ready);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fault_writer: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "fault_writer: unknown mode %s\n", mode.c_str());
    return 2;
}
