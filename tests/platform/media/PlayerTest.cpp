#include "platform/media/Player.h"

#include "platform/media/Compositor.h"
#include "platform/media/PlaybackQueue.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexa::media {
namespace {

using namespace std::chrono_literals;

// Shows the first required track's frame, stamped with a live value in its first
// pixel (as live colour would change it); can hold requests at a gate, draw the frame
// at `slowFrame` in `slowDrawTime`, and hold the frame at `heldFrame` until released.
struct LiveCompositor final : Compositor {
    struct Shared {
        std::atomic<uint8_t> live{0};
        std::atomic<int> renders{0};
        std::atomic<int> drawing{0};
        std::atomic<int> mostDrawing{0};
        std::chrono::milliseconds drawTime{0};
        std::optional<MediaTime> slowFrame;
        std::chrono::milliseconds slowDrawTime{0};
        std::optional<MediaTime> heldFrame;
        std::mutex mutex;
        std::condition_variable opened;
        bool gateArmed = false;
        bool gateOpen = true;
        bool holding = false;
        std::vector<std::thread::id> releasedOn;
    };
    std::shared_ptr<Shared> shared;

    explicit LiveCompositor(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
    ~LiveCompositor() override {
        std::lock_guard lock(shared->mutex);
        shared->releasedOn.push_back(std::this_thread::get_id());
    }

    std::shared_ptr<const image::Image> render(const CompositionRequest& request) override {
        {
            std::unique_lock lock(shared->mutex);
            if (shared->gateArmed) {
                shared->gateArmed = false;
                shared->gateOpen = false;
                shared->holding = true;
                shared->opened.notify_all();
                shared->opened.wait(lock, [&] { return shared->gateOpen; });
            }
            if (request.compositionTime == shared->heldFrame)
                shared->opened.wait(lock, [&] { return !shared->heldFrame; });
        }
        ++shared->renders;
        const int drawing = ++shared->drawing;
        for (int most = shared->mostDrawing; drawing > most;)
            shared->mostDrawing.compare_exchange_weak(most, drawing);
        std::this_thread::sleep_for(request.compositionTime == shared->slowFrame ? shared->slowDrawTime
                                                                                 : shared->drawTime);
        --shared->drawing;
        const auto source = request.sourceFrame(request.instruction->requiredSourceTrackIDs().front());
        auto frame =
            source ? std::make_shared<image::Image>(*source)
                   : std::make_shared<image::Image>(request.renderSize.width, request.renderSize.height);
        frame->row(0)[3] = shared->live;
        return frame;
    }
};

struct Shown {
    int index;
    MediaTime time;
    uint8_t live;
    double heard;                     // seconds of sound played when the frame came, with a sound output
    int64_t stride;                   // the player's stride when the frame came, with a player to ask
    Player::TimeControlStatus status; // the player's when the frame came, with a player to ask
};

struct RecordingSink final : FrameSink {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Shown> shown;
    const AudioOutput* sound = nullptr;
    const Player* player = nullptr;

    void present(std::shared_ptr<const image::Image> frame, MediaTime time) override {
        const double heard = sound ? sound->playedSeconds() : 0;
        const int64_t stride = player ? player->statistics().stride : 0;
        const auto status = player ? player->timeControlStatus() : Player::TimeControlStatus::paused;
        std::lock_guard lock(mutex);
        shown.push_back({test::frameIndexInImage(*frame), time, frame->row(0)[3], heard, stride, status});
        changed.notify_all();
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return shown.size();
    }
    Shown last() {
        std::lock_guard lock(mutex);
        return shown.back();
    }
    // Waits until the frame with `index` is the one on screen.
    bool waitForShown(int index) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return !shown.empty() && shown.back().index == index; });
    }
    bool waitFor(size_t count, std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return shown.size() >= count; });
    }
};

