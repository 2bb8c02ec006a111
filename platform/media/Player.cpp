// The facade: every call goes to the engine.
#include "platform/media/Player.h"

#include "platform/media/PlayerEngine.h"

namespace vexa::media {

// An explicit end wins over the composition's duration, whether shorter or longer. An item without
// a composition ends at zero. The value is not checked here: the engine raises a negative end to
// zero when it opens the item.
MediaTime PlayerItem::endTime() const {
    if (forwardPlaybackEndTime) return *forwardPlaybackEndTime;
    return composition ? composition->duration() : MediaTime::zero();
}

// The engine starts its threads in its constructor, so they are running by the time this returns.
Player::Player(FrameSink& sink, AudioOutput* audioOutput)
    : engine_(std::make_unique<Engine>(sink, audioOutput)) {}
// Defined here because destroying the unique_ptr needs the complete Engine type, which the header
// only declares. It blocks until the engine has joined its threads.
Player::~Player() = default;

void Player::replaceCurrentItem(std::shared_ptr<const PlayerItem> item, MediaTime opening) {
    engine_->replaceCurrentItem(std::move(item), opening);
}
std::shared_ptr<const PlayerItem> Player::currentItem() const {
    return engine_->currentItem();
}
void Player::setRate(double rate) {
    engine_->setRate(rate);
}
double Player::rate() const {
    return engine_->rate();
}
Player::TimeControlStatus Player::timeControlStatus() const {
    return engine_->timeControlStatus();
}
Player::Status Player::status() const {
    return engine_->status();
}
std::string Player::error() const {
    return engine_->error();
}
MediaTime Player::currentTime() const {
    return engine_->currentTime();
}
void Player::seek(MediaTime time, std::function<void(bool)> completion) {
    engine_->seek(time, std::move(completion));
}
// Leaves the player paused even when there is no item to step through.
void Player::step(int count) {
    engine_->step(count);
}
void Player::redrawCurrentFrame() {
    engine_->redrawCurrentFrame();
}
void Player::setOutputBounds(std::optional<RenderSize> bounds) {
    engine_->setOutputBounds(bounds);
}

// The engine holds the count between 1 and the queue's capacity of 12, so 0 acts as 1 and 50 as
// 12.
void Player::setPreRoll(size_t frames) {
    engine_->setPreRoll(frames);
}
Player::ObserverID Player::addPeriodicTimeObserver(MediaTime interval,
                                                   std::function<void(MediaTime)> callback) {
    return engine_->addPeriodicTimeObserver(interval, std::move(callback));
}
void Player::removeTimeObserver(ObserverID id) {
    engine_->removeTimeObserver(id);
}
void Player::setStatusHandler(std::function<void(Status)> handler) {
    engine_->setStatusHandler(std::move(handler));
}
void Player::setTimeControlStatusHandler(std::function<void(TimeControlStatus)> handler) {
    engine_->setTimeControlStatusHandler(std::move(handler));
}
void Player::setEndHandler(std::function<void()> handler) {
    engine_->setEndHandler(std::move(handler));
}
Player::Statistics Player::statistics() const {
    return engine_->statistics();
}

} // namespace vexa::media
