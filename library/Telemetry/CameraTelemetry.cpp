/*
 * Turns the metadata samples of one movie into timed sensor rows. extract opens the track and
 * hands each sample to decode, which parses it into nodes and passes each device's streams to
 * decodeStream. There the items are walked in file order: settings such as scale, fix and GPS time
 * update a StreamState, and data items are scaled by it and appended to the shared Telemetry.
 * Decode samples in time order, because rows are appended without sorting and the device name,
 * axis order and UTC of ride time 0 are kept from the first item that supplies them.
 */
#include "Telemetry/CameraTelemetry.h"

#include "Telemetry/MP4Reader.h"
#include "Telemetry/MetadataTrack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa {

namespace {

using namespace std::chrono;
using Seconds = std::chrono::duration<double>;

// A whole number the camera wrote as a small integer; absent when it is not one.
std::optional<int> wholeNumber(double value) {
    // Casting a double outside the range of int is undefined, so NaN, infinities and values too
    // large are refused first. The cast then drops any fraction: 3.7 gives 3.
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// Reads exactly `count` ASCII digits from position `at`: from "240315", position 2 and count 2
// give 3. A sign, a space or text that ends too early gives no value.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Per-stream state set by the items that precede the data they govern.
struct StreamState {
    // One divisor of 1 leaves data unchanged when no SCAL precedes it.
    std::vector<double> scale{1};
    std::optional<std::string> typeDescriptor;
    std::optional<int> fix;
    std::optional<double> precision;
    std::optional<Date> gpsTime;
};

// Spreads a sample's n rows evenly over its duration: row 50 of 200 in a 1 s sample starting at 10
// s lies at 10.25 s. The last row stays one step short of the end, where the next sample begins. n
// must not be 0.
double rowTime(double start, double duration, std::size_t i, std::size_t n) {
    return start + duration * static_cast<double>(i) / static_cast<double>(n);
}

// Subtracting the sample's start from its GPS time gives the UTC of ride time 0: 12:10:05 at 605 s
// gives 12:00:00. A known fix below 2 rules the time out, while a missing fix does not.
void appendGPS5(const GPMFRows& rows, const StreamState& state, double start, double duration,
                Telemetry& into) {
    if (rows.empty()) return;
    // The GPS time stamps the sample's first row.
    if (!into.utcAtZero && state.gpsTime && (!state.fix || *state.fix >= 2))
        into.utcAtZero = *state.gpsTime - Seconds(start);
    // Tested after the clock, so rows too narrow for a position can still supply the time.
    if (rows.width < 5) return;
    const std::size_t n = rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto row = rows[i];
        into.gps.push_back(
            {rowTime(start, duration, i, n), row[0], row[1], row[2], row[3], state.fix, state.precision});
    }
}

} // namespace

const Date CameraTelemetry::gps9Epoch = Date(sys_days(year{2000} / January / 1));

std::optional<Telemetry> CameraTelemetry::extract(const std::filesystem::path& file, double timeOffset) {
    const auto track = MetadataTrack::open(file);
    if (!track) return std::nullopt;
    Telemetry telemetry;
    telemetry.source = Telemetry::Source::gopro;
    bool reserved = false;
    track->forEach(
        [&](std::span<const std::uint8_t> bytes, const MP4Sample& sample, std::uint64_t bytesAfter) {
            decode(bytes, timeOffset + sample.time, sample.duration, telemetry);
            // The first sample shows how many rows a byte holds: reserving for the
            // whole track keeps growth from holding two or three copies of an hour
            // of rows. The estimate is bounded by the bytes the file really has.
            if (!reserved && !bytes.empty() &&
                (telemetry.hasGPS() || !telemetry.accel.empty() || !telemetry.gyro.empty())) {
                reserved = true;
                // The rows of this sample are scaled up by the bytes still to come, with 5 % to
                // spare: 200 rows from 1,000 bytes with 59,000 left give a factor of 1.05 * 60 + 1
                // = 64, thus room for 12,800 rows. A list still empty reserves nothing.
                const double factor = 1.05 * double(bytesAfter + bytes.size()) / double(bytes.size()) + 1;
                for (auto* list : {&telemetry.accel, &telemetry.gyro})
                    list->reserve(std::size_t(double(list->size()) * factor));
                telemetry.gps.reserve(std::size_t(double(telemetry.gps.size()) * factor));
            }
        });
    return telemetry;
}

void CameraTelemetry::decode(std::span<const std::uint8_t> payload, double start, double duration,
                             Telemetry& into) {
    into.source = Telemetry::Source::gopro;
    for (const GPMFNode& device : GPMF::parse(payload)) {
        if (device.key != "DEVC") continue;
        if (!into.deviceName)
            if (const GPMFNode* name = device.first("DVNM"))
                if (auto text = name->string(); !text.empty()) into.deviceName = std::move(text);
        for (const GPMFNode* stream : device.all("STRM"))
            decodeStream(*stream, start, duration, into);
    }
}

