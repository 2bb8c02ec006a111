/*
 * Turns GPX or TCX text into an Activity by letting the XML reader push events into a Delegate.
 * Start tags open a point and read attributes, character data gathers in one shared buffer, and
 * end tags use that buffer, since an element's text is complete only there. While a point is open,
 * end tags fill it; otherwise they supply name, sport and device. After the parse, decode hands
 * the gathered results to Activity::build.
 */
#include "Activity/TrackXML.h"

#include "Core/VexaError.h"
#include "platform/format/InternetDate.h"

#include <charconv>

namespace vexa::TrackXML {

namespace {

constexpr std::string_view blanks = " \t\r\n";

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A number only when the whole text forms one.
double number(std::string_view text) {
    // std::from_chars takes a minus sign but no plus, so "+12.5" would otherwise count as missing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = Activity::missing;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must use up the whole text: "12 m" stops after 12 and gives missing, as do empty and
    // out-of-range numbers.
    if (error != std::errc() || end != text.data() + text.size()) return Activity::missing;
    return value;
}

std::optional<Date> date(std::string_view text) {
    auto instant = format::parseInternetDate(text);
    if (!instant) return std::nullopt;
    return Date(instant->time_since_epoch());
}

std::optional<std::string> nonEmpty(std::string_view value) {
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

// Expects names already lower-cased and without prefix. "value" is too general to stand alone, so
// it counts as heart rate only directly inside heartratebpm, not inside an average or maximum.
std::optional<ActivityMetric> channelOf(std::string_view local, std::string_view parent) {
    using M = ActivityMetric;
    if (local == "ele" || local == "altitudemeters") return M::altitude;
    if (local == "distancemeters") return M::distance;
    if (local == "hr" || local == "heartrate") return M::heartRate;
    if (local == "value" && parent == "heartratebpm") return M::heartRate;
    if (local == "cad" || local == "cadence" || local == "runcadence") return M::cadence;
    if (local == "power" || local == "watts" || local == "powerinwatts") return M::power;
    if (local == "atemp" || local == "temp" || local == "temperature" || local == "wtemp")
        return M::temperature;
    if (local == "speed") return M::speed;
    return std::nullopt;
}

bool isPoint(std::string_view local) {
    return local == "trkpt" || local == "rtept" || local == "trackpoint";
}

} // namespace

std::string localName(std::string_view qualifiedName) {
    std::string_view piece = qualifiedName;
    std::string_view rest = qualifiedName;
    bool found = false;
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string_view part = rest.substr(0, colon);
        // Empty pieces are passed over, so "ns3:HR" ends with "HR" and "gpx:" keeps "gpx".
        if (!part.empty()) piece = part, found = true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    // A name made only of colons has no piece and is kept whole.
    if (!found) piece = qualifiedName;
    std::string result(piece);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// The date given here is a placeholder until the point closes. Clearing pointDate keeps a point
// without a time from inheriting the previous point's.
void Delegate::openPoint(double lat, double lon) {
    point.emplace(Date{});
    point->lat = lat;
    point->lon = lon;
    pointDate.reset();
}

void Delegate::startElement(const format::XmlReader::Element& element) {
    path.push_back(localName(element.name));
    // Drops the parent's text so far, such as indentation, so the new element starts with an empty
    // buffer.
    text.clear();
    const std::string& local = path.back();
    auto attribute = [&](std::string_view key) { return element.attribute(key); };
    if (local == "trkpt" || local == "rtept") {
        auto lat = attribute("lat");
        auto lon = attribute("lon");
        openPoint(lat ? number(*lat) : Activity::missing, lon ? number(*lon) : Activity::missing);
    } else if (local == "trackpoint") {
        // A trackpoint has its position in child elements, so both coordinates stay missing until
        // their end tags arrive.
        openPoint(Activity::missing, Activity::missing);
    } else if (local == "lap") {
        if (auto start = attribute("StartTime"))
            if (auto lap = date(*start)) laps.push_back(*lap);
    } else if (local == "activity") {
        if (!sport)
            if (auto value = attribute("Sport")) sport = std::string(*value);
    } else if (local == "gpx") {
        if (auto creator = attribute("creator"); creator && !creator->empty()) device = std::string(*creator);
    }
}

void Delegate::characters(std::string_view data) {
    text.append(data);
}

void Delegate::setChannel(ActivityMetric metric, std::string_view value) {
    point->setValue(metric, number(value));
}

// Runs only while a point is open. Every child writes into that point, and the point's own end tag
// completes it.
void Delegate::endInPoint(std::string_view local, std::string_view value, std::string_view parent) {
    if (local == "time") {
        pointDate = date(value);
    } else if (local == "latitudedegrees") {
        point->lat = number(value);
    } else if (local == "longitudedegrees") {
        point->lon = number(value);
    } else if (isPoint(local)) {
        // A point without a readable time is dropped; one without a position is still kept.
        if (pointDate) {
            point->date = *pointDate;
            samples.push_back(*point);
        }
        // Closing the point sends later end tags to endOutsidePoint again.
        point.reset();
    } else if (auto metric = channelOf(local, parent)) {
        setChannel(*metric, value);
    }
}

// The first non-empty name wins, so a metadata name that comes before the track's is kept.
void Delegate::endOutsidePoint(std::string_view local, std::string_view value, std::string_view parent) {
    if (local == "name" && !name && (parent == "trk" || parent == "metadata"))
        name = nonEmpty(value);
    else if (local == "type" && !sport && parent == "trk")
        sport = nonEmpty(value);
    else if (local == "name" && parent == "creator")
        device = nonEmpty(value);
}

void Delegate::endElement(std::string_view qualifiedName, std::string_view) {
    const std::string local = localName(qualifiedName);
    const std::string_view value = trimmed(text);
    // The closing element is still last on the path, so its parent is the one before it; the pop
    // must wait until after the handlers.
    const std::string_view parent =
        path.size() >= 2 ? std::string_view(path[path.size() - 2]) : std::string_view();
    if (point)
        endInPoint(local, value, parent);
    else
        endOutsidePoint(local, value, parent);
    if (!path.empty()) path.pop_back();
    // Cleared last because value is a view into this buffer.
    text.clear();
}

std::optional<Activity> decode(std::string_view bytes, std::string name) {
    Delegate delegate;
    try {
        format::XmlReader::parse(bytes, delegate);
    } catch (const format::XmlError& error) {
        const std::string& description = error.description();
        throw VexaError::invalidFile(std::nullopt,
                                     "XML parse error: " + (description.empty() ? "unknown" : description));
    }
    return Activity::build(delegate.name ? *delegate.name : std::move(name), std::move(delegate.samples),
                           delegate.laps, std::move(delegate.device), std::move(delegate.sport));
}

} // namespace vexa::TrackXML
