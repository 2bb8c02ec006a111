#pragma once

#include <QString>
#include <array>
#include <string_view>

namespace vexa::app {

// The sections of the Data tab, in their order, by the camera's stream keys.
enum class StreamGroup { motion, location, content, audio, camera, other };

inline constexpr std::array<StreamGroup, 6> allStreamGroups = {StreamGroup::motion,  StreamGroup::location,
                                                               StreamGroup::content, StreamGroup::audio,
                                                               StreamGroup::camera,  StreamGroup::other};

// The group of a four-character stream key (whole, case-sensitive); unknown keys are `other`.
StreamGroup streamGroup(std::string_view key);
// "Motion", "Location", "Content", "Audio", "Camera", "Other".
QString title(StreamGroup group);

} // namespace vexa::app
