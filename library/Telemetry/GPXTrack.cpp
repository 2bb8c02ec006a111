/*
 * Reads timed track points from GPX XML and places them on the video's timeline. The parser drives
 * TrackHandler with start, text and end events: a point opens at trkpt, gathers values as its
 * inner elements end, and is kept or dropped at its closing tag. parseFile and parse share
 * readPoints, which converts XML errors and sorts by date. telemetry relies on that order, since
 * placement takes the first and last points as the ends of the track.
 */
#include "Telemetry/GPXTrack.h"

#include "Core/VexaError.h"
#include "platform/format/DecimalNumber.h"
#include "platform/format/InternetDate.h"
#include "platform/format/XmlReader.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vexa::GPX {
namespace {

// Texts we read are numbers and dates; anything longer is not one of them and
// is not kept, so a huge text node cannot grow memory.
constexpr size_t maxValueLength = 256;

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Ignores case and whatever precedes the suffix, so "gpxtpx:Speed" matches. The cast to unsigned
// char is needed because tolower is undefined for negative char values.
bool endsInSpeed(std::string_view name) {
    constexpr std::string_view suffix = "speed";
    if (name.size() < suffix.size()) return false;
    auto tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Collects track points from parser events. Names are matched as written:
// "trkpt", "ele" and "time" without a prefix; any element ending in "speed".
class TrackHandler : public format::XmlReader::Handler {
  public:
    std::vector<GPXPoint> points;

    void startElement(const format::XmlReader::Element& element) override {
        clearText();
        if (element.name != "trkpt") return;
        auto number = [&](std::string_view key) {
            auto text = element.attribute(key);
            return text ? format::parseDecimal(*text) : std::nullopt;
        };
        auto lat = number("lat"), lon = number("lon");
        // Without both coordinates no point is opened, and endElement then skips the values inside
        // it.
        if (lat && lon) current_ = Open{*lat, *lon, 0, std::nullopt, std::nullopt};
    }

    void characters(std::string_view data) override {
        // One text may arrive in several pieces, so they are appended. The flag stays set until
        // the next tag: after 200 bytes a piece of 100 is refused, and a later piece of 10 is
        // refused too instead of being joined to a text with a hole in it.
        if (overlong_ || text_.size() + data.size() > maxValueLength) {
            overlong_ = true;
            return;
        }
        text_ += data;
    }

    void endElement(std::string_view name, std::string_view) override {
        if (current_) {
            // An overlong text reads as no value at all.
            const std::string_view value = overlong_ ? std::string_view() : trimmed(text_);
            if (name == "ele") {
                current_->ele = format::parseDecimal(value).value_or(0);
            } else if (name == "time") {
                // An unreadable date leaves this field empty, and the point is then dropped at its
                // closing tag.
                current_->date = format::parseInternetDate(value);
            } else if (endsInSpeed(name)) {
                current_->speed = format::parseDecimal(value);
            } else if (name == "trkpt") {
                if (current_->date)
                    points.push_back(
                        {*current_->date, current_->lat, current_->lon, current_->ele, current_->speed});
                current_.reset();
            }
        }
        clearText();
    }

  private:
    struct Open {
        double lat = 0;
        double lon = 0;
        double ele = 0;
        std::optional<Date> date;
        std::optional<double> speed;
    };

    void clearText() {
        text_.clear();
        overlong_ = false;
    }

    std::optional<Open> current_;
    std::string text_;
    bool overlong_ = false;
};

template <typename Parse> std::vector<GPXPoint> readPoints(Parse&& parse) {
    TrackHandler handler;
    try {
        parse(handler);
    } catch (const format::XmlError& error) {
        throw VexaError::invalidFile(std::nullopt, std::string("GPX parse error: ") + error.what());
    }
    std::stable_sort(handler.points.begin(), handler.points.end(),
                     [](const GPXPoint& a, const GPXPoint& b) { return a.date < b.date; });
    return std::move(handler.points);
}

double secondsBetween(Date from, Date to) {
    return (to - from).count();
}

constexpr double halfHour = 1800;
constexpr int maxHalfHours = 28;

// The offset that places the track on the video: the given one when the two
// already meet, else the half-hour shift with the largest overlap (the
// nearest-to-minus-14-h one among equals), else the given one.
double placementOffset(const std::vector<GPXPoint>& points, Date zeroDate, double duration, double offset) {
    // With offset o the track covers [o + a, o + b] on the ride timeline. The points must be
    // sorted and not empty.
    const double a = secondsBetween(zeroDate, points.front().date);
    const double b = secondsBetween(zeroDate, points.back().date);
    // Length shared with [0, duration]; a gap comes out negative. With duration 600, a = 3600, b =
    // 4200 and offset 0 it is 600 - 3600 = -3000. At k = -2 the candidate -3600 gives 600 - 0 =
    // 600, so the track moves back an hour. A single point has a == b and no positive overlap, so
    // it keeps the given offset.
    auto overlap = [&](double o) { return std::min(duration, o + b) - std::max(0.0, o + a); };
    if (overlap(offset) > 0) return offset;
    // Starting at 0 means that a shift which merely touches the video, or misses it, is not taken.
    double best = offset, bestOverlap = 0;
    for (int k = -maxHalfHours; k <= maxHalfHours; ++k) {
        if (k == 0) continue;
        const double candidate = offset + halfHour * k;
        const double covered = overlap(candidate);
        if (covered > bestOverlap) best = candidate, bestOverlap = covered;
    }
    return best;
}

} // namespace

std::vector<GPXPoint> parseFile(const std::filesystem::path& file) {
    return readPoints([&](TrackHandler& handler) { format::XmlReader::parseFile(file, handler); });
}

std::vector<GPXPoint> parse(std::string_view data) {
    return readPoints([&](TrackHandler& handler) { format::XmlReader::parse(data, handler); });
}

Telemetry telemetry(const std::vector<GPXPoint>& points, Date zeroDate, double duration, double offset,
                    bool autoTimezoneFix) {
    const double o =
        autoTimezoneFix && !points.empty() ? placementOffset(points, zeroDate, duration, offset) : offset;
    Telemetry result;
    result.gps.reserve(points.size());
    for (const GPXPoint& p : points)
        result.gps.push_back(GPSPoint{o + secondsBetween(zeroDate, p.date), p.lat, p.lon, p.ele, p.speed,
                                      std::nullopt, std::nullopt});
    // Solves o + (date - zeroDate) = 0 for the date, with any half-hour shift included: for o =
    // -3600, ride time 0 falls 3600 seconds after zeroDate.
    result.utcAtZero = zeroDate - std::chrono::duration<double>(o);
    result.source = Telemetry::Source::gpx;
    return result;
}

} // namespace vexa::GPX
