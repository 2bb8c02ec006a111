/*
 * Runs an export as a pipeline: separate threads fetch source frames, draw them, convert them for
 * the encoder and mix the sound, while the calling thread feeds the writer. Bounded queues link
 * the stages, so a slow stage holds back the ones before it, and each producer closes its queue so
 * that its consumer can drain it and end. The first failure is kept with its stage and halts the
 * whole pipeline. It is thrown only after the threads have joined, and the movie is finished only
 * if there was neither a failure nor a cancel.
 */
#include "platform/media/ExportSession.h"

#include "platform/format/FixedNumber.h"
#include "platform/media/AudioPump.h"
#include "platform/media/Compositor.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MediaError.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa::media {
namespace {

// A queue between two stages: push waits while full, pop while empty; both
// give up once the pipeline stops.
template <typename T> class StageQueue {
  public:
    explicit StageQueue(size_t capacity) : capacity_(capacity) {}

    bool push(T value, std::stop_token stop) {
        std::unique_lock lock(mutex_);
        // The wait returns the condition's own value, so a stop ends only the waiting: a push with
        // room still succeeds afterwards, and pop still hands out queued items.
        if (!changed_.wait(lock, stop, [&] { return items_.size() < capacity_; })) return false;
        items_.push_back(std::move(value));
        changed_.notify_all();
        return true;
    }

    // The next item; none once the producer has closed the queue and it is drained, or on stop.
    std::optional<T> pop(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, stop, [&] { return !items_.empty() || closed_; })) return std::nullopt;
        // Reached with nothing queued only when the queue is closed; items left at closing are
        // handed out first.
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return value;
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    // The `_any` variant is needed for waits that take a stop token. Producers and consumers share
    // it, hence notify_all on every change.
    std::condition_variable_any changed_;
    std::deque<T> items_;
    size_t capacity_;
    bool closed_ = false;
};

// The first failure of any stage, with the stage; it stops every stage.
class Failure {
  public:
    explicit Failure(std::stop_source& stop) : stop_(stop) {}

    void record(ExportStage stage, std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            // Later errors are often consequences of the first one, so they do not replace it.
            if (!error_) {
                error_ = std::move(error);
                stage_ = stage;
            }
        }
        // Requested after the mutex is released, because request_stop runs the registered stop
        // callbacks on this thread.
        stop_.request_stop();
    }

    // Throws the recorded failure, if any.
    void rethrow() {
        std::lock_guard lock(mutex_);
        if (error_) throw ExportFailure(stage_, error_);
    }

    // Runs a stage body, recording what it throws under the stage the body
    // has reached: it starts at `stage` and may move it on.
    template <typename Body> void guard(ExportStage stage, Body&& body) {
        try {
            // `stage` is this call's own copy, passed by reference, so the catch below sees the
            // last stage the body set.
            body(stage);
        } catch (...) {
            record(stage, std::current_exception());
        }
    }

  private:
    std::stop_source& stop_;
    std::mutex mutex_;
    std::exception_ptr error_;
    ExportStage stage_ = ExportStage::reading;
};

struct Request {
    MediaTime time;
    CompositionRequest request;
};
struct Drawn {
    MediaTime time;
    EncoderPicture picture;
};
struct Converted {
    MediaTime time;
    EncoderFrame frame;
};

constexpr int64_t audioChunkFrames = 4800; // 0.1 s

// The share of the progress the frames take; the rest is the encoder's flush
// and the file being put in place, so 1 means the movie is there.
constexpr double framesShare = 0.98;

// Sample frames from zero to `t`, rounded up.
int64_t samplesUntil(MediaTime t) {
    // At 48 kHz, 1001/30000 s is 1601.6 samples: the floor is 1601, which lies before `t`, so the
    // result is 1602. A time exactly on a sample is not raised.
    const int64_t whole = t.floorDiv(MediaTime{1, Writer::audioSampleRate});
    return MediaTime{whole, Writer::audioSampleRate} < t ? whole + 1 : whole;
}

std::string secondsText(MediaTime t) {
    return format::fixed(t.seconds(), 3) + " s";
}

