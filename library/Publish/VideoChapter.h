#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa {

// One chapter of a video's chapter list.
struct VideoChapter {
    double start = 0; // seconds from the start of the video
    std::string title;

    bool operator==(const VideoChapter&) const = default;
};

// Chapter lists that YouTube accepts: the first at 0:00, at least three
// chapters, each at least ten seconds long.
namespace YouTubeChapters {

inline constexpr double minimumLength = 10;
inline constexpr size_t minimumCount = 3;

// Chapters from ascending start times; titles go by position ("Part N" where
// none is given). Starts too close to the last chapter or to the end are
// skipped with their titles, as are starts that are not finite. None when
// fewer than three chapters result.
std::optional<std::vector<VideoChapter>> make(const std::vector<double>& starts,
                                              const std::vector<std::string>& titles, double videoLength);
// One "timestamp title" line per chapter; chapters without a finite start are left out.
std::string text(const std::vector<VideoChapter>& chapters);
// "m:ss" under an hour, else "h:mm:ss", the seconds cut as a clock cuts them; negative
// counts as 0, and a non-finite time has no timestamp ("").
std::string timestamp(double seconds);

} // namespace YouTubeChapters

} // namespace vexa
