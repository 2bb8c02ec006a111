#pragma once

#include "Audio/MusicAnalysis.h"
#include "Audio/MusicSettings.h"
#include "Audio/SongAnalyzer.h"
#include "platform/media/Asset.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace vexa {

// The timeline's song with its beat analysis.
struct MusicBed {
    std::filesystem::path url;
    std::shared_ptr<const media::Asset> asset;
    media::AssetTrack track; // the first audio track
    double duration = 0;     // seconds, more than 1
    MusicAnalysis analysis;  // made again on every load

    // Opens, checks and analyses a song, as a job (Core/Job.h). Throws
    // VexaError::invalidFile for a copy-protected file, one without sound, of
    // 1 s or less or longer than SongAnalyzer::maxSeconds; the media layer's
    // and the decoder's own errors pass through.
    static MusicBed load(const std::filesystem::path& url, std::stop_token stop = {},
                         const Progress& progress = {});

    // Extensions, lower case, of the files taken as songs.
    static const std::set<std::string>& fileExtensions();
    static bool isAudioFile(const std::filesystem::path& url);

    // The file name without its extension.
    std::string name() const;

    // Song times cuts may fall on: beats or bars, none when off or without a usable beat.
    std::vector<double> grid(BeatSnap snap) const;
    // The song second where playback starts: the offset kept inside the song
    // and moved to the nearest grid time (the earlier of two equally near).
    double startOffset(const MusicSettings& settings) const;
    // Timeline times for cuts: the grid less the start offset, after the first 0.05 s.
    std::vector<double> cutGrid(const MusicSettings& settings) const;
    // How much of the song plays under a video of videoDuration seconds.
    double playLength(double videoDuration, const MusicSettings& settings) const;
};

} // namespace vexa
