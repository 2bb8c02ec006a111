/*
 * Plays a pulled stream of float samples on the system's default output and reports how much of it
 * has been played. The sink, its pull device and a report timer are created, used and deleted on
 * one worker thread. Start and stop reach that thread through blocking queued calls, so they
 * return only once the worker has finished. The timer publishes the sink's processed time with a
 * steady-clock stamp in atomics, and the played time is worked out from that pair without taking
 * the mutex.
 */
#include "app/Preview/QtAudioOutput.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace vexa::app {

namespace {
constexpr int sampleRate = 48000;
constexpr int channels = 2;

long long nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QAudioFormat floatStereo() {
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}
} // namespace

// The device the sink pulls from: asks the player's source for whole stereo frames.
class QtAudioOutput::Pull final : public QIODevice {
  public:
    // Keeps a reference to the output's atomic gain, so a change reaches the next buffer; the
    // output must outlive this device.
    Pull(Source source, const std::atomic<float>& gain) : source_(std::move(source)), gain_(gain) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 16; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Rounds down to whole 8-byte frames: a request for 4100 bytes yields 512 frames, or 4096
        // bytes.
        const size_t frames = static_cast<size_t>(maxSize) / (sizeof(float) * channels);
        if (frames == 0) return 0;
        auto* out = reinterpret_cast<float*>(data);
        const size_t count = frames * channels;
        // Capped at the request, so a larger count from the source cannot push the gain and
        // silence loops past the buffer.
        const size_t written = std::min(source_(std::span<float>(out, count)), count);
        if (const float gain = gain_; gain != 1)
            std::for_each(out, out + written, [gain](float& sample) { sample *= gain; });
        std::fill(out + written, out + count, 0.0f); // silence, not a stall
        return static_cast<qint64>(count * sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    Source source_;
    const std::atomic<float>& gain_;
};

std::unique_ptr<QtAudioOutput> QtAudioOutput::forDefaultDevice() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // A device that cannot take 48 kHz float stereo counts as no device, because the samples are
    // not converted here.
    if (device.isNull() || !device.isFormatSupported(floatStereo())) return nullptr;
    return std::unique_ptr<QtAudioOutput>(new QtAudioOutput());
}

QtAudioOutput::QtAudioOutput() {
    // Has no parent, since Qt refuses to move a child object to another thread; the thread's
    // finished signal deletes it instead.
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName(QStringLiteral("vexa-audio"));
    thread_.start(QThread::TimeCriticalPriority);
}

QtAudioOutput::~QtAudioOutput() {
    // Must come before quit: stop blocks on a call that needs the worker's event loop still
    // running.
    stop();
    thread_.quit();
    thread_.wait();
}

void QtAudioOutput::start(Source source) {
    // Called before locking, because stop takes the same non-recursive mutex.
    stop();
    std::lock_guard lock(mutex_);
    processedMicroseconds_ = 0;
    stampNanoseconds_ = nowNanoseconds();
    QMetaObject::invokeMethod(
        worker_,
        [this, source = std::move(source)]() mutable {
            sink_ = new QAudioSink(QMediaDevices::defaultAudioOutput(), floatStereo());
            // 4800 frames of 2 channels at 4 bytes each make 38400 bytes.
            sink_->setBufferSize(sampleRate / 10 * channels * static_cast<int>(sizeof(float))); // 100 ms
            device_ = new Pull(std::move(source), gain_);
            // Owned by the sink, so deleting the sink also ends the reports that read it.
            auto* tick = new QTimer(sink_);
            QObject::connect(tick, &QTimer::timeout, sink_, [this] {
                processedMicroseconds_ = sink_->processedUSecs();
                stampNanoseconds_ = nowNanoseconds();
            });
            tick->start(5);
            sink_->start(device_);
            running_ = true;
        },
        Qt::BlockingQueuedConnection);
}

void QtAudioOutput::stop() {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    QMetaObject::invokeMethod(
        worker_,
        [this] {
            // The sink goes first because it pulls from the device.
            sink_->stop();
            delete sink_;
            delete device_;
            sink_ = nullptr;
            device_ = nullptr;
            running_ = false;
        },
        Qt::BlockingQueuedConnection);
}

double QtAudioOutput::playedSeconds() const {
    if (!running_) return 0;
    // Between the device's reports the clock runs on, at most one report interval ahead.
    const double reported = static_cast<double>(processedMicroseconds_.load()) / 1e6;
    // A report of 2.000 s read 4 ms later gives 2.004 s; read 30 ms later it gives 2.010 s, so the
    // clock holds when reports stop coming.
    const double since =
        std::clamp(static_cast<double>(nowNanoseconds() - stampNanoseconds_.load()) / 1e9, 0.0, 0.01);
    return reported + since;
}

} // namespace vexa::app
