/*
 * Holds one ride's engine reading as parallel per-frame series, answers questions about it and
 * converts it to and from JSON and CSV. A look-up turns a time into a frame index through frame(),
 * then takes that index into the series it needs. The rpm series decides how many frames there
 * are; a shorter companion series yields a default value instead of an out-of-range access. Gear
 * lines are stored by index and become gear numbers through gearNumber(), which the look-ups,
 * totals and CSV share. Reading and writing both go through fromJSON() and toJSON(), so their keys
 * must stay in step.
 */
#include "Engine/EngineAnalysis.h"

#include "Core/CountCap.h"
#include "Core/KnownKeys.h"
#include "platform/format/AtomicFile.h"
#include "platform/format/FixedNumber.h"
#include "platform/format/InternetDate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace vexa {
namespace {

std::string dateText(Date date) {
    // Flooring, unlike truncation, keeps the time of day non-negative before 1970: half a second
    // before the epoch becomes second -1, which falls on 1969-12-31 at 23:59:59.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date);
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss clock(seconds - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(clock.hours().count()), int(clock.minutes().count()),
                  int(clock.seconds().count()));
    return text;
}

Date readDate(const JSON& value, const std::string& path) {
    const std::string text = readString(value, path);
    // Whole seconds only, as the writer makes them.
    auto date = text.find('.') == std::string::npos ? format::parseInternetDate(text) : std::nullopt;
    // A fraction of a second ends here as well, since the line above gives no date for text with a
    // point in it.
    if (!date) failDecoding(path, "expected an ISO 8601 date");
    return *date;
}

std::vector<int64_t> readFrames(const JSON& value, const std::string& path) {
    return wholeListReader(mostReadingFrames, readInteger)(value, path);
}

EngineAnalysis::SoundSecond readSoundSecond(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("engine", readInteger), object.required("speech", readInteger),
            object.required("wind", readInteger), object.required("top", boundedReader(longestName))};
}

EngineAnalysis::Clip readEngineClip(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("names", wholeListReader(mostChapters, boundedReader(longestPath))),
            object.required("bytes", readInteger), object.required("duration", readNumber)};
}

// Where the truncated percentile p falls among `count` ascending values.
size_t percentileIndex(size_t count, double p) {
    // The count must be at least 1, because 0 - 1 would wrap around. With 1000 values the last
    // index is 999, so p = 0.95 gives 949.05, cut to index 949.
    const size_t last = count - 1;
    return std::min(last, size_t(p * double(last)));
}

// Stands in for frames that a series shorter than rpm does not have; decoding does not require the
// series to be equally long.
template <typename T> T at(const std::vector<T>& list, size_t i, T otherwise) {
    return i < list.size() ? list[i] : otherwise;
}

} // namespace

std::optional<EngineAnalysis::Source> EngineAnalysis::sourceFrom(int64_t raw) {
    // The values 0 to 2 are all named in Source, so the range check is enough to make the cast
    // meaningful.
    if (raw < 0 || raw > 2) return std::nullopt;
    return Source(raw);
}

EngineAnalysis::Clip EngineAnalysis::Clip::of(const std::vector<std::filesystem::path>& files,
                                              double duration) {
    Clip clip;
    clip.duration = duration;
    for (const auto& file : files) {
        clip.names.push_back(file.filename().string());
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        // On failure file_size returns the largest unsigned value, which must not enter the total.
        // The name has been added by then, so names still lists every file.
        if (!error) clip.bytes += int64_t(size);
    }
    return clip;
}

// Gives the frame nearest to a time. At 10 frames a second, 0.26 s becomes 2.6 and rounds to frame
// 3, which is absent if rpm holds three frames. Writing the rate test as a negation also refuses
// NaN.
std::optional<size_t> EngineAnalysis::frame(double time) const {
    if (!(rate > 0) || !std::isfinite(rate) || !std::isfinite(time) || time < 0 || rpm.empty())
        return std::nullopt;
    const double index = std::round(time * rate);
    // Compared as doubles before the cast, since a product too large for size_t, or infinite, has
    // no defined conversion.
    if (!(index < double(rpm.size()))) return std::nullopt;
    return size_t(index);
}

std::optional<double> EngineAnalysis::rpmAt(double time) const {
    const auto i = frame(time);
    // An RPM of 0 marks a frame without one, so it is reported as absent and not as a stopped
    // engine.
    if (!i || rpm[*i] <= 0) return std::nullopt;
    return double(rpm[*i]);
}

EngineAnalysis::Source EngineAnalysis::sourceAt(double time) const {
    const auto i = frame(time);
    if (!i) return Source::none;
    const int64_t raw = at<int64_t>(source, *i, 0);
    // Stored values are plain integers, so one outside the enum is answered as none.
    return raw == 1 || raw == 2 ? Source(raw) : Source::none;
}

