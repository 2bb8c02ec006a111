/*
 * Holds the catalogue of fields a template can name and works out each field's text for one post.
 * A table gives every field its name, title and group, and the lookups in both directions read it.
 * Filling in the texts first settles the time zone and place wording, then passes each fact
 * through a presence test and a writer. A fact that is missing, fails its test or cannot be
 * written ends up as "", so one bad number does not spoil the other fields.
 */
#include "Publish/PublishField.h"

#include "Core/TimeFormat.h"
#include "Publish/FactFormatter.h"
#include "Publish/WholeNumber.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/format/FixedNumber.h"
#include "platform/format/UnicodeText.h"
#include "platform/geo/Gazetteer.h"

#include <cmath>

namespace vexa {
namespace {

struct FieldInfo {
    std::string_view name;
    std::string_view title;
    PublishFieldGroup group;
};

// Rows are found by the enum's numeric value, so they must stand in the order of PublishField.
// Swapping two rows would give both fields the other's name and title. With fewer rows than
// publishFieldCount this would still compile and leave empty entries at the end, so the enum, the
// count and the table change together.
constexpr std::array<FieldInfo, publishFieldCount> fields = {{
    {"place", "Place, with state", PublishFieldGroup::place},
    {"placeName", "Place", PublishFieldGroup::place},
    {"endPlace", "Where it ends", PublishFieldGroup::place},
    {"region", "State", PublishFieldGroup::place},
    {"date", "Date", PublishFieldGroup::place},
    {"time", "Start time", PublishFieldGroup::place},
    {"sport", "Sport", PublishFieldGroup::place},
    {"distance", "Distance", PublishFieldGroup::ride},
    {"movingTime", "Moving time", PublishFieldGroup::ride},
    {"rideTime", "Ride time", PublishFieldGroup::ride},
    {"topSpeed", "Top speed", PublishFieldGroup::ride},
    {"averageSpeed", "Average speed", PublishFieldGroup::ride},
    {"elevationGain", "Climbing", PublishFieldGroup::ride},
    {"descent", "Descent", PublishFieldGroup::ride},
    {"highestPoint", "Highest point", PublishFieldGroup::ride},
    {"maxLean", "Max lean", PublishFieldGroup::rider},
    {"peakG", "Peak G-force", PublishFieldGroup::rider},
    {"avgPower", "Average power", PublishFieldGroup::rider},
    {"maxPower", "Max power", PublishFieldGroup::rider},
    {"avgHeartRate", "Average heart rate", PublishFieldGroup::rider},
    {"maxHeartRate", "Max heart rate", PublishFieldGroup::rider},
    {"avgCadence", "Average cadence", PublishFieldGroup::rider},
    {"temperature", "Temperature", PublishFieldGroup::rider},
    {"videoLength", "Video length", PublishFieldGroup::video},
    {"clips", "Number of clips", PublishFieldGroup::video},
    {"camera", "Camera", PublishFieldGroup::video},
    {"music", "Song", PublishFieldGroup::video},
    {"rideName", "Ride name", PublishFieldGroup::video},
    {"project", "Project name", PublishFieldGroup::video},
    {"chapters", "Chapters (YouTube)", PublishFieldGroup::lists},
    {"links", "Links", PublishFieldGroup::lists},
    {"hashtags", "Hashtags", PublishFieldGroup::lists},
}};

// Counts through the values from 0, which relies on the enum having no explicit numbers or gaps.
const std::array<PublishField, publishFieldCount> allFields = [] {
    std::array<PublishField, publishFieldCount> list{};
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = static_cast<PublishField>(i);
    return list;
}();

// A fact's text when it is present and passes the test; "" otherwise.
template <typename Test, typename Write>
std::string when(const std::optional<double>& fact, Test test, Write write) {
    // The test runs only on a fact that is present, and the writer only on one that passes, so
    // neither has to handle a missing value.
    return fact && test(*fact) ? write(*fact) : "";
}

// For facts where zero or less is still worth telling, such as a temperature of 0 °C or a highest
// point below sea level. NaN passes as well, so the writers used with it must turn that into ""
// themselves, as FactFormatter and roundedWith do.
bool any(double) {
    return true;
}

// NaN fails this comparison, but infinity passes and is left to the writer.
bool positive(double value) {
    return value > 0;
}

// Keeps out facts too small to mention: a climb of 0.6 m leaves its field empty.
bool atLeastOne(double value) {
    return value >= 1;
}

// Rounded, in plain digits, with its unit; "" when it cannot be rounded.
auto roundedWith(std::string_view unit) {
    // The lambda holds a view of the unit, not a copy, so the unit's text must outlive it; the
    // callers pass literals.
    return [unit](double value) {
        const auto whole = wholeNumber(value);
        return whole ? std::to_string(*whole) + std::string(unit) : std::string();
    };
}

std::string linkLines(const std::vector<PublishLink>& links) {
    std::string text;
    for (const PublishLink& link : links) {
        // A link without an address is skipped before the line break is added, so it leaves no
        // empty line. Trimming serves this test only; the address is written as stored.
        if (format::trimSpacesAndTabs(link.url).empty()) continue;
        if (!text.empty()) text += '\n';
        // A labelled link reads "label: address", an unlabelled one just the address.
        if (!link.label.empty()) text.append(link.label).append(": ");
        text += link.url;
    }
    return text;
}

// The post's zone, else the zone at the ride's first fix: the computer's zone
// only for a ride without a position.
std::string rideZone(const PublishPost& post, const RideFacts& facts) {
    // A stored zone the system does not know is passed over instead of being used for the clock.
    if (post.timeZone && format::isKnownTimeZone(*post.timeZone)) return *post.timeZone;
    // A start for which the lookup finds no zone also falls through to the system's zone.
    if (facts.start)
        if (auto zone = geo::timeZoneAt(facts.start->lat, facts.start->lon)) return *std::move(zone);
    return format::currentTimeZone();
}

} // namespace

const std::array<PublishField, publishFieldCount>& allPublishFields() {
    return allFields;
}

// The field's value is used as an index without a range check, so it must be one of the named
// cases.
std::string_view rawValue(PublishField field) {
    return fields[static_cast<size_t>(field)].name;
}

// Matches the bare name, without braces, and is the inverse of rawValue. For "topSpeed" it finds
// row 10, which is PublishField::topSpeed.
std::optional<PublishField> publishField(std::string_view raw) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == raw) return static_cast<PublishField>(i);
    return std::nullopt;
}

