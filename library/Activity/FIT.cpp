#include "Activity/FIT.h"

#include "Core/VexaError.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstring>

namespace vexa::FIT {

namespace {

constexpr std::size_t minimumHeaderSize = 12;
constexpr std::size_t crcSize = 2;
constexpr std::uint8_t timestampField = 253;
constexpr std::uint8_t compressedSpeedDistanceField = 8; // of a record
constexpr double semicirclesToDegrees = 180.0 / 2147483648.0;
// FIT times below this count seconds since a device reset, not since 1989;
// a record stamped with one among dated records is a stray.
constexpr std::uint32_t firstAbsoluteTime = 0x10000000;
// How far from the middle of a file's records a dated record may lie at least.
constexpr std::chrono::duration<double> strayReach = std::chrono::days(30);

enum Global : std::uint16_t { fileId = 0, session = 18, lap = 19, record = 20, deviceInfo = 23 };

enum BaseType : std::uint8_t {
    enumType = 0,
    sint8 = 1,
    uint8 = 2,
    sint16 = 3,
    uint16 = 4,
    sint32 = 5,
    uint32 = 6,
    stringType = 7,
    float32 = 8,
    float64 = 9,
    uint8z = 10,
    uint16z = 11,
    uint32z = 12,
    byteType = 13,
    sint64 = 14,
    uint64 = 15,
    uint64z = 16,
};

struct BaseTypeInfo {
    std::uint8_t width;
    std::uint64_t invalid;
    bool isSigned;
    bool defined;
};

constexpr std::array<BaseTypeInfo, 32> baseTypes = [] {
    std::array<BaseTypeInfo, 32> table{};
    for (auto& info : table)
        info = {8, 0, false, false};
    table[enumType] = {1, 0xFF, false, true};
    table[sint8] = {1, 0x7F, true, true};
    table[uint8] = {1, 0xFF, false, true};
    table[sint16] = {2, 0x7FFF, true, true};
    table[uint16] = {2, 0xFFFF, false, true};
    table[sint32] = {4, 0x7FFFFFFF, true, true};
    table[uint32] = {4, 0xFFFFFFFF, false, true};
    table[stringType] = {0, 0, false, true};
    table[float32] = {4, 0xFFFFFFFF, false, true};
    table[float64] = {8, ~0ULL, false, true};
    table[uint8z] = {1, 0, false, true};
    table[uint16z] = {2, 0, false, true};
    table[uint32z] = {4, 0, false, true};
    table[byteType] = {1, 0xFF, false, true};
    table[sint64] = {8, 0x7FFFFFFFFFFFFFFF, true, true};
    table[uint64] = {8, ~0ULL, false, true};
    table[uint64z] = {8, 0, false, true};
    return table;
}();

std::uint64_t loadRaw(const std::uint8_t* p, unsigned width, bool bigEndian) {
    std::uint64_t raw = 0;
    if (bigEndian)
        for (unsigned i = 0; i < width; ++i)
            raw = (raw << 8) | p[i];
    else
        for (unsigned i = width; i-- > 0;)
            raw = (raw << 8) | p[i];
    return raw;
}

std::optional<double> number(std::uint64_t raw, std::uint8_t type, unsigned width) {
    const BaseTypeInfo& info = baseTypes[type];
    if (!info.defined || raw == info.invalid) return std::nullopt;
    if (type == float32) {
        auto bits = static_cast<std::uint32_t>(raw);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return static_cast<double>(f);
    }
    if (type == float64) {
        double d;
        std::memcpy(&d, &raw, sizeof d);
        return d;
    }
    if (info.isSigned) {
        unsigned shift = 64 - 8 * width; // sign-extend from the field's width
        return static_cast<double>(static_cast<std::int64_t>(raw << shift) >> shift);
    }
    return static_cast<double>(raw);
}

bool validUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, code = c & 0x07;
        } else {
            return false;
        }
        if (extra >= text.size() - i) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> text(const std::uint8_t* p, std::size_t size) {
    std::string_view view(reinterpret_cast<const char*>(p), size);
    view = view.substr(0, view.find('\0'));
    if (!validUTF8(view)) return std::nullopt;
    auto first = view.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string();
    auto last = view.find_last_not_of(" \t");
    return std::string(view.substr(first, last - first + 1));
}

template <class T> void put(std::vector<std::pair<std::uint8_t, T>>& list, std::uint8_t field, T value) {
    for (auto& entry : list)
        if (entry.first == field) {
            entry.second = std::move(value);
            return;
        }
    list.emplace_back(field, std::move(value));
}

// Decodes into `message`, reusing its storage: one message per record is the
// hot path of a large file.
void readInto(std::span<const std::uint8_t> bytes, std::size_t offset, const MessageDef& def,
              Message& message) {
    message.global = def.global;
    message.values.clear();
    message.strings.clear();
    message.byteArrays.clear();
    message.timestamp.reset();
    // Field numbers seen among the values: a field defined twice is rare, and
    // looking for it among the values at every field is most of a record's cost.
    std::bitset<256> seen;
    const std::uint8_t* p = bytes.data() + offset;
    for (const FieldDef& field : def.fields) {
        const std::uint8_t type = field.baseType & 0x1F;
        const auto size = static_cast<unsigned>(field.size);
        if (type == byteType && std::any_of(p, p + size, [](std::uint8_t b) { return b != 0xFF; }))
            put(message.byteArrays, field.number, std::vector<std::uint8_t>(p, p + size));
        if (type == stringType) {
            if (auto value = text(p, size)) put(message.strings, field.number, std::move(*value));
        } else if (unsigned width = baseTypes[type].width; size >= width) {
            if (auto value = number(loadRaw(p, width, def.bigEndian), type, width)) {
                if (seen.test(field.number))
                    put(message.values, field.number, *value);
                else
                    message.values.emplace_back(field.number, *value);
                seen.set(field.number);
                if (field.number == timestampField && (type == uint16 || type == uint32 || type == uint32z))
                    message.timestamp = static_cast<std::uint32_t>(*value);
            }
        }
        p += size;
    }
}

// Walks every chained file and hands each data message to `receive`: decoded,
// or only its definition and whether its header carries the time, to count
// the messages before reading them.
template <bool decoded = true, class Receive>
void walk(std::span<const std::uint8_t> bytes, Receive&& receive) {
    const std::size_t end = bytes.size();
    std::size_t position = 0;
    bool readFile = false;
    Message message;
    std::array<std::optional<MessageDef>, 16> definitions;
    std::array<std::size_t, 16> payloads{};

    while (end - position >= minimumHeaderSize) {
        const std::uint8_t* header = bytes.data() + position;
        const std::size_t headerSize = header[0];
        if (headerSize < minimumHeaderSize || headerSize > end - position ||
            std::memcmp(header + 8, ".FIT", 4) != 0) {
            if (readFile) return;
            throw VexaError::invalidFile(std::nullopt, "not a FIT file");
        }
        const std::uint64_t dataSize = loadRaw(header + 4, 4, false);
        const std::uint64_t declaredEnd = position + headerSize + dataSize;
        const std::size_t sectionEnd = static_cast<std::size_t>(std::min<std::uint64_t>(declaredEnd, end));
        for (auto& definition : definitions)
            definition.reset();
        std::uint64_t lastTimestamp = 0;

        std::size_t at = position + headerSize;
        while (at < sectionEnd) {
            const std::uint8_t recordHeader = bytes[at++];
            const std::size_t left = sectionEnd - at;
            if ((recordHeader & 0xC0) == 0x40) {
                if (left < 5) break;
                const std::uint8_t* p = bytes.data() + at;
                MessageDef def;
                def.bigEndian = p[1] == 1;
                def.global = static_cast<std::uint16_t>(loadRaw(p + 2, 2, def.bigEndian));
                const std::size_t fieldCount = p[4];
                std::size_t used = 5 + 3 * fieldCount;
                if (used > left) break;
                def.fields.reserve(fieldCount);
                for (std::size_t f = 0; f < fieldCount; ++f)
                    def.fields.push_back({p[5 + 3 * f], p[6 + 3 * f], p[7 + 3 * f]});
                if (recordHeader & 0x20) {
                    if (used >= left) break;
                    const std::size_t developerCount = p[used];
                    if (1 + 3 * developerCount > left - used) break;
                    for (std::size_t f = 0; f < developerCount; ++f)
                        def.developerBytes += p[used + 2 + 3 * f];
                    used += 1 + 3 * developerCount;
                }
                const std::size_t local = recordHeader & 0x0F;
                payloads[local] = def.payloadSize();
                definitions[local] = std::move(def);
                at += used;
                continue;
            }

            std::size_t local;
            std::optional<std::uint64_t> compressedTime;
            if (recordHeader & 0x80) {
                local = (recordHeader >> 5) & 0x03;
                const std::uint64_t offset = recordHeader & 0x1F;
                std::uint64_t next = (lastTimestamp & ~std::uint64_t{0x1F}) | offset;
                if (offset < (lastTimestamp & 0x1F)) next += 32;
                lastTimestamp = next;
                compressedTime = next;
            } else {
                local = recordHeader & 0x0F;
            }
            if (!definitions[local] || payloads[local] > left) break;
            if constexpr (decoded) {
                readInto(bytes, at, *definitions[local], message);
                if (compressedTime) {
                    if (!message.timestamp && *compressedTime <= UINT32_MAX)
                        message.timestamp = static_cast<std::uint32_t>(*compressedTime);
                } else if (message.timestamp) {
                    lastTimestamp = *message.timestamp;
                }
                receive(static_cast<const Message&>(message));
            } else {
                receive(*definitions[local], compressedTime.has_value());
            }
            at += payloads[local];
        }

        readFile = true;
        if (declaredEnd + crcSize >= end) return;
        position = static_cast<std::size_t>(declaredEnd + crcSize);
    }
}

// The fields of a record the reader takes, and each one's place among them;
// every other field has the place after theirs, which nothing reads.
constexpr std::array<std::uint8_t, 13> recordFields = {0, 1, 2, 3, 4, 5, 6, 7, 9, 13, 53, 73, 78};
constexpr std::array<std::uint8_t, 256> recordSlots = [] {
    std::array<std::uint8_t, 256> slots{};
    slots.fill(recordFields.size());
    for (std::uint8_t slot = 0; slot < recordFields.size(); ++slot)
        slots[recordFields[slot]] = slot;
    return slots;
}();

bool present(double value) {
    return std::isfinite(value);
}

// A whole number from a decoded field, when it is one the reader can hold.
std::optional<std::int64_t> integer(std::optional<double> value) {
    if (!value || !(*value >= -0x1p63 && *value < 0x1p63)) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

// Everything one decode collects from the messages it is handed.
struct Collector {
    std::vector<Activity::Sample> samples;
    std::vector<Date> laps;
    std::optional<std::int64_t> manufacturer;
    std::optional<std::int64_t> product;
    std::optional<std::string> device;
    std::optional<std::string> sport;
    // Sum of the compressed distances so far, in 1/16 m, and the last one.
    std::uint64_t compressedDistance = 0;
    std::optional<std::uint32_t> lastRollingDistance;

    void operator()(const Message& message) {
        switch (message.global) {
        case fileId:
            if (!manufacturer) manufacturer = integer(message.value(1));
            if (!product) product = integer(message.value(2));
            break;
        case session:
            if (!sport)
                if (auto number = integer(message.value(5))) sport = sportName(*number);
            break;
        case lap:
            if (auto start = message.value(2); start && *start >= 0 && *start <= UINT32_MAX)
                laps.push_back(date(static_cast<std::uint64_t>(*start)));
            break;
        case record:
            addRecord(message);
            break;
        case deviceInfo:
            if (auto index = message.value(0); index && *index != 0) break;
            if (const std::string* productName = message.string(27);
                productName && !productName->empty() && !device)
                device = *productName;
            if (!manufacturer) manufacturer = integer(message.value(2));
            break;
        default:
            break;
        }
    }

    void addRecord(const Message& message) {
        if (!message.timestamp) return;
        Activity::Sample sample(date(*message.timestamp));
        // One pass over the record's fields: a search for each would go
        // through them a dozen times a record.
        std::array<std::optional<double>, recordFields.size() + 1> found{};
        for (const auto& [number, value] : message.values)
            found[recordSlots[number]] = value;
        auto field = [&](std::uint8_t number) { return found[recordSlots[number]]; };
        auto latitude = field(0);
        auto longitude = field(1);
        if (latitude && longitude) {
            sample.lat = *latitude * semicirclesToDegrees;
            sample.lon = *longitude * semicirclesToDegrees;
        }
        auto set = [&](ActivityMetric metric, std::optional<double> value, double scale, double shift = 0) {
            if (value) sample.setValue(metric, *value / scale + shift);
        };
        auto either = [&](std::uint8_t preferred, std::uint8_t fallback) {
            auto value = field(preferred);
            return value ? value : field(fallback);
        };
        set(ActivityMetric::altitude, either(78, 2), 5, -500);
        set(ActivityMetric::speed, either(73, 6), 1000);
        set(ActivityMetric::distance, field(5), 100);
        if (const auto* packed = message.byteArray(compressedSpeedDistanceField);
            packed && packed->size() >= 3) {
            // 12 bits of speed in cm/s, then 12 bits of distance in 1/16 m
            // that roll over every 256 m and add up from record to record.
            const auto bits =
                static_cast<std::uint32_t>((*packed)[0] | (*packed)[1] << 8 | (*packed)[2] << 16);
            const std::uint32_t rolling = bits >> 12;
            compressedDistance += lastRollingDistance ? (rolling - *lastRollingDistance) & 0xFFF : rolling;
            lastRollingDistance = rolling;
            if (!present(sample.value(ActivityMetric::speed)))
                sample.setValue(ActivityMetric::speed, (bits & 0xFFF) / 100.0);
            if (!present(sample.value(ActivityMetric::distance)))
                sample.setValue(ActivityMetric::distance, compressedDistance / 16.0);
        }
        set(ActivityMetric::heartRate, field(3), 1);
        if (auto cadence = field(4)) {
            auto fraction = field(53);
            sample.setValue(ActivityMetric::cadence, *cadence + (fraction ? *fraction / 128 : 0));
        }
        set(ActivityMetric::power, field(7), 1);
        set(ActivityMetric::grade, field(9), 100);
        set(ActivityMetric::temperature, field(13), 1);

        // Points of the same second come in runs; folding each run into one
        // sample as the builder would keeps memory in step with the rows.
        if (!samples.empty() && samples.back().date == sample.date) {
            Activity::Sample& last = samples.back();
            if (present(sample.lat)) {
                last.lat = sample.lat;
                last.lon = sample.lon;
            }
            for (std::size_t m = 0; m < activityMetricCount; ++m)
                if (present(sample.values[m])) last.values[m] = sample.values[m];
            return;
        }
        samples.push_back(sample);
    }

    // Drops records stamped in device-relative time when others carry dates:
    // they would otherwise start the activity decades early. Damaged files
    // also carry garbage dates decades after the ride; a record (or lap) far
    // from the middle of the others goes, in either direction. The reach grows
    // with the spread of the middle half, so multi-day files stay whole.
    void dropStrays() {
        const Date firstDate = date(firstAbsoluteTime);
        bool dated =
            std::any_of(samples.begin(), samples.end(), [&](const auto& s) { return s.date >= firstDate; });
        if (dated) std::erase_if(samples, [&](const auto& s) { return s.date < firstDate; });
        if (samples.empty()) return;

        std::vector<Date> dates;
        dates.reserve(samples.size());
        for (const auto& sample : samples)
            dates.push_back(sample.date);
        auto quantile = [&](std::size_t index) {
            std::nth_element(dates.begin(), dates.begin() + static_cast<std::ptrdiff_t>(index), dates.end());
            return dates[index];
        };
        const std::size_t n = dates.size();
        const Date median = quantile((n - 1) / 2);
        const auto spread = quantile((3 * (n - 1)) / 4) - quantile((n - 1) / 4);
        const auto reach = std::max(strayReach, 4 * spread);
        auto stray = [&](Date d) { return d < median - reach || d > median + reach; };
        std::erase_if(samples, [&](const auto& s) { return stray(s.date); });
        std::erase_if(laps, stray);
    }
};

} // namespace

std::size_t MessageDef::payloadSize() const {
    std::size_t size = developerBytes;
    for (const FieldDef& field : fields)
        size += static_cast<std::size_t>(field.size);
    return size;
}

std::optional<double> Message::value(std::uint8_t field) const {
    for (const auto& [number, value] : values)
        if (number == field) return value;
    return std::nullopt;
}

const std::string* Message::string(std::uint8_t field) const {
    for (const auto& [number, text] : strings)
        if (number == field) return &text;
    return nullptr;
}

const std::vector<std::uint8_t>* Message::byteArray(std::uint8_t field) const {
    for (const auto& [number, array] : byteArrays)
        if (number == field) return &array;
    return nullptr;
}

Date date(std::uint64_t fitTime) {
    constexpr std::uint64_t fitEpoch = 631065600; // 1989-12-31 00:00:00 UTC
    return Date(std::chrono::duration<double>(static_cast<double>(fitEpoch + fitTime)));
}

Message readData(std::span<const std::uint8_t> bytes, std::size_t offset, const MessageDef& def) {
    Message message;
    readInto(bytes, offset, def, message);
    return message;
}

void forEachMessage(std::span<const std::uint8_t> bytes, const std::function<void(const Message&)>& receive) {
    walk(bytes, receive);
}

std::optional<Activity> decode(std::span<const std::uint8_t> bytes, std::string name) {
    Collector collector;
    // A large file holds tens of thousands of records: growing the samples
    // one doubling at a time would copy them all over and over. Only a record
    // that can carry a time can make a sample, so a file of empty records
    // reserves nothing for them.
    std::size_t records = 0;
    walk<false>(bytes, [&](const MessageDef& def, bool timeInHeader) {
        records +=
            def.global == record &&
            (timeInHeader || std::any_of(def.fields.begin(), def.fields.end(), [](const FieldDef& field) {
                 return field.number == timestampField;
             }));
    });
    // Records with their values take more than 8 bytes each; a hostile file of
    // bare one-byte headers, folded into few seconds, grows only as it is read,
    // so the reservation stays within about eleven times the file's bytes.
    collector.samples.reserve(std::min(records, bytes.size() / 8));
    walk(bytes, collector);
    collector.dropStrays();
    std::optional<std::string> device = collector.device;
    if (!device && collector.manufacturer)
        device = manufacturerName(*collector.manufacturer, collector.product);
    return Activity::build(std::move(name), std::move(collector.samples), collector.laps, std::move(device),
                           std::move(collector.sport));
}

std::string manufacturerName(std::int64_t manufacturer, std::optional<std::int64_t>) {
    switch (manufacturer) {
    case 1:
        return "Garmin";
    case 23:
        return "Suunto";
    case 32:
        return "Wahoo";
    case 123:
        return "Polar";
    case 260:
        return "Zwift";
    case 265:
        return "Strava";
    case 267:
        return "Bryton";
    case 289:
        return "Hammerhead";
    case 294:
        return "COROS";
    default:
        return "Device " + std::to_string(manufacturer);
    }
}

std::optional<std::string> sportName(std::int64_t sport) {
    switch (sport) {
    case 1:
        return "Running";
    case 2:
        return "Cycling";
    case 5:
        return "Swimming";
    case 11:
        return "Walking";
    case 13:
        return "Alpine skiing";
    case 17:
        return "Hiking";
    case 21:
        return "E-biking";
    case 22:
        return "Motorcycling";
    default:
        return std::nullopt;
    }
}

} // namespace vexa::FIT
