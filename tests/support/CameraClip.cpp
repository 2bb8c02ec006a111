/*
 * Synthesises a camera recording from options alone. After checking the options, writeCameraClip
 * cuts the recording into chapters, and for each one encodes moving test frames, builds about one
 * GPMF sample per second and passes the tracks to writeMP4. Telemetry is computed from seconds
 * since the start of the whole recording, and the frame counter runs on from chapter to chapter,
 * so picture, route and motion continue across file borders. The helpers rely on the option checks
 * having run first.
 */
#include "support/CameraClip.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "Telemetry/CameraTelemetry.h"
#include "Telemetry/GPMFEncoder.h"
#include "platform/ffmpeg/Handles.h"
#include "platform/ffmpeg/MediaError.h"
#include "platform/geo/Geo.h"
#include "support/MP4Writer.h"

namespace vexa::test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Vector = CameraClipOptions::Vector;
// Turns the unit gravity vector into the m/s² that the accelerometer stream stores.
constexpr double standardGravity = 9.80665;

// ---- video ----------------------------------------------------------------

void check(int code, const char* operation) {
    // FFmpeg reports failure as a negative code; zero and positive results pass.
    if (code < 0) throw ffmpeg::ffmpegError(code, operation, "camera clip video");
}

// NAL units of an Annex B stream, without their start codes.
std::vector<std::span<const std::uint8_t>> nalUnits(std::span<const std::uint8_t> stream) {
    std::vector<std::span<const std::uint8_t>> units;
    // npos means that no start code has been met yet, so bytes ahead of the first one belong to no
    // unit.
    std::size_t start = std::string::npos;
    std::size_t i = 0;
    // Written as an addition because size() - 3 would wrap round for a stream shorter than three
    // bytes.
    while (i + 3 <= stream.size()) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            if (start != std::string::npos) {
                std::size_t end = i;
                // Zeros in front of 00 00 01 belong to a longer start code or padding, since a NAL
                // unit does not end in a zero byte. In 00 00 00 01 67 42 00 00 00 01 68 the second
                // match is at index 7, end steps back to 6, and the unit is 67 42.
                while (end > start && stream[end - 1] == 0)
                    --end;
                units.push_back(stream.subspan(start, end - start));
            }
            start = i + 3;
            i += 3;
        } else {
            ++i;
        }
    }
    // The last unit has no start code after it and runs to the end of the stream. A stream that
    // ends right after a start code adds nothing.
    if (start != std::string::npos && start < stream.size()) units.push_back(stream.subspan(start));
    return units;
}

// MP4 samples carry a four-byte length before each NAL unit where Annex B has a start code. The
// width has to agree with the length size declared in avcDecoderConfiguration.
Bytes lengthPrefixed(std::span<const std::uint8_t> annexB) {
    BoxBytes out;
    for (const auto unit : nalUnits(annexB))
        out.u32(std::uint32_t(unit.size())).bytes(unit);
    return out.data();
}

// Builds the avcC record that a player needs before the first sample, from the parameter sets in
// the encoder's extradata.
Bytes avcDecoderConfiguration(std::span<const std::uint8_t> extradata) {
    std::vector<std::span<const std::uint8_t>> sps, pps;
    for (const auto unit : nalUnits(extradata)) {
        if (unit.empty()) continue;
        // The low five bits of the first byte are the NAL unit type: 0x67 gives 7, a sequence
        // parameter set, and 0x68 gives 8, a picture parameter set.
        if ((unit[0] & 0x1F) == 7) sps.push_back(unit);
        if ((unit[0] & 0x1F) == 8) pps.push_back(unit);
    }
    // Bytes 1 to 3 of the first SPS are read below, hence the minimum of four bytes.
    if (sps.empty() || pps.empty() || sps[0].size() < 4)
        throw std::runtime_error("H.264 encoder gave no SPS/PPS");
    BoxBytes b;
    // Version 1, then profile, compatibility flags and level copied from the SPS. In 0xFF the low
    // two bits are 3, meaning four-byte lengths; the other six are reserved ones. 0xE0 sets three
    // reserved bits above the five-bit SPS count, so one SPS gives 0xE1.
    b.u8(1).u8(sps[0][1]).u8(sps[0][2]).u8(sps[0][3]).u8(0xFF).u8(std::uint8_t(0xE0 | sps.size()));
    for (const auto s : sps)
        b.u16(std::uint16_t(s.size())).bytes(s);
    b.u8(std::uint8_t(pps.size()));
    for (const auto p : pps)
        b.u16(std::uint16_t(p.size())).bytes(p);
    return b.data();
}