// The cause as a media error: itself, or a media error with its text.
MediaError asMediaError(const std::exception_ptr& cause) {
    try {
        if (cause) std::rethrow_exception(cause);
    } catch (const MediaError& error) {
        // Returned by value as a plain MediaError; ExportFailure keeps the original exception
        // beside it in its cause.
        return error;
    } catch (const std::exception& error) {
        return MediaError(error.what());
    } catch (...) {
    }
    // Reached for a null cause or something thrown that is not a std::exception, neither of which
    // has a text to carry over.
    return MediaError("");
}

// The writer is opened before any Failure exists, so its errors get their stage here.
Writer startWriting(const std::filesystem::path& destination, const VideoEncoding& video,
                    const std::optional<AudioEncoding>& audio) {
    try {
        return Writer(destination, video, audio);
    } catch (...) {
        throw ExportFailure(ExportStage::startingWriter, std::current_exception());
    }
}

} // namespace

// The base is initialised before the members, so `cause` is read for its text before it is moved
// away.
ExportFailure::ExportFailure(ExportStage stage, std::exception_ptr cause)
    : MediaError(asMediaError(cause)), stage_(stage), cause_(std::move(cause)) {}

ExportSession::ExportSession(Settings settings) : settings_(std::move(settings)) {
    if (!settings_.composition || !settings_.videoComposition)
        throw std::invalid_argument("an export needs a composition and a video composition");
    duration_ = settings_.duration.value_or(settings_.composition->duration());
    // A negative duration is treated as zero, so the counts derived from it never start from a
    // negative length.
    if (duration_ < MediaTime::zero()) duration_ = MediaTime::zero();
    const RenderSize size = settings_.videoComposition->renderSize();
    // Size and frame duration always come from the video composition, replacing whatever the
    // settings held, so the encoder expects the very size that run() demands of each drawn
    // picture.
    settings_.video.width = size.width;
    settings_.video.height = size.height;
    settings_.video.frameDuration = settings_.videoComposition->frameDuration();
}

int64_t ExportSession::frameCount() const {
    return settings_.videoComposition->frameCount(duration_);
}