void CameraTelemetry::decodeStream(const GPMFNode& stream, double start, double duration, Telemetry& into) {
    // Created anew for each stream, so one stream's scale or fix cannot affect the next.
    StreamState state;
    for (const GPMFNode& item : stream.children) {
        const std::string& key = item.key;
        if (key == "SCAL") {
            // An empty SCAL keeps the scale already set, whereas an empty GPSF or GPSP below
            // clears its value.
            if (auto numbers = item.numbers(); !numbers.empty()) state.scale = std::move(numbers);
        } else if (key == "TYPE") {
            state.typeDescriptor = item.string();
        } else if (key == "GPSF") {
            const auto numbers = item.numbers();
            state.fix = numbers.empty() ? std::nullopt : wholeNumber(numbers[0]);
        } else if (key == "GPSP") {
            const auto numbers = item.numbers();
            state.precision = numbers.empty() ? std::nullopt : std::optional(numbers[0] / 100);
        } else if (key == "GPSU") {
            // Text that does not parse clears the earlier time, so an old time is not paired with
            // later rows.
            state.gpsTime = parseGPSU(item.string());
        } else if (key == "ORIN") {
            if (!into.accelAxisOrder) into.accelAxisOrder = item.string();
        } else if (key == "GPS5") {
            appendGPS5(scaled(item.numericRows(), state.scale), state, start, duration, into);
        } else if (key == "GPS9") {
            // GPS9 rows mix number types and need a descriptor. Without a TYPE item, seven 4-byte
            // and two 2-byte integers are assumed, 32 bytes a row.
            const std::string_view descriptor = state.typeDescriptor ? std::string_view(*state.typeDescriptor)
                                                                     : std::string_view("lllllllSS");
            appendGPS9(scaled(item.numericRows(descriptor), state.scale), start, duration, into);
        } else if (key == "ACCL" || key == "GYRO") {
            auto samples = motion(scaled(item.numericRows(), state.scale), start, duration);
            auto& list = key == "ACCL" ? into.accel : into.gyro;
            list.insert(list.end(), samples.begin(), samples.end());
        }
    }
}

// Trims spaces and tabs, then checks each field before building the date, so a malformed text
// gives no value instead of a wrong time. The two-digit year counts from 2000.
std::optional<Date> CameraTelemetry::parseGPSU(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (text.size() < 12) return std::nullopt;
    // Looked up before the cut to 16 characters, which is the length of twelve digits, a point and
    // three decimals. Further decimals are dropped, not rounded.
    const bool fraction = text.find('.') != std::string_view::npos;
    text = text.substr(0, 16);

    const auto yy = digits(text, 0, 2), mo = digits(text, 2, 2), dd = digits(text, 4, 2);
    const auto hh = digits(text, 6, 2), mi = digits(text, 8, 2), ss = digits(text, 10, 2);
    // A second of 60 is refused, so a leap second gives no time.
    if (!yy || !mo || !dd || !hh || !mi || !ss || *hh > 23 || *mi > 59 || *ss > 59) return std::nullopt;
    const year_month_day date{year{2000 + *yy}, month{unsigned(*mo)}, std::chrono::day{unsigned(*dd)}};
    // Catches days the month does not have, such as 30 February.
    if (!date.ok()) return std::nullopt;

    double milliseconds = 0;
    if (fraction) {
        // Twelve digits, the point, then one to three digits of the second.
        if (text.size() < 14 || text[12] != '.') return std::nullopt;
        const std::size_t count = text.size() - 13;
        const auto value = digits(text, 13, count);
        if (!value) return std::nullopt;
        // The power of ten depends on how many decimals there are: ".5" gives 5 * 100 = 500 ms and
        // ".25" gives 25 * 10 = 250 ms.
        milliseconds = *value * std::pow(10.0, 3 - static_cast<double>(count));
    } else if (text.size() != 12) {
        return std::nullopt;
    }
    return Date(sys_days(date)) + hours(*hh) + minutes(*mi) + seconds(*ss) + Seconds(milliseconds / 1000);
}

GPMFRows CameraTelemetry::scaled(GPMFRows rows, std::span<const double> scale) {
    // With a width of 0 the row loop below would have a step of 0, so such rows are returned
    // early.
    if (scale.empty() || rows.width == 0) return rows;
    std::vector<double> divisors(rows.width, 1);
    for (std::size_t j = 0; j < rows.width; ++j) {
        // Columns beyond a list of several scales keep their values: scales 10 and 0 on three
        // columns give divisors 10, 1 and 1.
        const double divisor = scale.size() == 1 ? scale[0] : j < scale.size() ? scale[j] : 1;
        if (divisor != 0) divisors[j] = divisor;
    }
    for (std::size_t i = 0; i < rows.values.size(); i += rows.width)
        for (std::size_t j = 0; j < rows.width; ++j)
            rows.values[i + j] /= divisors[j];
    return rows;
}

// Unlike GPS5, each row carries its own day, second, precision and fix, so the clock can be set
// from any row and the stream state is not needed.
void CameraTelemetry::appendGPS9(const GPMFRows& rows, double start, double duration, Telemetry& into) {
    if (rows.width < 9) return;
    const std::size_t n = rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto row = rows[i];
        const double t = rowTime(start, duration, i, n);
        const auto fix = wholeNumber(row[8]);
        if (!into.utcAtZero && fix && *fix > 1 && row[5] > 0) {
            // Days become seconds, the second of the day is added and the row's ride time is taken
            // off: day 8840, second 43200 at t = 10 gives 763,819,190 s after the epoch.
            const double seconds = row[5] * 86400 + row[6] - t;
            if (std::isfinite(seconds)) into.utcAtZero = gps9Epoch + Seconds(seconds);
        }
        into.gps.push_back({t, row[0], row[1], row[2], row[3], fix, row[7]});
    }
}

// Takes the first three columns in recorded order, without applying the axis order, and ignores
// further columns. Narrower rows give an empty list.
std::vector<MotionSample> CameraTelemetry::motion(const GPMFRows& rows, double start, double duration) {
    std::vector<MotionSample> samples;
    if (rows.width < 3) return samples;
    const std::size_t n = rows.size();
    samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto row = rows[i];
        samples.push_back({rowTime(start, duration, i, n), row[0], row[1], row[2]});
    }
    return samples;
}

} // namespace vexa