// Encodes one chapter with an encoder of its own, so a chapter can be decoded without the one
// before it. firstFrame only moves the test pattern on; timestamps restart at 0.
MP4WriterTrack encodeVideo(const CameraClipOptions& options, int firstFrame, int frameCount) {
    // libx264 reports its settings at info level; a fixture writer stays quiet.
    if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) throw std::runtime_error("libx264 encoder is not available");
    const ffmpeg::CodecContextPtr context = ffmpeg::makeCodecContext(codec);
    context->width = options.width;
    context->height = options.height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, which is why the plain frame index serves as pts below.
    context->time_base = {options.frameRateDenominator, options.frameRateNumerator};
    context->framerate = {options.frameRateNumerator, options.frameRateDenominator};
    // About one key frame per second: 30000/1001 gives 29 by integer division. The outer max keeps
    // rates below one frame per second from giving 0.
    context->gop_size = std::max(1, options.frameRateNumerator / std::max(1, options.frameRateDenominator));
    // Without B-frames, packets leave in display order. The track gets only durations, so
    // reordered frames would be shown at the wrong times.
    context->max_b_frames = 0;
    context->thread_count = 1;
    // Puts SPS and PPS into extradata instead of the packets, where avcDecoderConfiguration looks
    // for them. It has to be set before the encoder is opened.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context->priv_data, "profile", "baseline", 0);
    check(avcodec_open2(context.get(), codec, nullptr), "opening the H.264 encoder");

    MP4WriterTrack track;
    track.kind = MP4WriterTrack::Kind::video;
    track.timescale = std::uint32_t(options.frameRateNumerator);
    track.width = options.width;
    track.height = options.height;
    // extradata is filled by avcodec_open2, so this cannot move above the opening.
    track.avcC = avcDecoderConfiguration({context->extradata, std::size_t(context->extradata_size)});

    const ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = options.width;
    frame->height = options.height;
    check(av_frame_get_buffer(frame.get(), 0), "allocating a video frame");
    const ffmpeg::PacketPtr packet = ffmpeg::makePacket();

    // Takes all packets the encoder has ready. EAGAIN means it wants another frame and AVERROR_EOF
    // that the flush is complete; other negative codes throw.
    const auto drain = [&] {
        while (true) {
            const int code = avcodec_receive_packet(context.get(), packet.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
            check(code, "encoding H.264");
            track.samples.push_back(lengthPrefixed({packet->data, std::size_t(packet->size)}));
            track.durations.push_back(std::uint32_t(options.frameRateDenominator));
            track.keyFrames.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
            av_packet_unref(packet.get());
        }
    };
    for (int i = 0; i < frameCount; ++i) {
        // The encoder may still hold a reference to the buffer of the previous frame. This call
        // copies the buffer in that case, so painting the next picture cannot alter a queued one.
        check(av_frame_make_writable(frame.get()), "preparing a video frame");
        const int n = firstFrame + i;
        // A diagonal gradient that moves, so every frame differs.
        for (int y = 0; y < options.height; ++y)
            for (int x = 0; x < options.width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = std::uint8_t((x + y + 3 * n) & 0xFF);
        // In 4:2:0 both chroma planes have half the width and height. Plane 1 cycles through 128
        // to 159 every 32 frames, so frame 40 gets 136, while plane 2 stays neutral at 128. Rows
        // are found through linesize, which can be larger than the width.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < options.height / 2; ++y)
                std::fill_n(frame->data[plane] + y * frame->linesize[plane], options.width / 2,
                            std::uint8_t(plane == 1 ? 128 + (n % 32) : 128));
        frame->pts = i;
        check(avcodec_send_frame(context.get(), frame.get()), "encoding H.264");
        drain();
    }
    // A null frame starts the flush. The encoder takes no more input after it, and the drain that
    // follows collects what is left.
    check(avcodec_send_frame(context.get(), nullptr), "flushing the H.264 encoder");
    drain();
    return track;
}

// ---- telemetry ------------------------------------------------------------

std::vector<CameraClipOptions::RoutePoint> routeOf(const CameraClipOptions& options) {
    // A single point has no direction to travel in, so it is replaced by the loop just like an
    // empty route.
    if (options.route.size() >= 2) return options.route;
    std::vector<CameraClipOptions::RoutePoint> loop;
    const double lat0 = 47.3, lon0 = 8.5, radius = 150;
    // 72 points at 5° steps, about 13 m apart, starting due north of the centre. The altitude
    // swings between 545 and 555 m. The first point is not repeated, because cameraClipPosition
    // closes the route itself.
    for (int i = 0; i < 72; ++i) {
        const double a = 2 * geo::pi * i / 72;
        // A degree of longitude shrinks with the cosine of the latitude; without that division the
        // circle would be squeezed from east to west.
        loop.push_back({lat0 + radius * std::cos(a) / geo::metresPerDegree,
                        lon0 + radius * std::sin(a) / (geo::metresPerDegree * std::cos(geo::radians(lat0))),
                        550 + 5 * std::sin(a)});
    }
    return loop;
}

std::string gpsTimeText(Date time) {
    using namespace std::chrono;
    // Rounding comes before the split into fields, so a carry reaches the seconds and minutes:
    // 59.9996 s becomes 00.000 of the next minute.
    const auto ms = round<milliseconds>(time.time_since_epoch());
    const sys_days day = floor<days>(sys_time<milliseconds>(ms));
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> clock(ms - day.time_since_epoch());
    char text[32];
    // Two-digit year, month, day, hours, minutes, seconds, then milliseconds: 10:00 on 15 June
    // 2023 gives 230615100000.000.
    std::snprintf(text, sizeof text, "%02d%02u%02u%02d%02d%02d.%03d", int(date.year()) % 100,
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()),
                  int(clock.subseconds().count()));
    return text;
}