class SeekWaiter {
  public:
    std::function<void(bool)> completion() {
        return [this](bool finished) {
            std::lock_guard lock(mutex_);
            results_.push_back(finished);
            done_.notify_all();
        };
    }
    std::vector<bool> waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        done_.wait_for(lock, 5s, [&] { return results_.size() >= count; });
        return results_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<bool> results_;
};

// A movie of `frames` frames laid on one track, drawn by the live compositor at the
// movie's own frame rate.
struct Fixture {
    test::TemporaryFolder folder;
    std::shared_ptr<LiveCompositor::Shared> compositor = std::make_shared<LiveCompositor::Shared>();
    std::shared_ptr<PlayerItem> item = std::make_shared<PlayerItem>();

    Fixture(MediaTime frameDuration, int frames, bool audio = false) {
        test::TestMovie movie;
        movie.width = 160;
        movie.height = 120;
        movie.frameDuration = frameDuration;
        movie.frameCount = frames;
        movie.audio = audio;
        test::writeTestMovie(folder / "clip.mp4", movie);
        const TimeRange all{MediaTime::zero(), frameDuration * frames};
        auto composition = std::make_shared<Composition>();
        composition->addTrack(MediaType::video)
            .insertTimeRange(all, folder / "clip.mp4", 1, MediaTime::zero());
        if (audio) {
            const int32_t sound = Asset::open(folder / "clip.mp4")->firstTrack(MediaType::audio)->trackID;
            composition->addTrack(MediaType::audio)
                .insertTimeRange(all, folder / "clip.mp4", sound, MediaTime::zero());
        }
        item->composition = composition;
        std::vector<std::shared_ptr<const VideoInstruction>> instructions{
            std::make_shared<VideoInstruction>(all, std::vector<int32_t>{1})};
        item->videoComposition = std::make_shared<VideoComposition>(
            RenderSize{160, 120}, frameDuration, instructions,
            [shared = compositor] { return std::make_unique<LiveCompositor>(shared); });
    }
};

// A sound device that takes 10 ms of sound every `period` and counts what it has
// played; slower than real time, so a player that follows it takes longer.
class SlowAudioOutput final : public AudioOutput {
  public:
    explicit SlowAudioOutput(std::chrono::milliseconds period) : period_(period) {}
    ~SlowAudioOutput() override { stop(); }

    void start(Source source) override {
        stop();
        played_ = 0;
        ++starts_;
        running_ = true;
        thread_ = std::thread([this, source = std::move(source)] {
            std::vector<float> chunk(480 * 2);
            while (running_) {
                const size_t got = source(chunk);
                for (size_t i = 0; i < got; ++i)
                    energy_ = energy_ + double(chunk[i]) * chunk[i];
                played_ = played_ + 480;
                heard_ = heard_ + static_cast<int64_t>(got / 2);
                std::this_thread::sleep_for(period_);
            }
        });
    }
    void stop() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    double playedSeconds() const override { return played_ / 48000.0; }
    double energy() const { return energy_; }
    int starts() const { return starts_; }
    // Seconds of sound the player gave, over every start.
    double heardSeconds() const { return heard_ / 48000.0; }

  private:
    std::chrono::milliseconds period_;
    std::atomic<bool> running_{false};
    std::atomic<int64_t> played_{0};
    std::atomic<double> energy_{0};
    std::atomic<int> starts_{0};
    std::atomic<int64_t> heard_{0};
    std::thread thread_;
};

// Waits for a player to reach the end of its item.
struct EndWatch {
    std::mutex mutex;
    std::condition_variable ended;
    bool atEnd = false;

    explicit EndWatch(Player& player) {
        player.setEndHandler([this] {
            std::lock_guard lock(mutex);
            atEnd = true;
            ended.notify_all();
        });
    }
    bool wait(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return ended.wait_for(lock, timeout, [&] { return atEnd; });
    }
};

} // namespace

