#pragma once

namespace vexa {

// The fade from black at the start and to black at the end of a movie.
struct FrameFade {
    double start = 0; // seconds of fade in
    double end = 0;   // seconds of fade out
    double total = 0; // length of the movie in seconds

    FrameFade() = default;
    // Each fade is held to at most half the movie and at least 0.
    FrameFade(double start, double end, double total);

    bool isNone() const { return !(start > 0) && !(end > 0); }
    // Brightness 0...1 at `time`: black at the very start and end.
    double level(double time) const;

    bool operator==(const FrameFade&) const = default;
};

} // namespace vexa
