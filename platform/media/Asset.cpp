/*
 * Reads a movie's header through FFmpeg into an Asset: its tracks, their times on one timeline,
 * its duration and its creation date. open() passes the opened input to describe(), which refuses
 * still pictures and files without streams before describing each stream. The timeline origin
 * depends on all the tracks, so starts are shifted and the duration is taken only after the last
 * one is described. The lookups at the end search that finished list and return copies.
 */
#include "platform/media/Asset.h"

#include "platform/ffmpeg/Input.h"
#include "platform/media/FFmpegTime.h"
#include "platform/media/MediaError.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string_view>

extern "C" {
#include <libavutil/parseutils.h>
}

namespace vexa::media {

namespace {

// Demuxers that read single pictures: a photo is not a movie.
bool isStillPictureFormat(std::string_view name) {
    // The suffix catches the demuxers FFmpeg names after a picture format, such as "png_pipe".
    return name == "image2" || name.ends_with("_pipe");
}

MediaType mediaTypeOf(const AVStream& stream) {
    switch (stream.codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        // Cover art in music files arrives as a one-picture video stream.
        return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) ? MediaType::other : MediaType::video;
    case AVMEDIA_TYPE_AUDIO:
        return MediaType::audio;
    case AVMEDIA_TYPE_DATA:
        return MediaType::metadata;
    case AVMEDIA_TYPE_SUBTITLE:
        return MediaType::subtitle;
    default:
        return MediaType::other;
    }
}

// The display matrix is stored as in the track header: a, b, u, c, d, v, tx, ty, w
// with a…ty in 16.16 fixed point.
AffineTransform preferredTransformOf(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // Missing or short side data means the picture is shown as stored.
    if (!data || size < 9 * sizeof(int32_t)) return AffineTransform::identity();
    int32_t m[9];
    // Copied bytewise, as the side data is a plain byte buffer with no promise of int32_t
    // alignment.
    std::copy_n(data, sizeof m, reinterpret_cast<uint8_t*>(m));
    constexpr double one = 65536.0;
    // Entries 2, 5 and 8 (u, v, w) are skipped, as an affine transform has no place for them. A
    // quarter turn clockwise has m[1] = 65536 and m[3] = −65536, giving b = 1 and c = −1.
    return {m[0] / one, m[1] / one, m[3] / one, m[4] / one, m[6] / one, m[7] / one};
}

// Cameras pad names with tabs and spaces; trim them.
std::string metadataValue(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    std::string_view value = entry && entry->value ? entry->value : "";
    // The cast matters where char is signed: bytes of UTF-8 letters from 0x80 up would be negative
    // and be trimmed as padding.
    const auto isPadding = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!value.empty() && isPadding(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && isPadding(value.back()))
        value.remove_suffix(1);
    return std::string(value);
}

// Falls back step by step: the stream's own duration, then the container's, then zero length. A
// start that cannot be converted counts as zero.
TimeRange timeRangeOf(const AVStream& stream, const AVFormatContext& format) {
    const MediaTime start = toMediaTime(stream.start_time, stream.time_base).value_or(MediaTime::zero());
    if (auto duration = toMediaTime(stream.duration, stream.time_base); duration && duration->value >= 0)
        return {start, *duration};
    // Streams without their own duration (some containers) span the container's.
    if (auto whole = toMediaTime(format.duration, AVRational{1, AV_TIME_BASE}); whole && whole->value >= 0)
        return {start, max(MediaTime::zero(), *whole - start)};
    return {start, MediaTime::zero()};
}

void describeVideo(const AVStream& stream, AssetTrack& track) {
    track.naturalWidth = std::max(0, stream.codecpar->width);
    track.naturalHeight = std::max(0, stream.codecpar->height);
    track.preferredTransform = preferredTransformOf(stream);
    // The average rate is preferred, with r_frame_rate as the substitute. If neither is positive,
    // the track keeps its default rate and frame duration.
    AVRational rate = stream.avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream.r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        track.nominalFrameRate = av_q2d(rate);
        // The inverted fraction keeps the frame duration exact: 30000/1001 frames a second become
        // 1001/30000 s, which the double above can only approximate.
        track.nominalFrameDuration = MediaTime(rate.den, rate.num);
    }
}

// Stream `index` with its times on the streams' own clock.
AssetTrack describeTrack(const AVFormatContext& format, unsigned index) {
    const AVStream& stream = *format.streams[index];
    AssetTrack track;
    track.streamIndex = static_cast<int>(index);
    track.mediaType = mediaTypeOf(stream);
    // The descriptor is null for a codec ID FFmpeg does not know; the name then keeps its default.
    if (const AVCodecDescriptor* codec = avcodec_descriptor_get(stream.codecpar->codec_id))
        track.codecName = codec->name;
    track.handlerName = metadataValue(stream.metadata, "handler_name");
    track.timeRange = timeRangeOf(stream, format);
    // Goes by the type from mediaTypeOf(), so cover art, classed as other, gets no size or frame
    // rate.
    if (track.mediaType == MediaType::video) describeVideo(stream, track);
    if (track.mediaType == MediaType::audio) {
        track.sampleRate = std::max(0, stream.codecpar->sample_rate);
        track.channelCount = std::max(0, stream.codecpar->ch_layout.nb_channels);
    }
    return track;
}