TEST(Player, SeeksLandOnTheFrameContainingTheTime) {
    for (const MediaTime frame : {MediaTime(1, 25), MediaTime(1001, 30000), MediaTime(1, 60)}) {
        SCOPED_TRACE(frame.description());
        Fixture fixture(frame, 40);
        RecordingSink sink;
        Player player(sink);
        player.replaceCurrentItem(fixture.item);
        ASSERT_TRUE(sink.waitFor(1));
        EXPECT_EQ(sink.last().index, 0);
        EXPECT_EQ(player.status(), Player::Status::readyToPlay);

        struct Case {
            MediaTime time;
            int index;
        };
        const MediaTime tick(1, 90000);
        for (const Case c : {Case{frame * 17, 17},
                             {frame * 17 + tick, 17},
                             {frame * 18 - tick, 17},
                             {frame * 39 + tick, 39},
                             {frame * 3, 3},
                             {frame * 40, 39},
                             {MediaTime(-5, 1), 0}}) {
            SeekWaiter waiter;
            const size_t before = sink.count();
            player.seek(c.time, waiter.completion());
            ASSERT_EQ(waiter.waitFor(1), std::vector<bool>{true});
            ASSERT_EQ(sink.count(), before + 1);
            EXPECT_EQ(sink.last().index, c.index) << "seeking to " << c.time.description();
        }
        EXPECT_EQ(player.currentTime(), MediaTime::zero());
    }
}

TEST(Player, AnItemOpensWhereItIsToldWithoutDrawingItsStartFirst) {
    Fixture fixture({1, 25}, 50);
    struct Case {
        MediaTime opening;
        int index;
        MediaTime held;
    };
    for (const Case c : {Case{MediaTime(30, 25), 30, MediaTime(30, 25)},
                         {MediaTime(-5, 1), 0, MediaTime::zero()},
                         {MediaTime(60, 1), 49, MediaTime(50, 25)}}) {
        SCOPED_TRACE(c.opening.description());
        RecordingSink sink;
        Player player(sink);
        player.replaceCurrentItem(fixture.item, c.opening);
        ASSERT_TRUE(sink.waitFor(1));
        EXPECT_EQ(sink.last().index, c.index);
        EXPECT_EQ(player.currentTime(), c.held);
        // The view's seek to the same time after it finds the frame decoded.
        SeekWaiter waiter;
        player.seek(c.opening, waiter.completion());
        ASSERT_EQ(waiter.waitFor(1), std::vector<bool>{true});
        EXPECT_EQ(sink.last().index, c.index);
        EXPECT_EQ(player.statistics().framesDecoded, 1);
        EXPECT_EQ(sink.count(), 2u);
    }
}

TEST(Player, ANewerSeekSupersedesAnOlderOne) {
    Fixture fixture({1, 25}, 50);
    RecordingSink sink;
    Player player(sink);
    player.replaceCurrentItem(fixture.item);
    ASSERT_TRUE(sink.waitFor(1));

    // The first seek is held inside the compositor while two more arrive.
    {
        std::lock_guard lock(fixture.compositor->mutex);
        fixture.compositor->gateArmed = true;
    }
    SeekWaiter first, second, third;
    player.seek(MediaTime(10, 25), first.completion());
    {
        std::unique_lock lock(fixture.compositor->mutex);
        ASSERT_TRUE(
            fixture.compositor->opened.wait_for(lock, 5s, [&] { return fixture.compositor->holding; }));
    }
    player.seek(MediaTime(20, 25), second.completion());
    player.seek(MediaTime(30, 25), third.completion());
    {
        std::lock_guard lock(fixture.compositor->mutex);
        fixture.compositor->gateOpen = true;
        fixture.compositor->opened.notify_all();
    }
    EXPECT_EQ(first.waitFor(1), std::vector<bool>{false});
    EXPECT_EQ(second.waitFor(1), std::vector<bool>{false});
    EXPECT_EQ(third.waitFor(1), std::vector<bool>{true});
    EXPECT_EQ(sink.last().index, 30);
    EXPECT_EQ(sink.count(), 2u); // the superseded frames never reach the screen
    EXPECT_EQ(player.currentTime(), MediaTime(30, 25));
}