std::string token(PublishField field) {
    return "{" + std::string(rawValue(field)) + "}";
}

std::string_view title(PublishField field) {
    return fields[static_cast<size_t>(field)].title;
}

PublishFieldGroup group(PublishField field) {
    return fields[static_cast<size_t>(field)].group;
}

// These texts serve both as section titles and as the names publishFieldGroup reads, so rewording
// one also changes what can be read back.
std::string_view rawValue(PublishFieldGroup group) {
    switch (group) {
    case PublishFieldGroup::place:
        return "Place and time";
    case PublishFieldGroup::ride:
        return "Ride";
    case PublishFieldGroup::rider:
        return "Rider and bike";
    case PublishFieldGroup::video:
        return "Video";
    case PublishFieldGroup::lists:
        return "Lists";
    }
    return "Ride";
}

std::optional<PublishFieldGroup> publishFieldGroup(std::string_view raw) {
    for (PublishFieldGroup group : allPublishFieldGroups)
        if (rawValue(group) == raw) return group;
    return std::nullopt;
}

// Every field is set, even when its text is "", so a lookup by a valid field name always finds an
// entry. A new field needs its own line here as well as its table row.
std::map<std::string, std::string> values(const PublishPost& post, const RideFacts& facts,
                                          const std::optional<std::vector<VideoChapter>>& chapters,
                                          const std::string& locale) {
    // Filled by position, so the order has to follow FactFormatter's members: units, locale, time
    // zone.
    const FactFormatter formatter{post.units, locale, rideZone(post, facts)};
    const PlaceDetail detail = post.placeDetail;
    // Both full wordings are made up front because the end place is left out when it reads the
    // same as the start. The comparison is on the worded text, so two towns in one state count as
    // the same place at `region` detail. An end without a start is still shown.
    const std::string startFull = post.startPlace ? post.startPlace->full(detail) : "";
    const std::string endFull = post.endPlace ? post.endPlace->full(detail) : "";

    std::map<std::string, std::string> text;
    // Average speed is worked out here from distance and moving time: 36000 m in 3600 s is 10 m/s,
    // or 36 km/h. It needs more than one second of moving time, which also rules out dividing by
    // zero.
    auto set = [&](PublishField field, std::string value) {
        text[std::string(rawValue(field))] = std::move(value);
    };
    set(PublishField::place, startFull);
    set(PublishField::placeName, post.startPlace ? post.startPlace->shortName(detail) : "");
    set(PublishField::endPlace, post.endPlace && !(post.startPlace && startFull == endFull) ? endFull : "");
    set(PublishField::region,
        detail != PlaceDetail::none && post.startPlace ? post.startPlace->region.value_or("") : "");
    set(PublishField::date, facts.date ? formatter.date(*facts.date) : "");
    set(PublishField::time, facts.date ? formatter.time(*facts.date) : "");
    set(PublishField::sport, std::string(format::trimSpacesAndTabs(post.sport)));
    set(PublishField::distance,
        when(facts.distance, positive, [&](double v) { return formatter.distance(v); }));
    set(PublishField::movingTime,
        when(facts.movingTime, positive, [&](double v) { return formatter.duration(v); }));
    set(PublishField::rideTime,
        when(facts.rideTime, positive, [&](double v) { return formatter.duration(v); }));
    set(PublishField::topSpeed, when(facts.topSpeed, positive, [&](double v) { return formatter.speed(v); }));
    set(PublishField::averageSpeed,
        facts.distance && facts.movingTime && *facts.movingTime > 1 && *facts.distance > 0
            ? formatter.speed(*facts.distance / *facts.movingTime)
            : "");
    set(PublishField::elevationGain,
        when(facts.elevationGain, atLeastOne, [&](double v) { return formatter.height(v); }));
    set(PublishField::descent,
        when(facts.elevationLoss, atLeastOne, [&](double v) { return formatter.height(v); }));
    set(PublishField::highestPoint,
        when(facts.highestPoint, any, [&](double v) { return formatter.height(v); }));
    set(PublishField::maxLean, when(facts.maxLean, atLeastOne, roundedWith("°")));
    set(PublishField::peakG, when(
                                 facts.peakG, [](double v) { return std::isfinite(v); },
                                 [](double v) { return format::fixed(v, 1) + " g"; }));
    set(PublishField::avgPower, when(facts.avgPower, any, roundedWith(" W")));
    set(PublishField::maxPower, when(facts.maxPower, any, roundedWith(" W")));
    set(PublishField::avgHeartRate, when(facts.avgHeartRate, any, roundedWith(" bpm")));
    set(PublishField::maxHeartRate, when(facts.maxHeartRate, any, roundedWith(" bpm")));
    set(PublishField::avgCadence, when(facts.avgCadence, any, roundedWith(" rpm")));
    set(PublishField::temperature,
        when(facts.temperature, any, [&](double v) { return formatter.temperature(v); }));
    set(PublishField::videoLength, when(
                                       facts.videoLength, [](double v) { return v > 0 && std::isfinite(v); },
                                       [](double v) { return TimeFormat::clock(v, false); }));
    set(PublishField::clips, facts.clips ? std::to_string(*facts.clips) : "");
    set(PublishField::camera, facts.camera.value_or(""));
    set(PublishField::music, facts.music.value_or(""));
    set(PublishField::rideName, facts.rideName.value_or(""));
    set(PublishField::project, facts.project.value_or(""));
    set(PublishField::chapters, chapters ? YouTubeChapters::text(*chapters) : "");
    set(PublishField::links, linkLines(post.links));
    set(PublishField::hashtags, post.hashtagText());
    return text;
}

} // namespace vexa
