#pragma once

#include "app/Core/EngineJobs.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vexa::app::test {

// An evidence read and a tracking the test drives: each read waits for the
// test to send it progress, success or failure, and throws Cancelled once its
// stop token is requested (unless told to ignore it). Tracking returns a
// reading of the bike and tuning it was given.
class FakeEngineWork {
  public:
    struct Succeed {};
    struct Fail {
        std::string message;
    };
    using Step = std::variant<double, Succeed, Fail>;

    FakeEngineWork();

    EngineJobs::Work work() const;

    // Steps for the reads, taken in order by whichever read waits, or only by
    // the read that started `read`-th (from 0).
    void send(Step step, std::optional<size_t> read = std::nullopt);
    void progress(double fraction) { send(fraction); }
    void succeed(std::optional<size_t> read = std::nullopt) { send(Succeed{}, read); }
    void fail(std::string message) { send(Fail{std::move(message)}); }
    // A read that keeps waiting for its steps after a stop, like a slow decoder.
    void ignoreStops();
    // Evidence the reads give from now on covers only this RPM band.
    void coverRange(double low, double high);

    // Names of the rides whose reads started, in order.
    std::vector<std::string> reads() const;
    int running() const;
    int tracks() const;
    // Waits (handling events) until `count` reads have started.
    bool waitForReads(size_t count) const;

  private:
    struct Shared {
        mutable std::mutex lock;
        std::condition_variable_any changed;
        std::deque<std::pair<std::optional<size_t>, Step>> steps;
        std::vector<std::string> reads;
        int running = 0;
        int tracks = 0;
        bool ignoreStops = false;
        double low = 100;
        double high = 30000;
    };
    std::shared_ptr<Shared> shared_;
};

// A bike with a usable range inside the fake evidence's default band.
EngineProfile fakeBike(const std::string& name = "Test bike", double idle = 1500, double max = 12000);

} // namespace vexa::app::test
