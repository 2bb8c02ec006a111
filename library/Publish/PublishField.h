#pragma once

#include "Publish/PublishPost.h"
#include "Publish/RideFacts.h"
#include "Publish/VideoChapter.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// The fields a title or text template can name, written "{name}", in menu order.
enum class PublishField {
    place,
    placeName,
    endPlace,
    region,
    date,
    time,
    sport,
    distance,
    movingTime,
    rideTime,
    topSpeed,
    averageSpeed,
    elevationGain,
    descent,
    highestPoint,
    maxLean,
    peakG,
    avgPower,
    maxPower,
    avgHeartRate,
    maxHeartRate,
    avgCadence,
    temperature,
    videoLength,
    clips,
    camera,
    music,
    rideName,
    project,
    chapters,
    links,
    hashtags,
};

inline constexpr size_t publishFieldCount = 32;

// The sections of the field menu; a group's raw value is its title.
enum class PublishFieldGroup { place, ride, rider, video, lists };

const std::array<PublishField, publishFieldCount>& allPublishFields();
inline constexpr std::array<PublishFieldGroup, 5> allPublishFieldGroups = {
    PublishFieldGroup::place, PublishFieldGroup::ride, PublishFieldGroup::rider, PublishFieldGroup::video,
    PublishFieldGroup::lists};

// The name written between the braces.
std::string_view rawValue(PublishField field);
std::optional<PublishField> publishField(std::string_view raw);
std::string token(PublishField field);
std::string_view title(PublishField field);
PublishFieldGroup group(PublishField field);

std::string_view rawValue(PublishFieldGroup group);
std::optional<PublishFieldGroup> publishFieldGroup(std::string_view raw);

// The text of every field for one post, keyed by field name; "" where a field
// has nothing to show. Dates and times are told in the post's time zone when
// the system knows it, else in the system's own; numbers follow the locale.
std::map<std::string, std::string> values(const PublishPost& post, const RideFacts& facts,
                                          const std::optional<std::vector<VideoChapter>>& chapters,
                                          const std::string& locale);

} // namespace vexa
