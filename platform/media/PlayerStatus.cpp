/*
 * Remembers the latest status and time-control status and queues handler calls on the
 * DeferredCalls passed in. Setting a value already held queues nothing, while reachedEnd() has no
 * such check and queues a call each time it runs with a handler set.
 */
#include "platform/media/PlayerStatus.h"

namespace vexa::media {

void PlayerStatus::setStatus(Player::Status status, DeferredCalls& calls) {
    if (status_ == status) return;
    status_ = status;
    // The status is captured by value, so two changes queued together report their own values, not
    // the latest one twice.
    if (statusHandler_) calls.add([h = statusHandler_, status] { (*h)(status); });
}

void PlayerStatus::setTimeControlStatus(Player::TimeControlStatus status, DeferredCalls& calls) {
    if (timeControlStatus_ == status) return;
    timeControlStatus_ = status;
    if (timeControlHandler_) calls.add([h = timeControlHandler_, status] { (*h)(status); });
}

void PlayerStatus::reachedEnd(DeferredCalls& calls) {
    if (endHandler_) calls.add([h = endHandler_] { (*h)(); });
}

void PlayerStatus::setStatusHandler(std::function<void(Player::Status)> handler) {
    statusHandler_ = std::make_shared<std::function<void(Player::Status)>>(std::move(handler));
}

void PlayerStatus::setTimeControlStatusHandler(std::function<void(Player::TimeControlStatus)> handler) {
    timeControlHandler_ =
        std::make_shared<std::function<void(Player::TimeControlStatus)>>(std::move(handler));
}

void PlayerStatus::setEndHandler(std::function<void()> handler) {
    endHandler_ = std::make_shared<std::function<void()>>(std::move(handler));
}

} // namespace vexa::media
