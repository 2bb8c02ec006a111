/*
 * Writes and reads the two binary data files and looks up time zones in the packed map. Both
 * formats start with a magic string, followed by counted records and length-prefixed text, so each
 * encoder and its parser must keep the same field order and widths. The parsers check counts,
 * indices and ranges and copy all text out, so their results don't depend on the input buffer.
 * MappedDataFile supplies such a buffer from disk. zoneIndexAt walks a parsed tree and checks each
 * offset itself, since parsing checks only the tree's size and characters.
 */
#include "platform/geo/PlaceData.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::geo {

namespace {

static_assert(std::endian::native == std::endian::little, "the files are read as they lie in memory");

constexpr std::string_view placesMagic = "VXPLACE1";
constexpr std::string_view zonesMagic = "VXZONES1";
// One encoded place: four 4-byte fields, then name length 1, country 1, region 2 and flags 1, so
// 16 + 5 = 21. It differs from sizeof(Place) and must change along with the fields written and
// read.
constexpr std::size_t placeBytes = 21;
// tz-lookup's tree: two characters of '#'..'Z' give a number below 56 * 56;
// the top level is 48 by 24 cells.
constexpr char treeFirst = '#';
constexpr char treeLast = 'Z';
// "##" is 0, "#A" is 30 and "ZZ" is 55 * 56 + 55 = 3135, the highest code.
constexpr std::size_t treeCodes = 56 * 56;
constexpr std::size_t topCells = 48 * 24;
constexpr int maxTreeDepth = 64;

class PlaceWriter {
  public:
    explicit PlaceWriter(std::string_view magic) : bytes_(magic) {}
    // Writes exactly sizeof(T) bytes, so the type passed in sets the width in the file; the
    // callers' casts are part of the format.
    template <typename T> void put(T value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void text(std::string_view value) { // at most 255 bytes, as every name of these files
        put(static_cast<std::uint8_t>(std::min<std::size_t>(value.size(), 255)));
        bytes_.append(value.substr(0, 255));
    }
    void block(std::string_view value) {
        put(static_cast<std::uint32_t>(value.size()));
        bytes_.append(value);
    }
    std::string take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

// A cursor over borrowed bytes. `at_` never passes the end, which keeps the subtractions of `at_`
// from the size from wrapping around.
class PlaceReader {
  public:
    PlaceReader(std::string_view bytes, std::string_view magic, const char* kind)
        : bytes_(bytes), kind_(kind) {
        if (bytes_.substr(0, magic.size()) != magic) fail("isn't a " + std::string(kind) + " file");
        at_ = magic.size();
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw PlaceDataError("The " + std::string(kind_) + " data " + what + " (byte " + std::to_string(at_) +
                             ")");
    }
    // Copies byte by byte because fields follow each other without padding and may lie at
    // unaligned addresses.
    template <typename T> T get() {
        need(sizeof(T));
        T value;
        std::copy_n(bytes_.data() + at_, sizeof value, reinterpret_cast<char*>(&value));
        at_ += sizeof value;
        return value;
    }
    // The view points into the input; callers that keep it must copy it.
    std::string_view take(std::size_t size) {
        need(size);
        const std::string_view part = bytes_.substr(at_, size);
        at_ += size;
        return part;
    }
    std::string text() { return std::string(take(get<std::uint8_t>())); }
    std::string_view block() { return take(get<std::uint32_t>()); }
    // A count of records of at least `each` bytes, never more than the bytes left hold.
    std::size_t count(std::size_t each) {
        // Checked before the caller resizes a vector, so a damaged count can't ask for a huge
        // allocation. With 100 bytes left and 21 a record, 4 is the most accepted.
        const std::size_t n = get<std::uint32_t>();
        if (n > (bytes_.size() - at_) / each) fail("is cut short");
        return n;
    }
    void end() const {
        if (at_ != bytes_.size()) fail("has bytes after its end");
    }

  private:
    void need(std::size_t size) const {
        if (size > bytes_.size() - at_) fail("is cut short");
    }
    std::string_view bytes_;
    const char* kind_;
    std::size_t at_ = 0;
};

bool isPlaceCountryCode(std::string_view code) {
    return code.size() == 2 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

} // namespace

std::string encodePlaceData(const PlaceData& data) {
    PlaceWriter out(placesMagic);
    out.put(static_cast<std::uint32_t>(data.countries.size()));
    for (const std::string& code : data.countries)
        out.text(code);
    out.put(static_cast<std::uint32_t>(data.regions.size()));
    for (const std::string& region : data.regions)
        out.text(region);
    out.block(data.names);
    out.put(static_cast<std::uint32_t>(data.places.size()));
    for (const Place& place : data.places) {
        // Degrees are stored as whole hundred-thousandths, about a metre of latitude: 47.5 becomes
        // 4750000.
        out.put(static_cast<std::int32_t>(std::lround(place.lat * 1e5)));
        out.put(static_cast<std::int32_t>(std::lround(place.lon * 1e5)));
        out.put(place.population);
        out.put(place.nameOffset);
        out.put(place.nameLength);
        out.put(place.country);
        out.put(place.region);
        out.put(static_cast<std::uint8_t>(place.seat));
    }
    return out.take();
}

PlaceData parsePlaceData(std::string_view bytes) {
    PlaceReader in(bytes, placesMagic, "place");
    PlaceData data;
    data.countries.resize(in.count(1));
    for (std::string& code : data.countries)
        if (!isPlaceCountryCode(code = in.text())) in.fail("has a country code that isn't one");
    // A place holds its country in one byte, so indices stop at 255.
    if (data.countries.size() > 256) in.fail("has too many countries");
    data.regions.resize(in.count(1));
    for (std::string& region : data.regions)
        region = in.text();
    // Keeps every real region index below noRegion, which marks a place without one.
    if (data.regions.size() >= Place::noRegion) in.fail("has too many regions");
    data.names = std::string(in.block());
    data.places.resize(in.count(placeBytes));
    for (Place& place : data.places) {
        const auto lat = in.get<std::int32_t>();
        const auto lon = in.get<std::int32_t>();
        // Widened to 64 bits first, as the absolute value of the lowest 32-bit integer doesn't fit
        // in 32 bits.
        if (std::abs(static_cast<std::int64_t>(lat)) > 9'000'000 ||
            std::abs(static_cast<std::int64_t>(lon)) > 18'000'000)
            in.fail("has a place outside the globe");
        place.lat = static_cast<float>(lat * 1e-5);
        place.lon = static_cast<float>(lon * 1e-5);
        place.population = in.get<std::uint32_t>();
        place.nameOffset = in.get<std::uint32_t>();
        place.nameLength = in.get<std::uint8_t>();
        place.country = in.get<std::uint8_t>();
        place.region = in.get<std::uint16_t>();
        const auto flags = in.get<std::uint8_t>();
        place.seat = flags & 1;
        // The offset is tested first, so that the subtraction can't wrap; testing offset plus
        // length in 32 bits could overflow.
        if (place.nameOffset > data.names.size() || place.nameLength > data.names.size() - place.nameOffset)
            in.fail("names a place beyond its names");
        if (place.country >= data.countries.size()) in.fail("has a place of an unknown country");
        if (place.region != Place::noRegion && place.region >= data.regions.size())
            in.fail("has a place of an unknown region");
        if (flags > 1) in.fail("has a place with unknown flags");
    }
    in.end();
    return data;
}

std::string encodeZoneMap(const ZoneMapData& data) {
    PlaceWriter out(zonesMagic);
    out.put(static_cast<std::uint32_t>(data.zones.size()));
    for (const MapZone& zone : data.zones) {
        out.text(zone.name);
        out.put(static_cast<std::uint8_t>(std::min<std::size_t>(zone.countries.size(), 255)));
        for (std::size_t i = 0; i < zone.countries.size() && i < 255; ++i)
            out.text(zone.countries[i]);
    }
    out.block(data.tree);
    return out.take();
}

ZoneMapData parseZoneMap(std::string_view bytes) {
    PlaceReader in(bytes, zonesMagic, "time-zone");
    ZoneMapData data;
    // A zone takes at least two bytes: the length of its name and its number of countries.
    data.zones.resize(in.count(2));
    // Zones take the top codes of the tree, one each, so there can't be more zones than codes.
    if (data.zones.empty() || data.zones.size() > treeCodes) in.fail("has no usable number of zones");
    for (MapZone& zone : data.zones) {
        zone.name = in.text();
        if (zone.name.empty()) in.fail("has a zone without a name");
        zone.countries.resize(in.get<std::uint8_t>());
        for (std::string& code : zone.countries)
            if (!isPlaceCountryCode(code = in.text())) in.fail("has a country code that isn't one");
    }
    data.tree = std::string(in.block());
    // Each top-level cell takes two characters, so the first 2304 are always present; deeper nodes
    // follow them.
    if (data.tree.size() < 2 * topCells) in.fail("has a map without all its cells");
    if (!std::all_of(data.tree.begin(), data.tree.end(),
                     [](char c) { return c >= treeFirst && c <= treeLast; }))
        in.fail("has a map with a character out of its range");
    in.end();
    return data;
}

MappedDataFile::MappedDataFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    const std::string name = file.string();
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw PlaceDataError("Couldn't read " + name + ": " + std::strerror(errno));
    struct stat status {};
    // Only a regular file has a size that can be relied on for mapping; directories and pipes are
    // refused below.
    const bool sized = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (sized && static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        ::close(descriptor);
        throw PlaceDataError(name + " is too large for place data");
    }
    size_ = sized ? static_cast<std::size_t>(status.st_size) : 0;
    // mmap refuses a length of zero, so an empty file is left unmapped and yields empty bytes,
    // which the parsers reject for lack of a magic string.
    if (size_ > 0) {
        data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
        if (data_ == MAP_FAILED) data_ = nullptr;
    }
    ::close(descriptor);
    // Thrown only after the descriptor is closed, since the destructor doesn't run when a
    // constructor throws. A mapping stays valid without its descriptor.
    if (!sized || (size_ > 0 && !data_)) throw PlaceDataError("Couldn't read " + name);
}

MappedDataFile::~MappedDataFile() {
    if (data_) ::munmap(data_, size_);
}

std::optional<std::size_t> zoneIndexAt(const ZoneMapData& map, double lat, double lon) {
    // Written as a negated range so that NaN, which fails every comparison, is turned away too.
    if (!(lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180)) return std::nullopt;
    if (map.zones.empty() || map.zones.size() > treeCodes) return std::nullopt;
    // Codes from here up are leaves, lower ones lead to a child node. With 400 zones the base is
    // 2736, so code 2740 means zone 4.
    const std::size_t leafBase = treeCodes - map.zones.size();
    auto code = [&](std::int64_t at) -> std::optional<std::size_t> {
        if (at < 0 || static_cast<std::uint64_t>(at) + 1 >= map.tree.size()) return std::nullopt;
        return static_cast<std::size_t>(56 * (map.tree[at] - treeFirst) + (map.tree[at + 1] - treeFirst));
    };
    // The packing's own scale, so that a position on a cell's edge falls where it does there.
    double x = 48 * (180 + lon) / 360.00000000000006;
    double y = 24 * (90 - lat) / 180.00000000000003;
    // Rows count from the north here, unlike placeCell. Latitude 47, longitude 8 gives x 25.07 and
    // y 5.73, so column 25, row 5 and offset 96 * 5 + 2 * 25 = 530.
    int u = std::min(static_cast<int>(x), 47);
    int v = std::min(static_cast<int>(y), 23);
    std::optional<std::size_t> k = code(96 * v + 2 * u);
    std::int64_t node = -1;
    for (int depth = 0; k && *k < leafBase; ++depth) {
        if (depth == maxTreeDepth) return std::nullopt;
        // Codes are relative to the current node, so each step moves forward in the tree. From -1,
        // a first code of 5 leads to node 5.
        node += static_cast<std::int64_t>(*k) + 1;
        y = std::fmod(2 * (y - v), 2);
        v = static_cast<int>(y);
        // Doubling the fraction within the cell picks its half: x 10.3 gives 0.6, the left half,
        // then 1.2, the right half of that.
        x = std::fmod(2 * (x - u), 2);
        u = static_cast<int>(x);
        // A node is four two-character codes, northern pair first, stored after the top level.
        // Node 5 with v 1 and u 0 is read at 2304 + 40 + 4 = 2348.
        k = code(8 * node + 4 * v + 2 * u + 2 * static_cast<std::int64_t>(topCells));
    }
    if (!k) return std::nullopt;
    return *k - leafBase;
}

} // namespace vexa::geo
