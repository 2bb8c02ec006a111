/*
 * Holds the choices a comparison is made with, which are its mode, lane layout and sound, along
 * with their stored texts and, for mode and layout, titles for display. Each choice converts to
 * text and back through a pair of functions that must be changed together. An unknown text gives
 * no value instead of a default, so the caller decides what to fall back on.
 */
#pragma once

#include "platform/image/Geometry.h"

#include <array>
#include <optional>
#include <string_view>

namespace vexa {

// How two compared rides play: in real time, or held at the same route position.
enum class CompareMode { race, positionLocked };
// Kept in step with the enum by hand: a new mode has to be added here and in the functions below.
inline constexpr std::array<CompareMode, 2> allCompareModes = {CompareMode::race,
                                                               CompareMode::positionLocked};

// Anything but race is written as positionLocked, so a third mode would need its own case.
inline std::string_view rawValue(CompareMode mode) {
    return mode == CompareMode::race ? "race" : "positionLocked";
}

inline std::string_view title(CompareMode mode) {
    return mode == CompareMode::race ? "Race (real time)" : "Position-locked";
}

// The match is exact and case counts: "Race" gives nothing.
inline std::optional<CompareMode> compareMode(std::string_view raw) {
    if (raw == "race") return CompareMode::race;
    if (raw == "positionLocked") return CompareMode::positionLocked;
    return std::nullopt;
}

// How the two lanes share the frame.
enum class CompareLayout { sideBySide, stacked };
inline constexpr std::array<CompareLayout, 2> allCompareLayouts = {CompareLayout::sideBySide,
                                                                   CompareLayout::stacked};

inline std::string_view rawValue(CompareLayout layout) {
    return layout == CompareLayout::sideBySide ? "sideBySide" : "stacked";
}

inline std::string_view title(CompareLayout layout) {
    return layout == CompareLayout::sideBySide ? "Side by side" : "Stacked";
}

// Accepts exactly the two texts that rawValue writes for a layout.
inline std::optional<CompareLayout> compareLayout(std::string_view raw) {
    if (raw == "sideBySide") return CompareLayout::sideBySide;
    if (raw == "stacked") return CompareLayout::stacked;
    return std::nullopt;
}

// Portrait frames stack the lanes; square and landscape frames put them side by side.
inline CompareLayout automaticLayout(image::Size size) {
    // A square frame such as 1080 by 1080 passes the >= test and gets side by side.
    return size.width >= size.height ? CompareLayout::sideBySide : CompareLayout::stacked;
}

// Whose sound a comparison plays.
enum class CompareAudio { a, b, none };
inline constexpr std::array<CompareAudio, 3> allCompareAudios = {CompareAudio::a, CompareAudio::b,
                                                                 CompareAudio::none};

inline std::string_view rawValue(CompareAudio audio) {
    switch (audio) {
    case CompareAudio::a:
        return "a";
    case CompareAudio::b:
        return "b";
    // Leaves the switch for the shared return, so every path yields a text.
    case CompareAudio::none:
        break;
    }
    return "none";
}

inline std::optional<CompareAudio> compareAudio(std::string_view raw) {
    if (raw == "a") return CompareAudio::a;
    if (raw == "b") return CompareAudio::b;
    // "none" is a real choice, a silent comparison, and differs from the empty result for an
    // unknown text.
    if (raw == "none") return CompareAudio::none;
    return std::nullopt;
}

} // namespace vexa
