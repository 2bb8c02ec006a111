#pragma once

#include "platform/media/AudioOutput.h"

#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

class QAudioSink;

namespace vexa::app {

// The player's sound through Qt Multimedia: a QAudioSink pulling 48 kHz stereo float
// from the player on a thread of its own. Its played time, smoothed between the
// device's reports, is the player's clock.
class QtAudioOutput final : public media::AudioOutput {
  public:
    // None when the system has no output device (offscreen, CI): the player then runs
    // silent on the steady clock.
    static std::unique_ptr<QtAudioOutput> forDefaultDevice();
    ~QtAudioOutput() override;

    void start(Source source) override;
    void stop() override;
    double playedSeconds() const override;
    // Scales every sample from the next buffer on: 1 plays as decoded, 0 is silence.
    void setGain(float gain) { gain_ = gain; }

  private:
    class Pull;
    QtAudioOutput();

    QThread thread_;
    QObject* worker_ = nullptr; // lives on thread_
    std::mutex mutex_;
    QAudioSink* sink_ = nullptr; // created and used on thread_
    Pull* device_ = nullptr;
    std::atomic<long long> processedMicroseconds_ = 0;
    std::atomic<long long> stampNanoseconds_ = 0;
    std::atomic<bool> running_ = false;
    std::atomic<float> gain_ = 1;
};

} // namespace vexa::app