// At least one row, so a very short last sample still has data: 18 rows per second over 0.02 s
// rounds to 0 and becomes 1.
std::size_t rowCount(double rate, double seconds) {
    return std::max<std::size_t>(1, std::size_t(std::lround(rate * seconds)));
}

// A unit vector tilted sideways by the lean: 30° gives about {0.5, 0.866, 0}. The forward
// component stays 0.
Vector gravityVector(const CameraClipOptions& options, double t) {
    const double lean = geo::radians(options.leanDegrees(t));
    return {std::sin(lean), std::cos(lean), 0};
}

// A stream of `rows` three-axis rows sampled over [t0, t1), stored as 's'.
Bytes motionStream(std::string_view key, std::string_view name, std::string_view unit, double scale,
                   std::size_t rows, double t0, double t1, const std::function<Vector(double)>& value,
                   std::optional<double> temperature = std::nullopt) {
    std::vector<double> values;
    values.reserve(rows * 3);
    for (std::size_t i = 0; i < rows; ++i) {
        // The last row falls short of t1, which is the first row of the next sample, so no instant
        // is written twice.
        const Vector v = value(t0 + (t1 - t0) * double(i) / double(rows));
        // Stored as whole numbers that a reader divides by SCAL: 9.80665 at scale 418 becomes
        // 4099, which reads back as about 9.806. The signed 16-bit range then ends near 78 m/s²
        // for that scale.
        for (const double component : v)
            values.push_back(std::round(component * scale));
    }
    const double scales[] = {scale};
    // GPMF properties apply to the data that follows them in the stream, so name, unit,
    // temperature and scale go in before the values.
    std::vector<Bytes> items{GPMFEncoder::string("STNM", name), GPMFEncoder::string("SIUN", unit)};
    if (temperature) items.push_back(GPMFEncoder::leaf("TMPC", 'f', 1, std::vector{*temperature}));
    items.push_back(GPMFEncoder::leaf("SCAL", 's', 1, scales));
    items.push_back(GPMFEncoder::leaf(key, 's', 3, values));
    return GPMFEncoder::nested("STRM", items);
}

