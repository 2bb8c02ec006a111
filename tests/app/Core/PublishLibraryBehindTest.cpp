/*
 * Checks that the posts model reads and saves the publish library without holding the thread that
 * asked, and that a library saved during a read wins over the file. To make the file slow, a named
 * pipe takes its place, so whoever opens it to read sleeps until a writer comes. A test acts on
 * the model, asks whether the pipe had to give up by itself, lets it go and drains the tasks
 * before it looks at the outcome.
 */
#include "Publish/PublishLibrary.h"
#include "app/Core/AppSettings.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;
using namespace std::chrono_literals;

namespace {

// A library file that holds whoever opens it to read, as one on a share that
// stopped answering does, until it is let go: after five seconds at the
// latest, which the main thread must never have waited for.
class StalledFile {
  public:
    explicit StalledFile(std::filesystem::path file) : file_(std::move(file)) {
        // mkfifo fails on a path that exists, so the ordinary file has to go first.
        std::filesystem::remove(file_);
        EXPECT_EQ(::mkfifo(file_.c_str(), 0600), 0);
        watch_ = std::thread([this, asked = letGo_.get_future()] {
            // On a timeout the thread notes it and still frees the reader, so a main thread that
            // waits makes the test fail rather than hang.
            if (asked.wait_for(5s) == std::future_status::timeout) waitedFor_ = true;
            // Opened for writing and closed, it gives its reader the end.
            for (int tries = 0; tries < 2000; ++tries) {
                // Without a reader, a non-blocking open for writing fails at once instead of
                // sleeping. Hence the retries: 2000 of 5 ms, about ten seconds, before the thread
                // gives up.
                if (const int end = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK); end >= 0) {
                    ::close(end);
                    return;
                }
                std::this_thread::sleep_for(5ms);
            }
        });
    }
    ~StalledFile() { letGo(); }
    StalledFile(const StalledFile&) = delete;
    StalledFile& operator=(const StalledFile&) = delete;

    // Joining makes later calls, the destructor's among them, return at the check above; a second
    // set_value would throw.
    void letGo() {
        if (!watch_.joinable()) return;
        letGo_.set_value();
        watch_.join();
    }
    bool waitedFor() const { return waitedFor_; }
    // Waits, five seconds at most, until a thread of this process is held opening such a file.
    static void awaitReader() {
        for (int tries = 0; tries < 1000; ++tries) {
            for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task")) {
                // On Linux, wchan names the kernel function a thread sleeps in, and
                // wait_for_partner is where the open of a pipe waits for its other end. If no
                // thread gets there, the loop just runs out and reports nothing.
                std::ifstream wchan(thread.path() / "wchan");
                std::string waitingIn;
                if (wchan >> waitingIn && waitingIn == "wait_for_partner") return;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

  private:
    std::filesystem::path file_;
    std::promise<void> letGo_;
    std::atomic<bool> waitedFor_ = false;
    std::thread watch_;
};

struct Library : testing::Test, PostProject {
    Library() { model.settings().setProjectsFolder(root.path()); }
    std::filesystem::path file() const {
        return std::filesystem::path(root.path().toStdString()) / std::string(PublishLibraryFile::fileName);
    }
    static PublishLibrary named(const std::string& set) {
        PublishLibrary library;
        library.hashtagSets = {{set, {"#moto"}}};
        return library;
    }
};

TEST_F(Library, IsReadAndSavedWithoutTheMainThreadWaitingForTheFile) {
    const std::vector<std::pair<const char*, std::function<void(PostsModel&)>>> cases = {
        {"read", [](PostsModel& posts) { posts.loadPublishLibrary(); }},
        {"read as the project changes",
         [](PostsModel& posts) {
             // Flushing only once a thread is held in the open makes sure that the read is under
             // way by then.
             posts.loadPublishLibrary();
             StalledFile::awaitReader();
             posts.flush();
         }},
        {"saved",
         [](PostsModel& posts) {
             posts.setPublishLibrary(named("Edited"));
             posts.savePublishLibrary();
         }},
    };
    for (const auto& [what, act] : cases) {
        writeAll(QString::fromStdString(file().string()), QByteArray::fromStdString(named("Alps").encoded()));
        model.posts().loadPublishLibrary();
        drainTasks();
        ASSERT_EQ(model.posts().publishLibrary(), named("Alps")) << what;
        StalledFile stalled(file());
        act(model.posts());
        // The flag is set before the pipe is opened for writing, so an act that was held until the
        // timeout finds it set here.
        EXPECT_FALSE(stalled.waitedFor()) << what;
        stalled.letGo();
        drainTasks();
    }
    // The save went on once the file answered, over what it had become.
    EXPECT_EQ(PublishLibrary::decode(readAll(QString::fromStdString(file().string())).toStdString()),
              named("Edited"));
}

TEST_F(Library, SavedWhileTheReadIsUnderWayStaysAndTheFileReadIsKeptAside) {
    const QByteArray theirs = QByteArray::fromStdString(named("Alps").encoded());
    writeAll(QString::fromStdString(file().string()), theirs);
    model.posts().loadPublishLibrary();
    // Were the read over already, the rest would test a plain save.
    ASSERT_TRUE(model.posts().publishLibraryLoading());
    model.posts().setPublishLibrary(named("Mine"));
    model.posts().savePublishLibrary();
    drainTasks();
    EXPECT_FALSE(model.posts().publishLibraryLoading());
    EXPECT_TRUE(model.posts().publishLibraryLoaded());
    EXPECT_EQ(model.posts().publishLibrary(), named("Mine"));
    EXPECT_EQ(PublishLibrary::decode(readAll(QString::fromStdString(file().string())).toStdString()),
              named("Mine"));
    // The bytes found on disk move to a second file, so neither library is lost.
    EXPECT_EQ(readAll(root.path() + QStringLiteral("/Publish Library.json.earlier")), theirs);
    EXPECT_FALSE(model.errorMessage());
}

} // namespace