TEST(Player, PausedRedrawRecomposesWithoutDecoding) {
    Fixture fixture({1, 25}, 50);
    RecordingSink sink;
    Player player(sink);
    player.replaceCurrentItem(fixture.item);
    SeekWaiter waiter;
    player.seek(MediaTime(12, 25), waiter.completion());
    ASSERT_EQ(waiter.waitFor(1), std::vector<bool>{true});
    const Player::Statistics before = player.statistics();
    const size_t shown = sink.count();

    fixture.compositor->live = 77;
    player.redrawCurrentFrame();
    ASSERT_TRUE(sink.waitFor(shown + 1));
    const Shown redrawn = sink.last();
    EXPECT_EQ(redrawn.index, 12);
    EXPECT_EQ(redrawn.live, 77);
    EXPECT_EQ(redrawn.time, MediaTime(12, 25));
    const Player::Statistics after = player.statistics();
    EXPECT_EQ(after.framesDecoded, before.framesDecoded);
    EXPECT_EQ(after.framesRendered, before.framesRendered + 1);
}

TEST(Player, FramesLeaveFittedIntoTheOutputBounds) {
    Fixture fixture({1, 25}, 10); // 160 × 120
    std::vector<std::pair<int, int>> sizes;
    struct SizeSink final : FrameSink {
        std::vector<std::pair<int, int>>& sizes;
        std::mutex mutex;
        explicit SizeSink(std::vector<std::pair<int, int>>& s) : sizes(s) {}
        void present(std::shared_ptr<const image::Image> frame, MediaTime) override {
            std::lock_guard lock(mutex);
            sizes.emplace_back(frame->width(), frame->height());
        }
    } sizing(sizes);
    Player player(sizing);
    player.replaceCurrentItem(fixture.item);
    struct Case {
        std::optional<RenderSize> bounds;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        {RenderSize{80, 200}, {80, 60}},    // narrower: fitted across
        {RenderSize{400, 90}, {120, 90}},   // lower: fitted down
        {RenderSize{320, 240}, {320, 240}}, // larger: enlarged
        {RenderSize{0, 240}, {160, 120}},   // no bounds: the render size
        {std::nullopt, {160, 120}},
    };
    for (const Case& c : cases) {
        player.setOutputBounds(c.bounds);
        SeekWaiter waiter;
        player.seek(MediaTime(3, 25), waiter.completion());
        ASSERT_EQ(waiter.waitFor(1), std::vector<bool>{true});
        std::lock_guard lock(sizing.mutex);
        EXPECT_EQ(sizes.back(), c.size);
    }
}

TEST(Player, StepsByFramesAndPlaysToTheEnd) {
    Fixture fixture({1, 25}, 20);
    RecordingSink sink;
    Player player(sink);
    player.replaceCurrentItem(fixture.item);
    ASSERT_TRUE(sink.waitFor(1));
    player.step(5);
    ASSERT_TRUE(sink.waitFor(2));
    player.step(-2);
    ASSERT_TRUE(sink.waitFor(3));
    EXPECT_EQ(sink.last().index, 3);

    EndWatch end(player);
    std::vector<double> observed;
    player.addPeriodicTimeObserver(MediaTime(1, 10), [&](MediaTime t) {
        std::lock_guard lock(end.mutex);
        observed.push_back(t.seconds());
    });
    player.play();
    ASSERT_TRUE(end.wait(5s));
    EXPECT_EQ(player.rate(), 0.0);
    EXPECT_EQ(player.timeControlStatus(), Player::TimeControlStatus::paused);
    EXPECT_EQ(player.currentTime(), MediaTime(20, 25));
    std::lock_guard lock(end.mutex);
    EXPECT_GE(observed.size(), 5u);
    EXPECT_TRUE(std::is_sorted(observed.begin(), observed.end()));
    // Frames came in order and ended on the last one (drawn again if it was dropped).
    EXPECT_TRUE(sink.waitForShown(19));
    std::lock_guard shownLock(sink.mutex);
    for (size_t i = 4; i < sink.shown.size(); ++i)
        EXPECT_GE(sink.shown[i].index, sink.shown[i - 1].index);
}

