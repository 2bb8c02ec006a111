/*
 * Turns ascending start times into a chapter list that meets the length and count limits, and
 * writes it as one stamped line per chapter.
 */
#include "Publish/VideoChapter.h"

#include "Core/TimeFormat.h"

#include <cmath>

namespace vexa::YouTubeChapters {

std::optional<std::vector<VideoChapter>> make(const std::vector<double>& starts,
                                              const std::vector<std::string>& titles, double videoLength) {
    std::vector<VideoChapter> chapters;
    for (size_t i = 0; i < starts.size(); ++i) {
        // Titles follow the position in `starts`, so a skipped start takes its title along and
        // later ones do not shift.
        std::string title = i < titles.size() ? titles[i] : "Part " + std::to_string(i + 1);
        if (i == 0) {
            chapters.push_back({0, std::move(title)});
            continue;
        }
        const double start = starts[i];
        // Measured from the last chapter kept. With starts 0, 6, 20, 95 and a length of 100, 6 is
        // too close to 0 and 95 too close to the end; two chapters remain, so there is no list.
        // NaN fails both comparisons.
        if (start - chapters.back().start >= minimumLength && videoLength - start >= minimumLength)
            chapters.push_back({start, std::move(title)});
    }
    if (chapters.size() < minimumCount) return std::nullopt;
    return chapters;
}

std::string text(const std::vector<VideoChapter>& chapters) {
    std::string text;
    for (const VideoChapter& chapter : chapters) {
        const std::string stamp = timestamp(chapter.start);
        if (stamp.empty()) continue;
        if (!text.empty()) text += '\n';
        text += stamp + " " + chapter.title;
    }
    return text;
}

std::string timestamp(double seconds) {
    // Beyond about 30 million years the hours no longer fit the text's purpose.
    if (!std::isfinite(seconds) || seconds > 1e15) return "";
    return TimeFormat::clock(seconds, false);
}

} // namespace vexa::YouTubeChapters