std::optional<int64_t> EngineAnalysis::gearAt(double time) const {
    const auto i = frame(time);
    if (!i) return std::nullopt;
    // The default of -1 is outside every list of lines, so a missing entry gives no gear.
    return gearNumber(at<int64_t>(line, *i, -1));
}

std::optional<double> EngineAnalysis::speedAt(double time) const {
    const auto i = frame(time);
    if (!i) return std::nullopt;
    const int64_t tenths = at<int64_t>(speed, *i, -1);
    // The sign is tested before dividing: -1 means no GPS speed, while 0 is a real standstill and
    // 123 becomes 12.3 m/s.
    if (tenths < 0) return std::nullopt;
    return double(tenths) / 10;
}

std::optional<int64_t> EngineAnalysis::gearNumber(int64_t index) const {
    if (index < 0 || index >= int64_t(lines.size())) return std::nullopt;
    return lines[size_t(index)].gear.value_or(index + 1);
}

bool EngineAnalysis::gearsNamed() const {
    return std::any_of(lines.begin(), lines.end(), [](const GearLine& l) { return l.gear.has_value(); });
}

bool EngineAnalysis::hadSpeed() const {
    return std::any_of(speed.begin(), speed.end(), [](int64_t s) { return s >= 0; });
}

EngineAnalysis::Summary EngineAnalysis::summary() const {
    Summary summary;
    // At least 1, so that an empty reading gives shares of 0 instead of dividing by zero.
    const double n = double(std::max<size_t>(source.size(), 1));
    summary.heard = double(std::count(source.begin(), source.end(), 1)) / n;
    summary.filled = double(std::count(source.begin(), source.end(), 2)) / n;

    // Placing the three percentiles is linear, where sorting a long reading
    // kept the window waiting.
    std::vector<int64_t> heard;
    heard.reserve(rpm.size());
    std::copy_if(rpm.begin(), rpm.end(), std::back_inserter(heard), [](int64_t r) { return r > 0; });
    if (!heard.empty()) {
        const auto top = heard.begin() + ptrdiff_t(percentileIndex(heard.size(), 0.995));
        const auto high = heard.begin() + ptrdiff_t(percentileIndex(heard.size(), 0.95));
        const auto median = heard.begin() + ptrdiff_t(percentileIndex(heard.size(), 0.5));
        // The order of these three calls matters. Each one leaves the smaller values in front of
        // its position, so the next can search that front part alone without disturbing the
        // percentile already placed. In a short list two positions may coincide; the later call
        // then has nothing to move and both read the same value.
        std::nth_element(heard.begin(), top, heard.end());
        std::nth_element(heard.begin(), high, top);
        std::nth_element(heard.begin(), median, high);
        summary.median = *median;
        summary.high = *high;
        summary.top = *top;
    }

    summary.gearSeconds = gearSeconds();
    for (const auto& second : sounds) {
        // Each test adds 0 or 1, and one second may count more than once: engine 55 with wind 60
        // adds to both. Speech and engine exclude each other, as talking needs an engine below 35.
        summary.speechSeconds += second.isTalking();
        summary.windSeconds += second.wind >= 50;
        summary.engineSeconds += second.engine >= 50;
    }
    return summary;
}

std::vector<std::pair<int64_t, double>> EngineAnalysis::gearSeconds() const {
    // Without a usable rate a frame has no length.
    if (!(rate > 0 && std::isfinite(rate))) return {};
    // Inserting into a std::map does not move its existing values, so the pointers kept in total
    // stay valid while further gears are added. Lines with the same gear number point to the same
    // sum.
    std::map<int64_t, double> seconds;
    // Each gear line's total, looked up once rather than once a frame.
    std::vector<double*> total(lines.size(), nullptr);
    for (size_t l = 0; l < lines.size(); ++l)
        if (auto gear = gearNumber(int64_t(l))) total[l] = &seconds[*gear];
    // Frames with a negative or too large line index add nothing. At 10 frames a second each other
    // frame adds 0.1 s.
    for (int64_t l : line)
        if (l >= 0 && size_t(l) < total.size() && total[size_t(l)]) *total[size_t(l)] += 1 / rate;
    // A frame adds more than nothing, so a gear at none was never heard.
    std::erase_if(seconds, [](const auto& gear) { return gear.second == 0; });
    return {seconds.begin(), seconds.end()};
}