TEST(Player, ComposesAheadInParallelWithinItsBoundsAndPresentsInOrder) {
    // Each frame takes longer to draw than its own duration, so only drawing several
    // at once keeps up; late frames are dropped, never shown out of order.
    Fixture fixture({1, 60}, 90);
    fixture.compositor->drawTime = 25ms;
    RecordingSink sink;
    Player player(sink);
    EndWatch end(player);
    player.replaceCurrentItem(fixture.item);
    ASSERT_TRUE(sink.waitFor(1));
    player.play();
    ASSERT_TRUE(end.wait(10s));
    EXPECT_TRUE(sink.waitForShown(89));

    const Player::Statistics statistics = player.statistics();
    EXPECT_LE(statistics.mostComposedAhead, static_cast<int64_t>(PlaybackQueue::composedCapacity));
    EXPECT_GT(fixture.compositor->mostDrawing, 1);
    // The compose threads, and the render thread drawing the last frame if it was dropped.
    EXPECT_LE(fixture.compositor->mostDrawing, static_cast<int>(PlaybackQueue::composeThreads) + 1);
    std::lock_guard shownLock(sink.mutex);
    for (size_t i = 1; i < sink.shown.size(); ++i)
        EXPECT_GT(sink.shown[i].index, sink.shown[i - 1].index);
}

TEST(Player, PlaybackStartsOnceItsFirstFramesAreReadySoASlowStartDropsNone) {
    // The second frame after the start takes seven and a half frames' time, as when
    // new decoders and a rebuild share the cores at once; the others are quick. At
    // 30 fps, so the quick ones keep up under a thread sanitizer too.
    Fixture fixture({1, 30}, 60);
    RecordingSink sink;
    Player player(sink);
    EndWatch end(player);
    fixture.compositor->slowDrawTime = 250ms;
    fixture.compositor->slowFrame = MediaTime(12, 30);
    player.replaceCurrentItem(fixture.item, MediaTime(10, 30));
    ASSERT_TRUE(sink.waitFor(1));
    player.setPreRoll(Player::sharedStartPreRoll);
    player.play();
    ASSERT_TRUE(end.wait(10s));
    EXPECT_TRUE(sink.waitForShown(59));

    // Every frame up to the slow one (a start that did not wait drops it), and the
    // rest in order: a machine busy with other work may still drop a later frame,
    // which is not the start's doing.
    std::lock_guard lock(sink.mutex);
    std::string indices;
    for (const Shown& shown : sink.shown)
        indices += std::to_string(shown.index) + " ";
    const size_t startFrames = 3;
    ASSERT_GE(sink.shown.size(), startFrames) << indices;
    for (size_t i = 0; i < startFrames; ++i)
        EXPECT_EQ(sink.shown[i].index, static_cast<int>(10 + i)) << indices;
    for (size_t i = 1; i < sink.shown.size(); ++i)
        EXPECT_GT(sink.shown[i].index, sink.shown[i - 1].index) << indices;
    EXPECT_EQ(sink.shown.back().index, 59) << indices;
}