// The GPMF of one metadata sample covering [t0, t1) seconds of the recording.
Bytes gps5Stream(const CameraClipOptions& options, double t0, double t1) {
    const std::size_t rows = rowCount(options.gpsRate, t1 - t0);
    std::vector<double> gps;
    gps.reserve(rows * 5);
    for (std::size_t i = 0; i < rows; ++i) {
        const auto p = cameraClipPosition(options, t0 + (t1 - t0) * double(i) / double(rows));
        // Rounded to integers in the column order of the scales below; the two lists must change
        // together. Degrees times 1e7 fit a signed 32-bit number even at 180. The one speed fills
        // both the 2D and the 3D column, climbing or not.
        for (const double v :
             {p.lat * 1e7, p.lon * 1e7, p.alt * 1e3, options.speed * 1e3, options.speed * 1e2})
            gps.push_back(std::round(v));
    }
    const double scale[] = {1e7, 1e7, 1e3, 1e3, 1e2};
    const double fix[] = {double(options.gpsFix)};
    const double precision[] = {std::round(options.gpsPrecision * 100)};
    // GPSU is the time of the first row, at t0. The properties stand before GPS5 because they
    // describe it.
    const Bytes items[] = {
        GPMFEncoder::string("STNM", "GPS (Lat., Long., Alt., 2D speed, 3D speed)"),
        GPMFEncoder::leaf("GPSF", 'L', 1, fix),
        GPMFEncoder::string("GPSU", gpsTimeText(options.startUTC + std::chrono::duration<double>(t0)), 'U'),
        GPMFEncoder::leaf("GPSP", 'S', 1, precision),
        GPMFEncoder::leaf("SCAL", 'l', 1, scale),
        GPMFEncoder::leaf("GPS5", 'l', 5, gps)};
    return GPMFEncoder::nested("STRM", items);
}

// GPS9 carries its own clock per row: days since 2000 and milliseconds of the day.
Bytes gps9Stream(const CameraClipOptions& options, double t0, double t1) {
    // One type letter per column: seven four-byte and two two-byte numbers make the 32-byte row
    // size given in the header.
    constexpr std::string_view layout = "lllllllSS";
    const std::size_t rows = rowCount(options.gpsRate, t1 - t0);
    Bytes item = GPMFEncoder::header("GPS9", '?', 32, int(rows));
    for (std::size_t i = 0; i < rows; ++i) {
        const double t = t0 + (t1 - t0) * double(i) / double(rows);
        const auto p = cameraClipPosition(options, t);
        const auto sinceEpoch =
            options.startUTC + std::chrono::duration<double>(t) - CameraTelemetry::gps9Epoch;
        // Whole milliseconds are taken first, then split, so day and time of day cannot disagree
        // through rounding. With an epoch of 1 January 2000, 10:00 on 15 June 2023 gives day 8566
        // and 36000000 ms.
        const auto ms = std::llround(sinceEpoch.count() * 1000);
        const double values[] = {
            p.lat * 1e7,           p.lon * 1e7,           p.alt * 1e3,           options.speed * 1e3,
            options.speed * 1e2,   double(ms / 86400000), double(ms % 86400000), options.gpsPrecision * 100,
            double(options.gpsFix)};
        // Columns differ in width, so each number is encoded by its own letter instead of going
        // through leaf as one type.
        for (std::size_t k = 0; k < layout.size(); ++k) {
            const Bytes number = GPMFEncoder::encodeNumber(std::uint8_t(layout[k]), std::round(values[k]));
            item.insert(item.end(), number.begin(), number.end());
        }
    }
    const double scale[] = {1e7, 1e7, 1e3, 1e3, 1e2, 1, 1e3, 1e2, 1};
    // TYPE tells a reader how to cut up the '?' rows, so it precedes them, as SCAL does.
    const Bytes items[] = {
        GPMFEncoder::string("STNM", "GPS (Lat., Long., Alt., 2D, 3D, days, secs, DOP, fix)"),
        GPMFEncoder::string("TYPE", layout), GPMFEncoder::leaf("SCAL", 'l', 1, scale),
        GPMFEncoder::pad(std::move(item))};
    return GPMFEncoder::nested("STRM", items);
}

