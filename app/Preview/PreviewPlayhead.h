#pragma once

#include <cstdint>
#include <functional>

namespace vexa::app {

// The playhead a workspace holds over its preview player. A seek moves it at once;
// the player's reports of earlier positions, still on their way while the seek
// lands, never move it back, and a rebuild in that time resumes from it rather
// than from the player's stale position.
class PreviewPlayhead {
  public:
    // Seeks the player to `seconds`, running `done` once the frame is shown.
    using Seek = std::function<void(double seconds, std::function<void()> done)>;

    explicit PreviewPlayhead(Seek seek);

    double value() const { return value_; }
    bool isSeeking() const { return seeking_; }

    // Moves the playhead and then the player; `then` runs when the player is there.
    void seek(double seconds, std::function<void()> then = {});
    // Holds `seconds` without a seek, for a player with nothing to show.
    void reset(double seconds);
    // A position the player reports: taken unless a seek is on its way. Returns whether it was.
    bool follow(double seconds);
    // Where a rebuilt preview resumes: the player's own position only while it plays
    // with no seek on its way, the held playhead otherwise.
    double resumeTime(double playerTime, bool playing) const;

  private:
    Seek seek_;
    double value_ = 0;
    bool seeking_ = false;
    uint64_t seekID_ = 0;
};

// Where a rebuilt preview resumes: the old position, no later than the new end;
// the start for the first build or a position that is not a number.
double resumeTime(bool hadComposition, double current, double newEnd);

// The playhead for a time the player reports: 0 for one that is not finite.
double observedTime(double seconds);

} // namespace vexa::app