std::string EngineAnalysis::csv() const {
    std::string text = "time,rpm,source,confidence,gear,engine,speech,wind\n";
    const bool timed = rate > 0 && std::isfinite(rate);
    for (size_t i = 0; i < rpm.size(); ++i) {
        // Without a usable rate every row gets time 0, and the sound columns stay at their zero
        // defaults.
        const double time = timed ? double(i) / rate : 0;
        text += format::fixed(time, 1) + "," + std::to_string(rpm[i]) + "," +
                std::to_string(at<int64_t>(source, i, 0)) + "," +
                std::to_string(at<int64_t>(confidence, i, 0)) + ",";
        // A frame without a gear leaves this column empty, but the commas around it are still
        // written so that the later columns keep their places.
        if (auto gear = gearNumber(at<int64_t>(line, i, -1))) text += std::to_string(*gear);
        const double second = std::floor(time);
        SoundSecond sound;
        // The whole second picks the classes: frame 27 at 10 frames a second is at 2.7 s and takes
        // sounds[2]. The timed test keeps an untimed reading from repeating the first second on
        // every row.
        if (timed && second < double(sounds.size())) sound = sounds[size_t(second)];
        text += "," + std::to_string(sound.engine) + "," + std::to_string(sound.speech) + "," +
                std::to_string(sound.wind) + "\n";
    }
    return text;
}

bool EngineAnalysis::matches(const std::vector<std::string>& names, double rideDuration) const {
    // A reading without a clip has no names to compare, so the duration alone decides. The
    // difference must be under a second: 60 matches 60.9 but not 61.
    if (!clip) return std::abs(duration - rideDuration) < 1;
    return clip->names == names && std::abs(clip->duration - rideDuration) < 1;
}

std::string EngineAnalysis::encoded() const {
    return encodeCompact(toJSON());
}

JSON EngineAnalysis::toJSON() const {
    const auto soundJSON = [](const SoundSecond& second) -> JSON {
        return {
            {"engine", second.engine}, {"speech", second.speech}, {"wind", second.wind}, {"top", second.top}};
    };
    // nlohmann's objects keep their keys in std::string order, which is byte order.
    JSON json = {{"version", version},
                 {"analyzedAt", dateText(analyzedAt)},
                 {"profile", profile.toJSON()},
                 {"tuning", tuning.toJSON()},
                 {"duration", duration},
                 {"rate", rate},
                 {"rpm", rpm},
                 {"confidence", confidence},
                 {"source", source},
                 {"line", line},
                 {"speed", speed},
                 {"lines", writeList(lines, writeRecord)},
                 {"sounds", writeList(sounds, soundJSON)}};
    // The key is left out when there is no clip, which matches the optional read in fromJSON().
    if (clip) json["clip"] = {{"names", clip->names}, {"bytes", clip->bytes}, {"duration", clip->duration}};
    return json;
}

EngineAnalysis EngineAnalysis::decoded(std::string_view bytes) {
    JSON json = parseJSON(bytes, mostReadingEntries);
    EngineAnalysis reading = fromJSON(json);
    // The tree is given up after the reading has been built, because fromJSON() still needs it on
    // the line before.
    freeParsed(std::move(json));
    return reading;
}

EngineAnalysis EngineAnalysis::fromJSON(const JSON& json) {
    JSONObjectReader object(json, "");
    EngineAnalysis reading;
    reading.version = object.required("version", readInteger);
    reading.analyzedAt = object.required("analyzedAt", readDate);
    reading.profile = object.required("profile", EngineProfile::fromJSON);
    object.replace("tuning", reading.tuning, EngineTuning::fromJSON);
    reading.clip = object.optional("clip", readEngineClip);
    reading.duration = object.required("duration", readNumber);
    reading.rate = object.required("rate", readNumber);
    reading.rpm = object.required("rpm", readFrames);
    reading.confidence = object.required("confidence", readFrames);
    reading.source = object.required("source", readFrames);
    reading.line = object.required("line", readFrames);
    object.replace("speed", reading.speed, readFrames);
    reading.lines = object.required("lines", wholeListReader(mostFew, GearLine::fromJSON));
    reading.sounds = object.required("sounds", wholeListReader(mostReadingSeconds, readSoundSecond));
    return reading;
}

void EngineAnalysis::write(const std::filesystem::path& file, const std::filesystem::path& readFrom) const {
    // The encoder here writes to a sink, whereas encoded() gathers the whole text in one string.
    rewriteFile(
        file, readFrom, maxBytes, *this, [this] { return toJSON(); }, fromJSON,
        [](const JSON& json, const format::ByteSink& write) { encodeCompact(json, write); });
}

EngineAnalysis EngineAnalysis::read(const std::filesystem::path& file) {
    try {
        JSON json = parseJSONFile(file, maxBytes, mostReadingEntries).value;
        EngineAnalysis reading = fromJSON(json);
        freeParsed(std::move(json));
        return reading;
    } catch (const JSONDecodeError& error) {
        // An error from fromJSON() names a place inside the JSON but not the file, so the file is
        // put in front. Other exceptions pass through unchanged.
        throw JSONDecodeError(file.string() + ": " + error.what());
    }
}

} // namespace vexa
