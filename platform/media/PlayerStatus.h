#pragma once

#include "platform/media/DeferredCalls.h"
#include "platform/media/Player.h"

#include <functional>
#include <memory>

namespace vexa::media {

// A player's status and time-control status, and the handlers told when they
// change or playback reaches its end. Not locked: the player's lock guards it;
// the calls it makes are deferred until that lock is released.
class PlayerStatus {
  public:
    Player::Status status() const { return status_; }
    Player::TimeControlStatus timeControlStatus() const { return timeControlStatus_; }

    void setStatus(Player::Status status, DeferredCalls& calls);
    void setTimeControlStatus(Player::TimeControlStatus status, DeferredCalls& calls);
    void reachedEnd(DeferredCalls& calls);

    void setStatusHandler(std::function<void(Player::Status)> handler);
    void setTimeControlStatusHandler(std::function<void(Player::TimeControlStatus)> handler);
    void setEndHandler(std::function<void()> handler);

  private:
    Player::Status status_ = Player::Status::unknown;
    Player::TimeControlStatus timeControlStatus_ = Player::TimeControlStatus::paused;
    // Shared so a deferred call keeps the handler it was made with.
    std::shared_ptr<std::function<void(Player::Status)>> statusHandler_;
    std::shared_ptr<std::function<void(Player::TimeControlStatus)>> timeControlHandler_;
    std::shared_ptr<std::function<void()>> endHandler_;
};

} // namespace vexa::media