TEST(Player, TheFirstFrameShowsOnceDrawnWhileTheClockWaitsForThePreRoll) {
    Fixture fixture({1, 30}, 30);
    RecordingSink sink;
    Player player(sink);
    sink.player = &player;
    EndWatch end(player);
    fixture.compositor->heldFrame = MediaTime(12, 30);
    player.replaceCurrentItem(fixture.item, MediaTime(10, 30));
    ASSERT_TRUE(sink.waitFor(1));
    player.setPreRoll(3);
    player.play();

    // Frame 11 moves the picture while frame 12, which the clock waits for, is held.
    ASSERT_TRUE(sink.waitFor(2));
    EXPECT_EQ(sink.last().index, 11);
    EXPECT_EQ(sink.last().status, Player::TimeControlStatus::waitingToPlay);
    {
        std::lock_guard lock(fixture.compositor->mutex);
        fixture.compositor->heldFrame.reset();
        fixture.compositor->opened.notify_all();
    }
    ASSERT_TRUE(end.wait(10s));
    EXPECT_TRUE(sink.waitForShown(29));
    std::lock_guard lock(sink.mutex);
    for (size_t i = 2; i < sink.shown.size(); ++i)
        EXPECT_GT(sink.shown[i].index, sink.shown[i - 1].index);
}

TEST(Player, ACompositorTooSlowGetsFewerFramesEvenlySpacedWhileSoundAndClockGoOn) {
    // Three compositors at 200 ms a frame draw 15 frames a second of a 30 fps movie.
    const MediaTime frame(1, 30);
    const int frames = 180;
    const double seconds = frames * frame.seconds();
    Fixture fixture(frame, frames, true);
    fixture.compositor->drawTime = 200ms;
    RecordingSink sink;
    SlowAudioOutput output(10ms);
    sink.sound = &output;
    Player player(sink, &output);
    sink.player = &player;
    player.replaceCurrentItem(fixture.item);
    ASSERT_TRUE(sink.waitFor(1));
    EndWatch end(player);
    player.play();
    ASSERT_TRUE(end.wait(40s));
    const double heardAtEnd = output.playedSeconds();
    EXPECT_TRUE(sink.waitForShown(frames - 1)); // the end draws the last frame

    // The sound played once through, to the end, and the clock with it.
    EXPECT_EQ(output.starts(), 1);
    EXPECT_GE(output.heardSeconds(), seconds - 1.0 / 48000);
    EXPECT_GE(heardAtEnd, seconds - 1.0 / 48000);

    const Player::Statistics statistics = player.statistics();
    EXPECT_GT(statistics.stride, 1);
    EXPECT_GT(statistics.framesDropped, 0);
    std::lock_guard lock(sink.mutex);
    // Playback's frames: after the first and the one shown ahead of the clock, before the
    // last frame drawn at the end.
    std::vector<Shown> played(sink.shown.begin() + 2, sink.shown.end() - 1);
    ASSERT_GT(played.size(), 10u);
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(played[i].index);
        if (i > 0) {
            EXPECT_GT(played[i].index, played[i - 1].index);
        }
        // Never before its time, never after the next frame of its stride was due
        // (with a stride's room for the thread that hands it over).
        EXPECT_GE(played[i].heard, played[i].time.seconds());
        EXPECT_LT(played[i].heard, (played[i].time + frame * (2 * statistics.stride)).seconds());
    }
    // Once the stride settles the frames are evenly spaced. Those on their way when it
    // last changed, at most a queue's worth, were paced under the stride before; from
    // there to the end every frame comes a stride after the one before, ten at least.
    size_t changed = played.size();
    while (changed > 0 && played[changed - 1].stride == statistics.stride)
        --changed;
    size_t even = played.size();
    while (even > 1 && played[even - 1].index - played[even - 2].index == statistics.stride)
        --even;
    std::string indices;
    for (const Shown& shown : played)
        indices += std::to_string(shown.index) + " ";
    EXPECT_LE(even, changed + PlaybackQueue::composedCapacity + PlaybackQueue::fetchedCapacity) << indices;
    EXPECT_GE(played.size() - even, 10u) << indices;
}

TEST(Player, TheClockFollowsTheSoundOutput) {
    Fixture fixture({1, 25}, 25, true);
    RecordingSink sink;
    SlowAudioOutput output(20ms); // half speed
    Player player(sink, &output);
    player.replaceCurrentItem(fixture.item);
    ASSERT_TRUE(sink.waitFor(1));
    EndWatch end(player);
    const auto start = std::chrono::steady_clock::now();
    player.play();
    ASSERT_TRUE(end.wait(10s));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GT(elapsed, 1700ms); // one second of movie at the output's half speed
    EXPECT_GT(output.energy(), 1.0);
    EXPECT_TRUE(sink.waitForShown(24));
}

