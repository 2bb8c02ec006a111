/*
 * Decodes camera metadata payloads into one SensorStream per data key. A single Builder lives
 * through each read: readFile() feeds it the samples of a file, decode() walks from devices to
 * their streams, and decodeStream() creates a stream when its key first appears and appends rows
 * to it from then on. Because the Builder is shared, a key found in several payloads or chapters
 * continues the same stream. Input has to arrive in time order, since rows are appended and never
 * sorted. finish() moves the result out and ends the Builder's use.
 */
#include "Telemetry/SensorData.h"

#include "Telemetry/GPMF.h"
#include "Telemetry/MetadataTrack.h"
#include "Telemetry/SensorStreamName.h"
#include "platform/format/UTF8Text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace vexa {
namespace {

// Keys of a stream item that describe the stream rather than carry its data.
const std::set<std::string, std::less<>>& metadataKeys() {
    // TMPC is listed because addTemperature() gives it a stream of its own; without the entry
    // decodeStream() would append the same readings a second time.
    static const std::set<std::string, std::less<>> keys = {
        "STMP", "TSMP", "STNM", "SIUN", "UNIT", "SCAL", "TYPE", "ORIN", "ORIO",
        "MTRX", "TMPC", "EMPT", "TICK", "TOCK", "DVID", "DVNM", "RMRK", "QUAN",
        "PRJT", "GPSA", "GPSF", "GPSU", "GPSP", "TIMO", "VERS", "FMWR"};
    return keys;
}

bool skippedKey(std::string_view key) {
    return key == "LOGS";
}

// Columns of these types are stored as label numbers from labelValue(), not as readings.
bool isText(uint8_t type) {
    return type == 'c' || type == 'F';
}

std::string zeroFreeText(std::span<const uint8_t> bytes) {
    // Zero bytes are dropped wherever they stand, not only as padding at the end.
    std::vector<uint8_t> kept;
    for (uint8_t b : bytes)
        if (b) kept.push_back(b);
    return format::utf8WithReplacement(kept);
}

// A unit text: UTF-8, or Latin-1 where the bytes are not UTF-8 (a lone degree-sign byte), trimmed.
std::string unitText(std::span<const uint8_t> bytes) {
    std::string raw;
    for (uint8_t b : bytes)
        if (b) raw.push_back(static_cast<char>(b));
    const std::span<const uint8_t> kept(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    std::string text = format::utf8WithReplacement(kept);
    // A difference means the decoder had to replace something, so the bytes were not UTF-8. Each
    // byte from 0x80 up then becomes two: 0xB0 turns into 0xC2 0xB0, the degree sign.
    if (text != raw) {
        text.clear();
        for (unsigned char c : raw) {
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else {
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    return trimBlanks(text);
}

std::vector<std::string> columnUnits(const GPMFNode* item, size_t width) {
    std::vector<std::string> units(width);
    if (!item) return units;
    const auto& payload = item->payload;
    // One text, or a run of single characters such as "m/s" with structSize 1, is the unit of
    // every column. Otherwise each column has its own slot of structSize bytes, and columns beyond
    // repeatCount keep an empty unit.
    if (item->repeatCount < 2 || item->structSize < 2) {
        std::fill(units.begin(), units.end(), unitText(payload));
        return units;
    }
    const size_t size = static_cast<size_t>(item->structSize);
    for (size_t i = 0; i < width && i < static_cast<size_t>(item->repeatCount); ++i) {
        // Both ends are clamped, so a payload shorter than its header claims gives empty or
        // shortened units instead of a read past its end.
        const size_t begin = std::min(i * size, payload.size());
        const size_t end = std::min(begin + size, payload.size());
        units[i] = unitText(std::span(payload).subspan(begin, end - begin));
    }
    return units;
}

// One type per column; an empty result tells decodeStream() to skip the key. Characters always
// form a single text column, '?' takes its layout from the descriptor, and a plain type fills the
// struct: 6 bytes of a 2-byte type make 3 columns.
std::vector<uint8_t> columnTypes(const GPMFNode& item, const std::optional<std::string>& descriptor) {
    if (item.type == 'c') return {'c'};
    if (item.type == '?')
        return descriptor ? GPMF::expandTypeDescriptor(*descriptor) : std::vector<uint8_t>{};
    const auto size = GPMF::elementSize(item.type);
    if (!size || *size <= 0 || item.structSize < *size) return {};
    return std::vector<uint8_t>(static_cast<size_t>(item.structSize / *size), item.type);
}

// A single scale serves every column. With scales 1000 and 100, column 1 gets 100 and column 2,
// which has none, gets 1. Zero and non-finite scales also become 1, so the division in
// appendRows() cannot produce infinities from them.
double divisorFor(const std::vector<double>& scale, size_t column) {
    double d = 1;
    if (scale.size() == 1)
        d = scale[0];
    else if (column < scale.size())
        d = scale[column];
    return d == 0 || !std::isfinite(d) ? 1 : d;
}

// What the items of one STRM say about its data. unitsItem points into the parsed tree, so a
// context must not outlive the decodeStream() call that filled it.
struct StreamContext {
    std::string title;
    std::vector<double> scale;
    std::optional<std::string> descriptor;
    std::optional<std::string> axisOrder;
    const GPMFNode* unitsItem = nullptr;
};

// Collects streams across payloads and chapters; a stream keeps the shape it had when first seen.
class Builder {
  public:
    // Returns when the last sample ends on the file's own clock, without the offset, or 0 when
    // there is no metadata track. The offset only shifts the row times.
    double readFile(const std::filesystem::path& file, double offset) {
        const auto track = MetadataTrack::open(file);
        if (!track) return 0;
        double end = 0;
        track->forEach([&](std::span<const uint8_t> bytes, const MP4Sample& sample, uint64_t bytesAfter) {
            // Both sizes must be set before decode(), because reserveForRest() uses them as soon
            // as a stream is created.
            bytesAfter_ = bytesAfter;
            sampleBytes_ = bytes.size();
            decode(bytes, offset + sample.time, sample.duration);
            end = std::max(end, sample.time + sample.duration);
        });
        bytesAfter_ = 0;
        return end;
    }

    void decode(std::span<const uint8_t> payload, double start, double duration) {
        for (const GPMFNode& device : GPMF::parse(payload)) {
            if (device.key != "DEVC") continue;
            // The first device name that is not empty wins and is kept for all later payloads and
            // chapters.
            if (!device_)
                if (const GPMFNode* name = device.first("DVNM"); name && !zeroFreeText(name->payload).empty())
                    device_ = zeroFreeText(name->payload);
            for (const GPMFNode* stream : device.all("STRM"))
                decodeStream(*stream, start, duration);
        }
    }

    SensorData finish(double duration) && {
        SensorData data;
        data.device = device_;
        data.duration = duration;
        // The map is sorted by key, so order_ is what restores the order in which the streams
        // first appeared. Streams that never received a row are left out.
        for (const std::string& key : order_)
            if (auto& stream = streams_.at(key); stream.count() > 0)
                data.streams.push_back(std::move(stream));
        return data;
    }

  private:
    void decodeStream(const GPMFNode& strm, double start, double duration) {
        StreamContext context;
        if (const auto* n = strm.first("STNM")) context.title = zeroFreeText(n->payload);
        if (const auto* s = strm.first("SCAL")) context.scale = s->numbers();
        if (const auto* t = strm.first("TYPE")) context.descriptor = zeroFreeText(t->payload);
        if (const auto* o = strm.first("ORIN")) context.axisOrder = zeroFreeText(o->payload);
        context.unitsItem = strm.first("SIUN") ? strm.first("SIUN") : strm.first("UNIT");

        addTemperature(strm, start);

        // Items are grouped by key because a key may occur several times in one STRM. The vector
        // keeps the order of appearance, which the map loses, and its size tells create() whether
        // the title alone can name the stream.
        std::vector<std::string> keys;
        std::map<std::string, std::vector<const GPMFNode*>> items;
        for (const GPMFNode& child : strm.children) {
            if (child.isNested() || metadataKeys().contains(child.key) || skippedKey(child.key)) continue;
            auto& list = items[child.key];
            if (list.empty()) keys.push_back(child.key);
            list.push_back(&child);
        }
        for (const std::string& key : keys) {
            const auto& keyItems = items[key];
            // The layout of the first item is applied to every item of this key in the payload.
            const auto types = columnTypes(*keyItems.front(), context.descriptor);
            if (types.empty()) continue;
            const bool created = !streams_.contains(key);
            if (created) {
                streams_.emplace(key, create(key, types, context, keys.size(), keyItems.size()));
                order_.push_back(key);
            }
            SensorStream& stream = streams_.at(key);
            // A single item holds one sample per struct, spread evenly over the payload: 4 rows
            // from second 10 lasting 1 second fall at 10, 10.25, 10.5 and 10.75. Otherwise each
            // item becomes one row, however many structs it has. A stream created as a list stays
            // one even when a later payload brings a single item.
            if (keyItems.size() == 1 && !stream.isList) {
                appendRows(*keyItems.front(), types, context.scale, stream, [&](size_t i, size_t n) {
                    return start + duration * static_cast<double>(i) / static_cast<double>(n);
                });
            } else {
                const size_t count = keyItems.size();
                for (size_t k = 0; k < count; ++k) {
                    appendRows(*keyItems[k], types, context.scale, stream, {});
                    // The row is closed even when appendRows() added nothing. Its two offsets are
                    // then equal, and times and offsets stay in step.
                    stream.times.push_back(start +
                                           duration * static_cast<double>(k) / static_cast<double>(count));
                    stream.offsets.push_back(stream.values.size());
                }
            }
            if (created) reserveForRest(stream);
        }
    }

    // The rest of a file carries about as many rows per byte as the payload
    // that created a stream: reserve once rather than let hour-long streams
    // grow by copying. Bounded by the bytes the file really holds.
    void reserveForRest(SensorStream& stream) const {
        // Payloads passed straight to SensorData::decode() never set the sizes, so there is
        // nothing to estimate from and the division below would be by zero.
        if (sampleBytes_ == 0) return;
        const double factor =
            1.05 * static_cast<double>(bytesAfter_ + sampleBytes_) / static_cast<double>(sampleBytes_);
        const auto grown = [factor](size_t n) {
            // With a sample of 1000 bytes and 9000 still to come the factor is 10.5, so 20 rows
            // reserve room for 211.
            return static_cast<size_t>(static_cast<double>(n) * factor) + 1;
        };
        stream.times.reserve(grown(stream.times.size()));
        stream.offsets.reserve(grown(stream.offsets.size()));
        stream.values.reserve(grown(stream.values.size()));
    }

    void addTemperature(const GPMFNode& strm, double start) {
        const GPMFNode* item = strm.first("TMPC");
        if (!item) return;
        const auto numbers = item->numbers();
        if (numbers.empty()) return;
        if (!streams_.contains("TMPC")) {
            SensorStream stream;
            stream.key = "TMPC";
            stream.name = "Camera temperature";
            stream.columns = {"temperature"};
            stream.units = {"°C"};
            stream.decimals = {std::nullopt};
            streams_.emplace("TMPC", std::move(stream));
            order_.push_back("TMPC");
        }
        SensorStream& stream = streams_.at("TMPC");
        // Several streams of one payload can each carry a temperature for the same start. Only the
        // first is kept, with a microsecond of tolerance for rounding, which also keeps the times
        // rising.
        if (!stream.times.empty() && stream.times.back() >= start - 0.000001) return;
        stream.append(start, std::span(numbers.data(), 1));
    }

    static SensorStream create(const std::string& key, const std::vector<uint8_t>& types,
                               const StreamContext& context, size_t keyCount, size_t itemCount) {
        const size_t w = types.size();
        SensorStream stream;
        stream.key = key;
        auto [name, columns] = parseStreamName(context.title, key, w, context.axisOrder);
        // Several data keys under one title would otherwise give streams with the same name.
        stream.name = keyCount != 1 ? name + " · " + key : name;
        stream.columns = std::move(columns);
        stream.units = columnUnits(context.unitsItem, w);
        for (size_t m = 0; m < w; ++m)
            if (isText(types[m])) stream.textColumns.insert(m);
        // Decided by the payload that creates the stream: repeated items, or text mixed with other
        // columns, make each item a list of entries.
        stream.isList = itemCount >= 2 || (w >= 2 && !stream.textColumns.empty());
        for (size_t m = 0; m < w; ++m) {
            // No fixed count for floating-point columns; SensorStream::format() then picks the
            // shortest text.
            if (types[m] == 'f' || types[m] == 'd') {
                stream.decimals.push_back(std::nullopt);
                continue;
            }
            std::optional<double> s;
            if (context.scale.size() == 1)
                s = context.scale[0];
            else if (m < context.scale.size())
                s = context.scale[m];
            // Enough decimals to show one raw step: a scale of 418 has a log10 of about 2.62 and
            // gives 3. The cap keeps an infinite scale from overflowing the int.
            stream.decimals.push_back(
                s && *s > 1 ? static_cast<int>(std::ceil(std::log10(std::min(*s, 1e300)))) : 0);
        }
        return stream;
    }

    using RowTime = std::function<double(size_t, size_t)>;

    // Sample rows when `rowTime` is given; otherwise the values only, and the caller ends the row.
    static void appendRows(const GPMFNode& item, const std::vector<uint8_t>& types,
                           const std::vector<double>& scale, SensorStream& stream, const RowTime& rowTime) {
        if (types.size() == 1 && types[0] == 'c') {
            const auto texts =
                item.structSize > 1 ? item.strings() : std::vector<std::string>{zeroFreeText(item.payload)};
            for (size_t j = 0; j < texts.size(); ++j) {
                const double value = stream.labelValue(texts[j]);
                if (rowTime)
                    stream.append(rowTime(j, texts.size()), std::span(&value, 1));
                else
                    stream.values.push_back(value);
            }
            return;
        }
        std::vector<size_t> sizes;
        size_t rowSize = 0;
        for (uint8_t type : types) {
            const auto size = GPMF::elementSize(type);
            // A type of unknown size counts as 0 bytes. Its column becomes NaN and does not move
            // the read position.
            sizes.push_back(size && *size > 0 ? static_cast<size_t>(*size) : 0);
            rowSize += sizes.back();
        }
        const size_t structSize = item.structSize > 0 ? static_cast<size_t>(item.structSize) : 0;
        // A struct may be longer than its known columns, but never shorter, or a row would run
        // into the next one. This also rules out dividing by a zero structSize below.
        if (rowSize == 0 || structSize < rowSize) return;
        const auto& payload = item.payload;
        // The last row needs only rowSize bytes, not a full struct. With 20 bytes, rowSize 6 and
        // structSize 8 this is 14 / 8 + 1 = 2, since a third row would end at byte 22.
        const size_t fitting = payload.size() >= rowSize ? (payload.size() - rowSize) / structSize + 1 : 0;
        const size_t samples = std::min(static_cast<size_t>(std::max(item.repeatCount, 0)), fitting);
        std::vector<double> row(types.size());
        for (size_t i = 0; i < samples; ++i) {
            size_t at = i * structSize;
            for (size_t c = 0; c < types.size(); ++c) {
                if (sizes[c] == 0) {
                    row[c] = std::nan("");
                } else if (isText(types[c])) {
                    row[c] = stream.labelValue(zeroFreeText(std::span(payload).subspan(at, sizes[c])));
                } else {
                    const double divisor = divisorFor(scale, c);
                    const double v = GPMF::readNumber(types[c], payload, at);
                    row[c] = divisor == 1 ? v : v / divisor;
                }
                at += sizes[c];
            }
            if (rowTime)
                stream.append(rowTime(i, samples), row);
            else
                stream.values.insert(stream.values.end(), row.begin(), row.end());
        }
    }

    std::optional<std::string> device_;
    uint64_t bytesAfter_ = 0;
    size_t sampleBytes_ = 0;
    std::vector<std::string> order_;
    // Map nodes do not move, so references to a stream stay valid while others are added.
    std::map<std::string, SensorStream> streams_;
};

} // namespace

const SensorStream* SensorData::operator[](std::string_view key) const {
    for (const SensorStream& stream : streams)
        if (stream.key == key) return &stream;
    return nullptr;
}

SensorData SensorData::read(std::span<const ChapterFile> chapters, double duration) {
    Builder builder;
    // Each chapter's start becomes the offset of its rows, so chapters must be given in timeline
    // order.
    for (const ChapterFile& chapter : chapters)
        builder.readFile(chapter.url, chapter.start);
    return std::move(builder).finish(duration);
}

SensorData SensorData::read(const std::filesystem::path& file) {
    Builder builder;
    const double end = builder.readFile(file, 0);
    return std::move(builder).finish(end);
}

SensorData SensorData::decode(std::span<const Payload> payloads) {
    Builder builder;
    for (const Payload& p : payloads)
        builder.decode(p.bytes, p.start, p.duration);
    // The last payload sets the length, so one starting at 9 and lasting 1 gives 10 whatever came
    // before it.
    const double duration = payloads.empty() ? 0 : payloads.back().start + payloads.back().duration;
    return std::move(builder).finish(duration);
}

} // namespace vexa
