/*
 * Loads a song with its analysis and answers where it starts, where cuts may fall and how long it
 * plays. grid supplies the beat or bar times; startOffset snaps the wanted offset to them, and
 * cutGrid and playLength both measure from that snapped start, so cuts and sound stay aligned.
 */
#include "Audio/MusicBed.h"

#include "Core/VexaError.h"
#include "platform/media/ContentProtection.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vexa {
namespace {

// Cuts closer than this to the montage's start are dropped.
constexpr double earliestCut = 0.05;

std::string lowercased(std::string text) {
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

MusicBed MusicBed::load(const std::filesystem::path& url, std::stop_token stop, const Progress& progress) {
    MusicBed bed;
    bed.url = url;
    bed.asset = media::Asset::open(url);
    if (media::hasProtectedContent(url))
        throw VexaError::invalidFile(url,
                                     "is copy-protected (Apple Music downloads can't be used). Use an MP3, "
                                     "M4A, WAV or AIFF you own.");
    const auto track = bed.asset->firstTrack(media::MediaType::audio);
    if (!track) throw VexaError::invalidFile(url, "has no audio");
    bed.track = *track;
    bed.duration = bed.asset->duration().seconds();
    if (!std::isfinite(bed.duration) || bed.duration <= 1) throw VexaError::invalidFile(url, "is too short");
    // Analysis comes last, so a file refused by the checks above never reaches it.
    bed.analysis = SongAnalyzer::analyze(url, bed.track.trackID, stop, progress);
    return bed;
}

const std::set<std::string>& MusicBed::fileExtensions() {
    static const std::set<std::string> extensions = {"mp3",  "m4a", "aac",  "wav", "aif",
                                                     "aiff", "caf", "flac", "alac"};
    return extensions;
}

bool MusicBed::isAudioFile(const std::filesystem::path& url) {
    const std::string extension = url.extension().string();
    // The empty test must come first: substr(1), which drops the dot, throws on an empty string.
    // Only the name is looked at, so "Song.MP3" passes whatever it holds.
    return !extension.empty() && fileExtensions().contains(lowercased(extension.substr(1)));
}

std::string MusicBed::name() const {
    return url.stem().string();
}

std::vector<double> MusicBed::grid(BeatSnap snap) const {
    if (snap == BeatSnap::off || !analysis.hasBeat()) return {};
    return snap == BeatSnap::beat ? analysis.beats : analysis.bars();
}

double MusicBed::startOffset(const MusicSettings& settings) const {
    // Leaves at least the last second to play: offset 200 in a 180 s song becomes 179. Snapping
    // may then move it slightly past that.
    const double offset = std::max(std::min(settings.offset, duration - 1), 0.0);
    const std::vector<double> times = grid(settings.snap);
    if (times.empty()) return offset;
    double nearest = times.front();
    for (double t : times)
        if (std::abs(t - offset) < std::abs(nearest - offset)) nearest = t;
    return nearest;
}

std::vector<double> MusicBed::cutGrid(const MusicSettings& settings) const {
    const double start = startOffset(settings);
    std::vector<double> cuts;
    // When snapping, the start is itself a grid time and drops out here as 0. With a start of 10,
    // beats 9.5, 10 and 10.5 leave one cut at 0.5.
    for (double t : grid(settings.snap))
        if (t - start > earliestCut) cuts.push_back(t - start);
    return cuts;
}

double MusicBed::playLength(double videoDuration, const MusicSettings& settings) const {
    // A 180 s song started at 30 plays 60 s under a 60 s video and 150 s under a 200 s one.
    return std::max(std::min(duration - startOffset(settings), videoDuration), 0.0);
}

} // namespace vexa
