/*
 * Joins chapter files into one ride timeline and gives it telemetry from the camera, a GPX track
 * or an activity. load fills a Fields chapter by chapter, each starting where the one before
 * ended, and the constructor derives the duration, display size and series from it. withGPS goes
 * through that constructor again because its telemetry differs, while with copies the finished
 * ride and swaps only the id and extras.
 */
#include "Project/Ride.h"

#include "Activity/Activity.h"
#include "Core/VexaError.h"
#include "Telemetry/CameraTelemetry.h"
#include "Telemetry/GPXTrack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace vexa {
namespace {

constexpr double defaultFrameRate = 30;

// Transforms the four corners and measures their extent; the translation is left out because it
// cannot change a size. For 1920 x 1080 with a quarter turn (a 0, b 1, c -1, d 0), x runs from
// -1080 to 0 and y from 0 to 1920, giving 1080 x 1920.
Ride::Size boundingSize(Ride::Size size, const media::AffineTransform& t) {
    const std::array<std::pair<double, double>, 4> corners{
        {{0, 0}, {size.width, 0}, {0, size.height}, {size.width, size.height}}};
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (auto [x, y] : corners) {
        const double px = t.a * x + t.c * y, py = t.b * x + t.d * y;
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    return {std::abs(maxX - minX), std::abs(maxY - minY)};
}

// The camera stores the rate as a 32-bit float; a rate that is not a positive
// finite number falls back to the usual 30.
double usableFrameRate(double nominal) {
    // The trip through float gives the value a 32-bit field would hold: 29.97 becomes about
    // 29.9699993.
    const double widened = static_cast<double>(static_cast<float>(nominal));
    return std::isfinite(widened) && widened > 0 ? widened : defaultFrameRate;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Places a GPX track on the video by the file's creation date, falling back to
// the track's own first instant.
Telemetry gpxTelemetry(const std::filesystem::path& gpx, const std::optional<Date>& creationDate,
                       double duration, double offset) {
    const std::vector<GPXPoint> points = GPX::parseFile(gpx);
    std::optional<Date> zero = creationDate;
    if (!zero && !points.empty()) zero = points.front().date;
    // Reached when the file has no creation date and the track offers no first instant, so nothing
    // fixes ride time 0.
    if (!zero) throw VexaError::noTelemetry("cannot determine video start time to align GPX");
    return GPX::telemetry(points, *zero, duration, offset, true);
}

} // namespace

Ride::Ride(Fields fields)
    : id_(UUID::random()), name_(std::move(fields.name)), chapters_(std::move(fields.chapters)),
      naturalSize_(fields.naturalSize), preferredTransform_(fields.preferredTransform),
      frameRate_(fields.frameRate), creationDate_(fields.creationDate),
      telemetry_(std::make_shared<const Telemetry>(std::move(fields.telemetry))),
      gpxURL_(std::move(fields.gpxURL)), gpxOffset_(fields.gpxOffset),
      extras_(std::make_shared<const RideExtras>(std::move(fields.extras))) {
    // The sum must be complete before the series below is built, which takes duration_.
    for (const Chapter& chapter : chapters_)
        duration_ += chapter.duration;
    displaySize_ = boundingSize(naturalSize_, preferredTransform_);
    series_ = std::make_shared<const TelemetrySeries>(*telemetry_, duration_);
}

std::shared_ptr<const Ride> Ride::load(const std::vector<std::filesystem::path>& urls,
                                       const RideLoadOptions& options, std::stop_token stop,
                                       const Progress& progress) {
    if (urls.empty()) throw VexaError::invalidFile(std::nullopt, "no input files");

    Fields fields;
    double start = 0;
    for (size_t i = 0; i < urls.size(); ++i) {
        // Checked once per chapter, so a stop request takes effect before the next file is opened.
        throwIfStopped(stop);
        const std::filesystem::path& url = urls[i];
        auto asset = media::Asset::open(url);
        auto video = asset->firstTrack(media::MediaType::video);
        if (!video) throw VexaError::noVideo(url);
        // A negative length would pull later chapters back over earlier ones. NaN becomes 0 as
        // well, since max keeps its first argument when the comparison fails.
        const double duration = std::max(0.0, video->timeRange.duration.seconds());

        // No chapters yet means this is the first one, whose geometry, rate and date stand for the
        // whole ride; the test therefore has to come before the push_back.
        if (fields.chapters.empty()) {
            fields.naturalSize = {static_cast<double>(video->naturalWidth),
                                  static_cast<double>(video->naturalHeight)};
            fields.preferredTransform = video->preferredTransform;
            fields.frameRate = usableFrameRate(video->nominalFrameRate);
            fields.creationDate = asset->creationDate();
        }
        fields.chapters.push_back(
            Chapter{url, asset, start, duration, *video, asset->firstTrack(media::MediaType::audio)});

        if (!options.gpx) {
            // A chapter whose telemetry cannot be read still plays; it adds no data.
            try {
                if (auto telemetry = CameraTelemetry::extract(url, start))
                    fields.telemetry.append(*telemetry);
            } catch (const std::exception&) {
            }
        }
        // Moved on only after the chapter and its telemetry have used it. Chapters of 10 s and 20
        // s start at 0 and 10, and the 30 left at the end is the ride's length.
        start += duration;
        // The GPX track and the 10 Hz series take the last step.
        progress(static_cast<double>(i + 1) / static_cast<double>(urls.size() + 1));
    }

    // Has to wait for the loop, because `start` holds the full duration only then.
    if (options.gpx) {
        throwIfStopped(stop);
        fields.telemetry = gpxTelemetry(*options.gpx, fields.creationDate, start, options.gpxOffset);
    }
    fields.name = options.name ? *options.name : urls.front().stem().string();
    fields.gpxURL = options.gpx;
    fields.gpxOffset = options.gpxOffset;
    auto ride = std::make_shared<const Ride>(std::move(fields));
    // Reported after the constructor has built the series, the last of the work.
    progress(1);
    return ride;
}

std::vector<std::filesystem::path> Ride::goproChapters(const std::filesystem::path& url) {
    const std::string base = url.stem().string();
    // Two letters, a two-digit chapter and a four-digit recording number. The size test comes
    // first, so begin() + 2 stays in range.
    const bool chapterName = base.size() == 8 &&
                             (base.starts_with("GX") || base.starts_with("GH") || base.starts_with("GP")) &&
                             std::all_of(base.begin() + 2, base.end(), isDigit);
    if (!chapterName) return {url};

    // GX020123 splits into GX and 0123; the chapter digits in between are dropped and counted
    // afresh from 01, whichever chapter was passed in.
    const std::string prefix = base.substr(0, 2), number = base.substr(4, 4);
    const std::string extension = url.extension().string();
    std::vector<std::filesystem::path> found;
    for (int n = 1; n <= 99; ++n) {
        // Two digits and the terminator, enough because n stops at 99.
        char chapter[3];
        std::snprintf(chapter, sizeof chapter, "%02d", n);
        const std::filesystem::path candidate = url.parent_path() / (prefix + chapter + number + extension);
        // With an error code, a path that cannot be checked counts as absent instead of throwing.
        std::error_code error;
        if (std::filesystem::exists(candidate, error)) {
            found.push_back(candidate);
        } else if (!found.empty()) {
            // Missing numbers before the first hit are skipped, but a gap after it ends the
            // recording: with 02, 03 and 05 present, the result is 02 and 03.
            break;
        }
    }
    if (found.empty()) return {url};
    return found;
}

std::shared_ptr<const Ride> Ride::with(RideExtras extras) const {
    // Telemetry and series are immutable and shared; copying them would cost
    // far more than the extras themselves.
    std::shared_ptr<Ride> copy(new Ride(*this));
    copy->id_ = UUID::random();
    copy->extras_ = std::make_shared<const RideExtras>(std::move(extras));
    return copy;
}

std::shared_ptr<const Ride> Ride::withGPS(const Activity& activity, double offset) const {
    // Activity points a few seconds either side of the video still steer the
    // series' edges.
    constexpr double margin = 5;
    // Null when the activity has no such metric, which finiteAt accepts.
    auto channel = [&](ActivityMetric metric) -> const ActivityColumn* {
        auto it = activity.channels.find(metric);
        return it == activity.channels.end() ? nullptr : &it->second;
    };
    auto finiteAt = [](const ActivityColumn* values, size_t i) -> std::optional<double> {
        // A column may be shorter than the track; a row past its end reads as absent, like a value
        // that is not finite.
        if (!values || i >= values->size() || !std::isfinite((*values)[i])) return std::nullopt;
        return (*values)[i];
    };
    const ActivityColumn* altitude = channel(ActivityMetric::altitude);
    const ActivityColumn* speed = channel(ActivityMetric::speed);

    // Filled by position, so the order must match Fields. The empty telemetry is completed below,
    // and the GPX file and offset are dropped because the track now comes from the activity.
    Fields copy{name_,        chapters_, naturalSize_, preferredTransform_, frameRate_, creationDate_, {},
                std::nullopt, 0,         *extras_};
    Telemetry& telemetry = copy.telemetry;
    telemetry.accel = telemetry_->accel;
    telemetry.gyro = telemetry_->gyro;
    telemetry.deviceName = telemetry_->deviceName;
    telemetry.accelAxisOrder = telemetry_->accelAxisOrder;
    // The shortest column sets the limit, so no row reads past the end of another.
    const size_t rows = std::min({activity.times.size(), activity.lat.size(), activity.lon.size()});
    for (size_t i = 0; i < rows; ++i) {
        const double lat = activity.lat[i], lon = activity.lon[i];
        if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
        // `offset` is the activity time at which the video starts: with 30, a point at 42 s lands
        // at 12 s on the ride.
        const double t = activity.times[i] - offset;
        // Written as a negated range so that a NaN time is skipped too. A ride of 60 s keeps
        // points from -5 to 65.
        if (!(t >= -margin && t <= duration_ + margin)) continue;
        // A missing altitude becomes 0, while a missing speed stays absent.
        telemetry.gps.push_back(
            GPSPoint{t, lat, lon, finiteAt(altitude, i).value_or(0), finiteAt(speed, i), 3, std::nullopt});
    }
    telemetry.source = Telemetry::Source::activity;
    // The same shift as for the points: ride time 0 is `offset` seconds after the activity began.
    telemetry.utcAtZero = activity.start + std::chrono::duration<double>(offset);
    return std::make_shared<const Ride>(std::move(copy));
}

std::vector<std::filesystem::path> Ride::urls() const {
    std::vector<std::filesystem::path> result;
    for (const Chapter& chapter : chapters_)
        result.push_back(chapter.url);
    return result;
}

bool Ride::hasAudio() const {
    return std::any_of(chapters_.begin(), chapters_.end(),
                       [](const Chapter& c) { return c.audioTrack.has_value(); });
}

std::optional<Date> Ride::startDate() const {
    return telemetry_->utcAtZero ? telemetry_->utcAtZero : creationDate_;
}

int Ride::orientation() const {
    const media::AffineTransform& t = preferredTransform_;
    // Rounding absorbs the tiny residues of computed rotations; a resulting -0 still compares
    // equal to 0.
    const std::array<double, 4> r{std::round(t.a), std::round(t.b), std::round(t.c), std::round(t.d)};
    if (r == std::array<double, 4>{0, 1, -1, 0}) return 6;
    if (r == std::array<double, 4>{0, -1, 1, 0}) return 8;
    if (r == std::array<double, 4>{-1, 0, 0, -1}) return 3;
    // Everything else, mirrored transforms included, counts as upright.
    return 1;
}

} // namespace vexa
