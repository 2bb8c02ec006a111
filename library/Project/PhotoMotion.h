#pragma once

namespace vexa {

// The slow zoom of a still over a span of the renderer's time line.
struct PhotoMotion {
    struct Span {
        double lower = 0;
        double upper = 0;
        bool operator==(const Span&) const = default;
    };

    Span span;
    double end = 1; // zoom factor reached at the end of the span

    static constexpr double slowZoomEnd = 1.12;

    // Eases from 1 to `end`: 65 % linear blended with 35 % smoothstep, so the
    // zoom neither starts nor stops abruptly and lands on `end` exactly.
    double zoom(double time) const;

    bool operator==(const PhotoMotion&) const = default;
};

} // namespace vexa