// The GPMF of one metadata sample covering [t0, t1) seconds of the recording.
Bytes metadataSample(const CameraClipOptions& options, double t0, double t1) {
    std::vector<Bytes> device;
    const double id[] = {1};
    device.push_back(GPMFEncoder::leaf("DVID", 'L', 1, id));
    device.push_back(GPMFEncoder::string("DVNM", options.deviceName));
    device.push_back(options.gps9 ? gps9Stream(options, t0, t1) : gps5Stream(options, t0, t1));

    const auto acceleration = [&](double t) {
        // A caller's function replaces the default completely, so the lean then shows only in GRAV
        // unless the function includes it.
        if (options.acceleration) return options.acceleration(t);
        const Vector g = gravityVector(options, t);
        return Vector{g[0] * standardGravity, g[1] * standardGravity, g[2] * standardGravity};
    };
    const std::size_t motionRows = rowCount(options.motionRate, t1 - t0);
    device.push_back(motionStream("ACCL", "Accelerometer", "m/s\xC2\xB2", 418, motionRows, t0, t1,
                                  acceleration, options.temperature));
    device.push_back(motionStream("GYRO", "Gyroscope", "rad/s", 939, motionRows, t0, t1, options.rotation));
    // Components of a unit vector stay within -1 to 1, so scale 32767 uses the full 16-bit range
    // without passing it.
    device.push_back(motionStream("GRAV", "Gravity Vector", "", 32767, rowCount(options.gravityRate, t1 - t0),
                                  t0, t1, [&](double t) { return gravityVector(options, t); }));
    return GPMFEncoder::nested("DEVC", device);
}

// Cuts a chapter into one-second samples; chapterStart shifts their telemetry onto the clock of
// the whole recording.
MP4WriterTrack metadataTrack(const CameraClipOptions& options, double chapterStart, double length) {
    MP4WriterTrack track;
    track.kind = MP4WriterTrack::Kind::metadata;
    track.timescale = 1000;
    // A part second gets its own shorter sample: 2.5 s makes three. The small allowance stops
    // rounding noise just above a whole second from adding a nearly empty one.
    const auto samples = std::size_t(std::ceil(length - 1e-9));
    for (std::size_t j = 0; j < samples; ++j) {
        const double start = double(j), end = std::min(double(j + 1), length);
        track.samples.push_back(metadataSample(options, chapterStart + start, chapterStart + end));
        // Differences of rounded ends add up to the rounded chapter length: 2.5 s gives 1000, 1000
        // and 500 ms.
        track.durations.push_back(std::uint32_t(std::llround(end * 1000) - std::llround(start * 1000)));
    }
    return track;
}

} // namespace

std::string cameraChapterName(const CameraClipOptions& options, int chapter) {
    char name[32];
    // The recording number keeps its last four digits, so 12345 becomes 2345. The chapter is
    // padded to two digits but not cut, so 100 would take three.
    std::snprintf(name, sizeof name, "%02d%04d.MP4", chapter, options.recordingNumber % 10000);
    return options.prefix + name;
}

