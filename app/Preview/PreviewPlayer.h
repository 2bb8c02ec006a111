#pragma once

#include "app/Core/Task.h"
#include "platform/image/Image.h"
#include "platform/media/Player.h"

#include <QObject>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vexa::app {

class QtAudioOutput;
class RedrawThrottle;

// A workspace's preview player on the main thread: the library's player with its
// frames held for a PlayerView, its time and play state reported as signals, sound
// through the default output device (silent on the steady clock where there is none),
// exact seeks and the throttled paused-frame redraw. Destroying it stops the player's
// threads first, so no callback reaches it afterwards.
class PreviewPlayer : public QObject {
    Q_OBJECT

  public:
    struct Options {
        bool sound = true;
        // Seconds between time reports while playing.
        double timeInterval = 0.1;
        // Frames composed before playback's clock starts.
        size_t preRoll = media::Player::startPreRoll;
    };

    explicit PreviewPlayer(QObject* parent = nullptr);
    PreviewPlayer(Options options, QObject* parent = nullptr);
    ~PreviewPlayer() override;

    media::Player& player() { return *player_; }
    bool hasSound() const { return audio_ != nullptr; }

    // The frame on screen, shared with the player without a copy; null before the first.
    std::shared_ptr<const image::Image> frame() const;
    // The last reported time in seconds, and whether the player plays or waits to.
    double time() const { return time_; }
    bool isPlaying() const { return playing_; }

    // The item opens paused at `openingSeconds`: a seek there after it lands on the frame
    // already decoded, where one from the start would decode the start first.
    void replaceItem(std::shared_ptr<const media::PlayerItem> item, double openingSeconds = 0);
    // Swaps in a rebuilt item, which starts paused. The call returned, run once the
    // new item's first seek has landed, plays on at the rate the old item had, unless
    // a play, pause or rate came in between (the person's choice wins).
    std::function<void()> replaceItemKeepingRate(std::shared_ptr<const media::PlayerItem> item,
                                                 double openingSeconds = 0);
    bool hasItem() const;
    void play();
    void pause();
    double rate() const;
    void setRate(double rate);
    // Where the current item ends, in seconds; 0 without one.
    double duration() const;
    // The sound's loudness (0…1) and whether it is muted; the picture plays on either way.
    double volume() const { return volume_; }
    bool isMuted() const { return muted_; }
    void setVolume(double volume);
    void setMuted(bool muted);
    // An exact seek: the frame whose start is at or before `seconds` (+ half a tick of
    // 1/600 s). `done` runs on the main thread once it is shown, unless this player is
    // gone or a newer seek took over.
    void seek(double seconds, std::function<void()> done = {});
    // Draws the paused frame again with the live crop and colour, at most 30 times a second.
    void redrawCurrentFrame();
    // No paused redraw waits in the throttle or in the player: the frame shown is the last one asked for.
    bool redrawsSettled() const;
    // Every seek asked for has landed or was taken over by a newer one.
    bool seeksSettled() const { return seeksAnswered_ == seeksAsked_; }
    // The device pixels of the view showing the frames: they come scaled to fit
    // them at the picture's shape, drawn beside the composing, so the view copies
    // them one to one. A paused frame is drawn again at the new size.
    void setViewPixels(QSize pixels);

  signals:
    void frameChanged();
    void timeChanged(double seconds);
    void playingChanged(bool playing);
    void volumeChanged();

  private:
    class Sink;
    void presentOnMainThread();
    void applyVolume();

    ReplyChannel replies_; // the player's threads report through it
    std::unique_ptr<Sink> sink_;
    std::unique_ptr<QtAudioOutput> audio_;
    RedrawThrottle* throttle_ = nullptr;
    std::unique_ptr<media::Player> player_;
    double time_ = 0;
    bool playing_ = false;
    double volume_ = 1;
    bool muted_ = false;
    uint64_t rateRequests_ = 0;
    QSize viewPixels_;
    std::atomic<uint64_t> seeksAsked_ = 0;
    std::atomic<uint64_t> seeksAnswered_ = 0;
};

} // namespace vexa::app
