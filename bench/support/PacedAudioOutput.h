#pragma once

#include "platform/media/AudioOutput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace vexa::bench {

// A sound device for machines without one: it plays 48 kHz stereo in real time
// from a buffer of `bufferSeconds`, which it refills from the player as a sound
// card does. When the player does not refill it in time it runs dry (an underrun)
// and plays on once sound comes again, its played time standing meanwhile.
class PacedAudioOutput final : public media::AudioOutput {
  public:
    explicit PacedAudioOutput(double bufferSeconds) : buffer_(bufferSeconds) {}
    ~PacedAudioOutput() override { stop(); }

    void start(Source source) override {
        stop();
        played_ = 0;
        running_ = true;
        thread_ = std::thread([this, source = std::move(source)] { play(source); });
    }
    void stop() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    double playedSeconds() const override { return played_; }

    // Times the buffer ran dry, and the seconds it stayed dry, over every start.
    int underruns() const { return underruns_; }
    double drySeconds() const { return dry_; }

  private:
    static constexpr int rate = 48000;

    void play(const Source& source) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        std::vector<float> chunk(480 * 2);
        int64_t queued = 0; // sample frames handed to the device
        double stood = 0;   // seconds the device waited for sound
        bool ended = false, dry = false;
        while (running_) {
            double elapsed = std::chrono::duration<double>(Clock::now() - start).count() - stood;
            const double have = static_cast<double>(queued) / rate;
            if (elapsed > have && !ended) {
                // Before its first sound the device only waits to start.
                if (queued > 0) {
                    if (!dry) ++underruns_;
                    dry = true;
                    dry_ = dry_ + (elapsed - have);
                }
                stood += elapsed - have;
                elapsed = have;
            }
            played_ = std::min(elapsed, have);
            while (running_ && !ended && static_cast<double>(queued) < (elapsed + buffer_) * rate) {
                const size_t got = source(chunk);
                queued += static_cast<int64_t>(got / 2);
                ended = got < chunk.size();
                dry = false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    double buffer_;
    std::atomic<bool> running_{false};
    std::atomic<double> played_{0};
    std::atomic<int> underruns_{0};
    std::atomic<double> dry_{0};
    std::thread thread_;
};

} // namespace vexa::bench
