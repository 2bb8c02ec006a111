/*
 * Bridges a threaded media::Player to signals on the main thread. New frames are kept in Sink
 * under a mutex, while times, play state and finished seeks are posted through replies_. Calls
 * from the workspace go straight to player_, except redraws, which pass the throttle. Play, pause
 * and rate calls are counted, so a resume prepared for a swapped item can tell whether another
 * choice came in between. The sink and the sound output are made before the player that uses them
 * and outlive it.
 */
#include "app/Preview/PreviewPlayer.h"

#include "app/Preview/QtAudioOutput.h"
#include "app/Preview/RedrawThrottle.h"
#include "app/Preview/Transport.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace vexa::app {

// Holds the newest frame from the player's clock thread and wakes the main thread
// once per batch of frames.
class PreviewPlayer::Sink final : public media::FrameSink {
  public:
    explicit Sink(PreviewPlayer& owner) : owner_(owner) {}

    void present(std::shared_ptr<const image::Image> frame, media::MediaTime) override {
        {
            std::lock_guard lock(mutex_);
            frame_ = std::move(frame);
        }
        // exchange() returns the old value, so only the first frame after taken() posts a wake-up;
        // later ones just replace frame_. Five frames arriving before the main thread gets there
        // give one frameChanged(), and frame() then returns the fifth.
        if (!posted_.exchange(true))
            owner_.replies_.post([owner = &owner_] { owner->presentOnMainThread(); });
    }

    std::shared_ptr<const image::Image> frame() const {
        std::lock_guard lock(mutex_);
        return frame_;
    }
    void taken() { posted_ = false; }

  private:
    PreviewPlayer& owner_;
    mutable std::mutex mutex_;
    std::shared_ptr<const image::Image> frame_;
    std::atomic<bool> posted_ = false;
};

PreviewPlayer::PreviewPlayer(QObject* parent) : PreviewPlayer(Options{}, parent) {}

PreviewPlayer::PreviewPlayer(Options options, QObject* parent)
    : QObject(parent), replies_(this), sink_(std::make_unique<Sink>(*this)) {
    if (options.sound) audio_ = QtAudioOutput::forDefaultDevice();
    // The lambda reads player_ when it runs, not here, so the throttle can be made before the
    // player.
    throttle_ = new RedrawThrottle([this] { player_->redrawCurrentFrame(); }, this);
    player_ = std::make_unique<media::Player>(*sink_, audio_.get());
    player_->setPreRoll(options.preRoll);

    // Reports come on the player's threads; those still queued when the player is
    // destroyed are dropped.
    auto onMain = [this](std::function<void()> body) { replies_.post(std::move(body)); };
    // At 600 ticks a second the default 0.1 s is 60 ticks, the same interval used when the
    // conversion yields nothing.
    const auto interval =
        media::MediaTime::fromSeconds(options.timeInterval, 600).value_or(media::MediaTime{60, 600});
    player_->addPeriodicTimeObserver(interval, [this, onMain](media::MediaTime time) {
        onMain([this, seconds = time.seconds()] {
            time_ = std::isfinite(seconds) ? seconds : 0;
            emit timeChanged(time_);
        });
    });
    // Reports from the clock thread and from a pause on this thread may arrive in
    // either order, so each one reads the state as it is when it lands.
    player_->setTimeControlStatusHandler([this, onMain](media::Player::TimeControlStatus) {
        onMain([this] {
            const bool playing = player_->timeControlStatus() != media::Player::TimeControlStatus::paused;
            if (playing == playing_) return;
            playing_ = playing;
            emit playingChanged(playing_);
        });
    });
}

PreviewPlayer::~PreviewPlayer() {
    // The player's threads end here, before the sink and the sound output they use.
    player_.reset();
    audio_.reset();
}

std::shared_ptr<const image::Image> PreviewPlayer::frame() const {
    return sink_->frame();
}

void PreviewPlayer::presentOnMainThread() {
    // The flag falls before the signal goes out, so a frame arriving while the slots run posts
    // again. Cleared afterwards, such a frame could be stored with no wake-up and stay unseen
    // until the next one.
    sink_->taken();
    emit frameChanged();
}

void PreviewPlayer::replaceItem(std::shared_ptr<const media::PlayerItem> item, double openingSeconds) {
    player_->replaceCurrentItem(std::move(item), Transport::exactSeekTime(openingSeconds));
}

std::function<void()> PreviewPlayer::replaceItemKeepingRate(std::shared_ptr<const media::PlayerItem> item,
                                                            double openingSeconds) {
    // The rate has to be read before the swap, since the new item starts paused.
    const double rate = player_->rate();
    replaceItem(std::move(item), openingSeconds);
    // Keeps the request count as it is now: if it is 3 here and a pause() makes it 4, the returned
    // call does nothing. The QPointer covers a call made after the player is gone.
    return [player = QPointer<PreviewPlayer>(this), rate, requests = rateRequests_] {
        if (player && rate != 0 && player->rateRequests_ == requests) player->setRate(rate);
    };
}

bool PreviewPlayer::hasItem() const {
    return player_->currentItem() != nullptr;
}

void PreviewPlayer::play() {
    ++rateRequests_;
    player_->play();
}

void PreviewPlayer::pause() {
    ++rateRequests_;
    player_->pause();
}

double PreviewPlayer::rate() const {
    return player_->rate();
}

void PreviewPlayer::setRate(double rate) {
    ++rateRequests_;
    player_->setRate(rate);
}

double PreviewPlayer::duration() const {
    const auto item = player_->currentItem();
    return item ? std::max(item->endTime().seconds(), 0.0) : 0;
}

void PreviewPlayer::setVolume(double volume) {
    // 1.7 becomes 1 and -0.2 becomes 0; a value that is not finite counts as full volume, because
    // clamp() would pass NaN through.
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1;
    if (volume == volume_) return;
    volume_ = volume;
    applyVolume();
}

void PreviewPlayer::setMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    applyVolume();
}

void PreviewPlayer::applyVolume() {
    // Muting sends a gain of 0 but leaves volume_ alone, so unmuting brings the old loudness back.
    // The signal goes out even without a sound output.
    if (audio_) audio_->setGain(muted_ ? 0.0f : static_cast<float>(volume_));
    emit volumeChanged();
}

void PreviewPlayer::seek(double seconds, std::function<void()> done) {
    // Counted before the request, so an answer from another thread cannot run ahead of the count.
    // An overtaken seek counts as answered too, though its `done` is not run; a finished one posts
    // `done` first, so it is already queued when seeksSettled() turns true.
    ++seeksAsked_;
    player_->seek(Transport::exactSeekTime(seconds), [this, done = std::move(done)](bool finished) {
        if (finished && done) replies_.post(done);
        ++seeksAnswered_;
    });
}

void PreviewPlayer::redrawCurrentFrame() {
    throttle_->request();
}

bool PreviewPlayer::redrawsSettled() const {
    const media::Player::Statistics statistics = player_->statistics();
    return !throttle_->isPending() && statistics.redrawsAnswered == statistics.redrawsAsked;
}

void PreviewPlayer::setViewPixels(QSize pixels) {
    if (pixels == viewPixels_) return;
    viewPixels_ = pixels;
    // An empty size lifts the bounds altogether.
    player_->setOutputBounds(
        pixels.isEmpty() ? std::nullopt : std::optional(media::RenderSize{pixels.width(), pixels.height()}));
    // While playing, the following frames bring the new size by themselves; a paused picture has
    // to be asked for.
    if (!playing_) redrawCurrentFrame();
}

} // namespace vexa::app