// Walks the closed route segment by segment and interpolates linearly within the one reached. The
// default loop is about 942 m round, so 100 s at 10 m/s ends some 58 m into the second lap.
CameraClipOptions::RoutePoint cameraClipPosition(const CameraClipOptions& options, double time) {
    const auto route = routeOf(options);
    std::vector<double> lengths;
    double total = 0;
    for (std::size_t i = 0; i < route.size(); ++i) {
        const auto& a = route[i];
        // The modulo joins the last point to the first.
        const auto& b = route[(i + 1) % route.size()];
        lengths.push_back(geo::distance(a.lat, a.lon, b.lat, b.lon));
        total += lengths.back();
    }
    // All points coincide, so there is nothing to move along, and fmod by zero would give NaN.
    if (total <= 0) return route.front();
    // A negative speed or time holds the rider at the first point.
    double along = std::fmod(std::max(0.0, options.speed * time), total);
    for (std::size_t i = 0; i < route.size(); ++i) {
        // The last segment takes whatever distance rounding has left over, with the weight capped
        // at 1. A segment of zero length gets weight 0, which avoids a division by zero.
        if (along <= lengths[i] || i + 1 == route.size()) {
            const double w = lengths[i] > 0 ? std::min(1.0, along / lengths[i]) : 0;
            const auto& a = route[i];
            const auto& b = route[(i + 1) % route.size()];
            return {a.lat + (b.lat - a.lat) * w, a.lon + (b.lon - a.lon) * w, a.alt + (b.alt - a.alt) * w};
        }
        along -= lengths[i];
    }
    return route.front();
}

std::vector<std::filesystem::path> writeCameraClip(const std::filesystem::path& folder,
                                                   const CameraClipOptions& options) {
    // The negated comparisons also reject NaN, which "<= 0" would let through. Width and height
    // must be even because the chroma planes are half as large.
    if (!(options.duration > 0) || options.frameRateNumerator <= 0 || options.frameRateDenominator <= 0 ||
        options.width < 16 || options.height < 16 || options.width % 2 != 0 || options.height % 2 != 0 ||
        (options.chapterDuration && !(*options.chapterDuration > 0)) || !(options.gpsRate > 0) ||
        !(options.motionRate > 0) || !(options.gravityRate > 0))
        throw std::invalid_argument("camera clip options out of range");
    const double chapterLength = options.chapterDuration.value_or(options.duration);
    const double frameDuration = double(options.frameRateDenominator) / options.frameRateNumerator;
    std::vector<std::filesystem::path> files;
    int firstFrame = 0;
    for (int chapter = 1;; ++chapter) {
        // Multiplying keeps chapter starts free of the error that repeated addition would build
        // up. For 5 s in chapters of 2 s the starts are 0, 2 and 4, and 6 ends the loop; the
        // tolerance avoids a sliver of a chapter from rounding.
        const double start = chapterLength * (chapter - 1);
        if (start >= options.duration - 1e-9) break;
        const double length = std::min(chapterLength, options.duration - start);
        std::vector<MP4WriterTrack> tracks;
        if (options.video) {
            // Rounded to whole frames, at least one: 1 s at 30000/1001 is 29.97 and gives 30. The
            // picture can thus be slightly longer or shorter than the telemetry.
            const int frames = std::max(1, int(std::lround(length / frameDuration)));
            tracks.push_back(encodeVideo(options, firstFrame, frames));
            firstFrame += frames;
        }
        tracks.push_back(metadataTrack(options, start, length));
        files.push_back(folder / cameraChapterName(options, chapter));
        // The chapter's own start goes along, not the start of the recording.
        writeMP4(files.back(), tracks, options.startUTC + std::chrono::duration<double>(start));
    }
    return files;
}

} // namespace vexa::test
