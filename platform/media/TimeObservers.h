#pragma once

#include "platform/media/DeferredCalls.h"
#include "platform/media/MediaTime.h"

#include <functional>
#include <map>
#include <memory>

namespace vexa::media {

// Periodic time observers of a player: each hears the time at every multiple
// of its interval as playback passes it, and whenever the time jumps (seeks,
// plays, pauses). Not locked: the player's lock guards it; the calls it makes
// are deferred until that lock is released.
class TimeObservers {
  public:
    using ID = int;

    ID add(MediaTime interval, std::function<void(MediaTime)> callback);
    void remove(ID id);

    // Tells every observer `time` and counts their intervals on from it.
    void jumped(MediaTime time, DeferredCalls& calls);
    // Tells the observers whose next multiple `now` has reached.
    void reached(MediaTime now, DeferredCalls& calls);
    // The earliest next multiple in seconds, or `bound` when that is sooner.
    double nextDue(double bound) const;

  private:
    struct Observer {
        double interval = 0.1;
        std::shared_ptr<std::function<void(MediaTime)>> callback;
        double nextFire = 0;
    };

    std::map<ID, Observer> observers_;
    ID lastID_ = 0;
};

} // namespace vexa::media
