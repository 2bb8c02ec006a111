/*
 * Converts a ride's tuning to and from JSON, starting from the defaults when reading, so keys that
 * are absent leave a setting as it was. Pins and spans go through their own small readers. Values
 * aren't brought into range here; EngineTracking clamps them where it uses them.
 */
#include "Engine/EngineTuning.h"

#include "Core/CountCap.h"

#include <algorithm>

namespace vexa {
namespace {

// The braces fill Pin's fields in declared order. Time and RPM are both doubles, so reordering the
// struct would swap them without a compile error.
EngineTuning::Pin readPin(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("id", readUUID), object.required("time", readNumber),
            object.required("rpm", readNumber)};
}

EngineTuning::Span readSpan(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("id", readUUID), object.required("start", readNumber),
            object.required("end", readNumber), object.optional("gear", readInteger)};
}

} // namespace

EngineTuning::Span EngineTuning::Span::make(double a, double b, std::optional<int64_t> gear) {
    // make(30, 10) gives a span from 10 to 30 with a fresh id.
    return {UUID::random(), std::min(a, b), std::max(a, b), gear};
}

bool EngineTuning::hasDefaultSettings() const {
    const EngineTuning defaults;
    // The two switches are tested directly because both default to true; changing a default means
    // changing this line too.
    return smoothing == defaults.smoothing && gearTrust == defaults.gearTrust &&
           readings == defaults.readings && fillFromGears && leaveOutTalking;
}

JSON EngineTuning::toJSON() const {
    const auto pinJSON = [](const Pin& pin) -> JSON {
        return {{"id", pin.id.text()}, {"time", pin.time}, {"rpm", pin.rpm}};
    };
    const auto spanJSON = [](const Span& span) {
        JSON json = {{"id", span.id.text()}, {"start", span.start}, {"end", span.end}};
        // The key is written for a known gear alone, since its absence is what marks a span as no
        // engine.
        if (span.gear) json["gear"] = *span.gear;
        return json;
    };
    return {{"smoothing", smoothing},
            {"gearTrust", gearTrust},
            {"readings", readings},
            {"fillFromGears", fillFromGears},
            {"leaveOutTalking", leaveOutTalking},
            {"pins", writeList(pins, pinJSON)},
            {"spans", writeList(spans, spanJSON)},
            {"hiddenLines", hiddenLines}};
}

EngineTuning EngineTuning::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    EngineTuning tuning;
    object.replace("smoothing", tuning.smoothing, readNumber);
    object.replace("gearTrust", tuning.gearTrust, readNumber);
    object.replace("readings", tuning.readings, readNumber);
    object.replace("fillFromGears", tuning.fillFromGears, readBool);
    object.replace("leaveOutTalking", tuning.leaveOutTalking, readBool);
    // The list replaces the default one as a whole, and its length limit is passed to the reader.
    object.replace("pins", tuning.pins, listReader(mostMarks, readPin));
    object.replace("spans", tuning.spans, listReader(mostMarks, readSpan));
    object.replace("hiddenLines", tuning.hiddenLines, listReader(mostFew, readNumber));
    return tuning;
}

} // namespace vexa