// See Asset::timelineOrigin.
MediaTime timelineOriginOf(const std::vector<AssetTrack>& tracks) {
    // One video track anywhere in the list fixes the origin at zero, even after audio tracks were
    // seen. Without video it is the earliest audio start: sounds starting at 0.5 s and 0.2 s give
    // 0.2 s. With neither it is zero.
    std::optional<MediaTime> firstSound;
    for (const AssetTrack& track : tracks) {
        if (track.mediaType == MediaType::video) return MediaTime::zero();
        if (track.mediaType == MediaType::audio)
            firstSound = firstSound ? min(*firstSound, track.timeRange.start) : track.timeRange.start;
    }
    return firstSound.value_or(MediaTime::zero());
}

// Container track IDs when they are usable, else stream positions.
void assignTrackIDs(const AVFormatContext& format, std::vector<AssetTrack>& tracks) {
    // All or nothing, since mixing the two kinds could give two tracks the same ID. A single ID
    // that is zero, negative or repeated rejects the whole set: 1, 2, 2 becomes 1, 2, 3 by
    // position.
    std::set<int32_t> seen;
    bool usable = true;
    for (const AssetTrack& track : tracks) {
        const int id = format.streams[track.streamIndex]->id;
        usable = usable && id > 0 && seen.insert(id).second;
    }
    for (AssetTrack& track : tracks)
        track.trackID = usable ? format.streams[track.streamIndex]->id : track.streamIndex + 1;
}

} // namespace

std::shared_ptr<const Asset> Asset::open(const std::filesystem::path& file) {
    // The input stays open until describe() has copied what it needs from the format context.
    const ffmpeg::InputPtr input = ffmpeg::openInput(file);
    return describe(*input, file);
}

std::shared_ptr<const Asset> Asset::describe(const AVFormatContext& format,
                                             const std::filesystem::path& file) {
    std::shared_ptr<Asset> asset(new Asset());
    asset->url_ = file;
    asset->formatName_ = format.iformat && format.iformat->name ? format.iformat->name : "";
    if (isStillPictureFormat(asset->formatName_))
        throw ffmpeg::mediaError("Not a movie (a still picture)", file);
    if (format.nb_streams == 0) throw ffmpeg::mediaError("Not a movie (no tracks)", file);

    // A damaged header's times can be beyond what a time can hold; once the
    // ranges and their ends are known to be sound, later sums over them are too.
    try {
        for (unsigned i = 0; i < format.nb_streams; ++i)
            asset->tracks_.push_back(describeTrack(format, i));
        asset->origin_ = timelineOriginOf(asset->tracks_);
        // Starts move by the origin while lengths stay. With an origin of 0.2 s, a track at 0.5 s
        // lasting 10 s starts at 0.3 s and ends at 10.3 s; the latest end becomes the duration.
        // Taking every track's end here also brings an overflow to light inside the try block.
        for (AssetTrack& track : asset->tracks_) {
            track.timeRange.start = track.timeRange.start - asset->origin_;
            asset->duration_ = max(asset->duration_, track.timeRange.endExclusive());
        }
    } catch (const std::overflow_error&) {
        throw ffmpeg::mediaError("Damaged movie (track times out of range)", file);
    }
    // Needs streamIndex, which describeTrack() has set, to find each track's stream again.
    assignTrackIDs(format, asset->tracks_);

    const std::string created = metadataValue(format.metadata, "creation_time");
    int64_t microseconds = 0;
    // A missing or unreadable date is no error; creationDate_ is just left as it was. The 0 asks
    // for a date rather than a duration, and the result is in microseconds since 1970, hence the
    // division.
    if (!created.empty() && av_parse_time(&microseconds, created.c_str(), 0) == 0)
        asset->creationDate_ = Date(std::chrono::duration<double>(microseconds / 1e6));
    return asset;
}

// Keeps the order of the streams in the file; empty if no track has this type.
std::vector<AssetTrack> Asset::tracks(MediaType type) const {
    std::vector<AssetTrack> found;
    std::copy_if(tracks_.begin(), tracks_.end(), std::back_inserter(found),
                 [type](const AssetTrack& track) { return track.mediaType == type; });
    return found;
}

// First means lowest stream index, as tracks_ is filled in that order.
std::optional<AssetTrack> Asset::firstTrack(MediaType type) const {
    const auto it = std::find_if(tracks_.begin(), tracks_.end(),
                                 [type](const AssetTrack& track) { return track.mediaType == type; });
    return it == tracks_.end() ? std::nullopt : std::optional<AssetTrack>(*it);
}

// Takes the ID given by assignTrackIDs(), not the stream index; the two differ even when IDs are
// made from positions, which count from 1.
std::optional<AssetTrack> Asset::track(int32_t trackID) const {
    const auto it = std::find_if(tracks_.begin(), tracks_.end(),
                                 [trackID](const AssetTrack& track) { return track.trackID == trackID; });
    return it == tracks_.end() ? std::nullopt : std::optional<AssetTrack>(*it);
}

} // namespace vexa::media