// Calls from several threads at once (the app's main thread, scrubbing, a rebuild)
// must neither deadlock nor lose the last seek.
// Closing a replaced item's decoders takes tens of milliseconds that the caller,
// the window's thread, must not wait for.
TEST(Player, AReplacedItemIsLetGoOffTheCallersThread) {
    Fixture first({1, 25}, 10), second({1, 25}, 10);
    RecordingSink sink;
    auto player = std::make_unique<Player>(sink, nullptr);
    player->replaceCurrentItem(first.item);
    SeekWaiter waiter;
    player->seek(MediaTime(3, 25), waiter.completion());
    ASSERT_EQ(waiter.waitFor(1), std::vector<bool>{true});
    player->replaceCurrentItem(second.item);
    player.reset();
    std::lock_guard lock(first.compositor->mutex);
    ASSERT_FALSE(first.compositor->releasedOn.empty());
    for (const std::thread::id thread : first.compositor->releasedOn)
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(Player, SurvivesConcurrentCommands) {
    Fixture fixture({1, 25}, 30, true);
    RecordingSink sink;
    SlowAudioOutput output(10ms);
    auto player = std::make_unique<Player>(sink, &output);
    player->replaceCurrentItem(fixture.item);
    player->addPeriodicTimeObserver(MediaTime(1, 20), [](MediaTime) {});
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < 40; ++i) {
                switch ((i + w) % 6) {
                case 0:
                    player->play();
                    break;
                case 1:
                    player->seek(MediaTime((i * 7) % 30, 25));
                    break;
                case 2:
                    player->pause();
                    break;
                case 3:
                    player->redrawCurrentFrame();
                    break;
                case 4:
                    player->step(w - 1);
                    break;
                case 5:
                    if (i % 12 == 5)
                        player->replaceCurrentItem(fixture.item);
                    else
                        player->setRate(2);
                    break;
                }
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    SeekWaiter waiter;
    player->pause();
    player->seek(MediaTime(21, 25), waiter.completion());
    ASSERT_EQ(waiter.waitFor(1), std::vector<bool>{true});
    EXPECT_EQ(sink.last().index, 21);
    EXPECT_EQ(player->status(), Player::Status::readyToPlay);
    player.reset(); // joins its threads with work possibly in flight
}

TEST(Player, AnUnusableItemFailsAndAMissingFileReportsIt) {
    // Declared before the player, which may call the handler until it is gone.
    std::promise<void> failedPromise;
    std::future<void> failedReported = failedPromise.get_future();
    std::atomic<bool> told{false};
    RecordingSink sink;
    Player player(sink);
    player.replaceCurrentItem(std::make_shared<PlayerItem>());
    EXPECT_EQ(player.status(), Player::Status::failed);

    Fixture fixture({1, 25}, 10);
    std::filesystem::remove(fixture.folder / "clip.mp4");
    player.setStatusHandler([&](Player::Status s) {
        if (s == Player::Status::failed && !told.exchange(true)) failedPromise.set_value();
    });
    player.replaceCurrentItem(fixture.item);
    SeekWaiter waiter;
    player.seek(MediaTime(1, 25), waiter.completion());
    EXPECT_EQ(waiter.waitFor(1), std::vector<bool>{false});
    EXPECT_EQ(player.status(), Player::Status::failed);
    EXPECT_NE(player.error().find("clip.mp4"), std::string::npos) << player.error();
    // The handler runs on the player's thread once its lock is let go, maybe after the seek's answer.
    EXPECT_EQ(failedReported.wait_for(5s), std::future_status::ready);
}

} // namespace vexa::media