void ExportSession::run(const std::filesystem::path& destination, std::stop_token stop,
                        const Progress& progress) {
    const VideoComposition& video = *settings_.videoComposition;
    // Without an audio track the writer gets no audio settings, even if the caller asked for
    // sound.
    const bool withSound = settings_.audio && !settings_.composition->tracks(MediaType::audio).empty();
    Writer writer = startWriting(destination, settings_.video, withSound ? settings_.audio : std::nullopt);

    const int64_t frames = frameCount();
    const int64_t soundFrames = withSound ? samplesUntil(duration_) : 0;

    // A stop source of its own lets a failure halt the stages without touching the caller's token.
    // That token can then still tell a cancel from a failure at the end.
    std::stop_source halt;
    std::stop_callback forward(stop, [&] { halt.request_stop(); });
    Failure failure(halt);
    // Small capacities limit how many full-size frames are in memory at once. The queues are
    // declared outside the block below so that they outlive the threads using them.
    StageQueue<Request> fetched(3);
    StageQueue<Drawn> drawn(2);
    StageQueue<Converted> converted(3);
    StageQueue<std::vector<float>> sound(8);
    {
        const std::stop_token token = halt.get_token();
        std::vector<std::jthread> stages;
        stages.emplace_back([&] {
            failure.guard(ExportStage::startingReader, [&](ExportStage& stage) {
                FrameSource source(settings_.composition);
                stage = ExportStage::reading;
                for (int64_t i = 0; i < frames; ++i) {
                    const MediaTime t = video.frameTime(i);
                    const auto instruction = video.instructionAt(t);
                    // Where the frame may stay in YUV, the decoder's planes come as they are.
                    const FrameForm form =
                        instruction && instruction->mayKeepPlanes(t) ? FrameForm::planes : FrameForm::picture;
                    auto request = source.request(t, instruction, video.renderSize(), token, form);
                    if (!fetched.push({t, std::move(request)}, token)) return;
                }
            });
            // Runs however the body ended, since guard lets no exception out. Without it the
            // drawing stage would wait for more after the last frame.
            fetched.close();
        });
        stages.emplace_back([&] {
            failure.guard(ExportStage::startingReader, [&](ExportStage& stage) {
                // Created on the thread that draws, since a compositor instance is to be driven
                // from one thread.
                const auto compositor = video.makeCompositor();
                if (!compositor)
                    throw ffmpeg::MediaError("The video composition made no compositor for " +
                                             destination.string());
                stage = ExportStage::reading;
                const RenderSize size = video.renderSize();
                while (auto next = fetched.pop(token)) {
                    EncoderPicture picture;
                    try {
                        picture = compositor->renderForEncoder(std::move(next->request));
                    } catch (const std::exception& error) {
                        // The wrapper adds the frame's time and the destination to the message;
                        // guard then records it under the current stage.
                        throw ffmpeg::MediaError("Drawing the frame at " + secondsText(next->time) +
                                                 " failed for " + destination.string() + ": " + error.what());
                    }
                    // One form of the right size is enough; a null pointer never fits.
                    const auto fits = [&](const auto& p) {
                        return p && p->width() == size.width && p->height() == size.height;
                    };
                    if (!fits(picture.picture) && !fits(picture.planes))
                        throw ffmpeg::MediaError("Drawing the frame at " + secondsText(next->time) +
                                                 " failed for " + destination.string() +
                                                 ": the compositor gave no picture of the render size");
                    if (!drawn.push({next->time, std::move(picture)}, token)) return;
                }
            });
            drawn.close();
        });
        stages.emplace_back([&] {
            failure.guard(ExportStage::writing, [&](ExportStage&) {
                while (auto next = drawn.pop(token)) {
                    EncoderFrame frame = next->picture.planes
                                             ? writer.prepare(std::move(next->picture.planes))
                                             : writer.prepare(*next->picture.picture);
                    if (!converted.push({next->time, std::move(frame)}, token)) return;
                }
            });
            converted.close();
        });
        if (withSound)
            stages.emplace_back([&] {
                failure.guard(ExportStage::startingReader, [&](ExportStage& stage) {
                    AudioPump pump(settings_.composition, settings_.audioMix);
                    stage = ExportStage::reading;
                    for (int64_t done = 0; done < soundFrames;) {
                        // The last chunk is cut to what remains: 10000 sample frames go out as
                        // 4800, 4800 and 400.
                        const int64_t count = std::min(audioChunkFrames, soundFrames - done);
                        std::vector<float> chunk(static_cast<size_t>(count) * Writer::audioChannelCount,
                                                 0.0f);
                        // Past the mix's end the chunk stays silent, so sound lasts as long as the movie.
                        pump.read(chunk, token);
                        // A stopped read may leave the chunk partly silent, and push could still
                        // accept it, so the token is checked first.
                        if (token.stop_requested() || !sound.push(std::move(chunk), token)) return;
                        done += count;
                    }
                });
                sound.close();
            });

        failure.guard(ExportStage::writing, [&](ExportStage&) {
            // Sound up to `until` sample frames goes in before the picture that ends there.
            auto feedSound = [&](int64_t until) {
                // Chunks are appended whole, so sound may run ahead of the picture. At 30 frames
                // per second a picture needs 1600 sample frames, so one chunk of 4800 covers three
                // pictures and the next two calls take nothing.
                while (writer.audioFramesAppended() < until) {
                    auto chunk = sound.pop(token);
                    if (!chunk) return;
                    writer.appendAudio(*chunk);
                }
            };
            int64_t written = 0;
            while (auto next = converted.pop(token)) {
                if (withSound) feedSound(samplesUntil(video.frameTime(written + 1)));
                writer.appendVideo(std::move(next->frame), next->time);
                ++written;
                // Called on the thread that called run(), inside guard, so an exception from the
                // callback ends the export as a writing failure. `frames` cannot be zero here,
                // because a picture has arrived.
                if (progress)
                    progress(framesShare * static_cast<double>(written) / static_cast<double>(frames));
            }
            // Appends the sound left after the last picture, up to the full duration; with no
            // pictures at all, this is where all of it goes in.
            if (withSound) feedSound(soundFrames);
        });
        halt.request_stop(); // releases stages still waiting, after a failure or a cancel
    }                        // stages joined

    // A recorded failure takes precedence over a cancel that came in as well.
    failure.rethrow();
    if (stop.stop_requested()) throw ExportCancelled();
    // Only reached with every stage ended cleanly. A stop requested from here on no longer
    // cancels, since nothing below looks at the token.
    failure.guard(ExportStage::writing, [&](ExportStage&) { writer.finish(); });
    failure.rethrow();
    if (progress) progress(1.0);
}

} // namespace vexa::media
