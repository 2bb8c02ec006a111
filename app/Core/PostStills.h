#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace vexa::app {

// The still a post's preview shows of its rendered video: the key frame at or
// before 2 s (the last picture of a shorter video), upright, within 640×640.
// Decoding a 4K key frame takes a good part of a second, so each video is
// decoded once: by the render that made it, or the first time its post shows.
// The stills are kept for the run in memory and across runs in the cache
// folder, keyed by the video's location, size and time of change.
namespace PostStills {

// Blocks, so off the main thread. None when the video cannot be read.
std::optional<QImage> read(const QString& video);
// The still as kept in memory, at once, for the main thread; none when it is
// not there yet.
std::optional<QImage> known(const QString& video);
// The still decoded from the video itself, keeping nothing.
std::optional<QImage> decode(const QString& video);

} // namespace PostStills

} // namespace vexa::app
