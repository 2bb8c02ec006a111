#include "Core/UUID.h"

#include <array>
#include <cstring>
#include <random>
#include <sys/random.h>
#include <uuid/uuid.h>

namespace vexa {
namespace {

// Each thread's generator, seeded once from the system's randomness: asking
// the system for every identity made opening thousands of items slow.
std::mt19937_64& generator() {
    thread_local std::mt19937_64 engine = [] {
        std::array<uint32_t, 8> seed{};
        // Up to 256 bytes come whole unless a signal interrupts the call.
        if (getrandom(seed.data(), sizeof seed, 0) != ssize_t(sizeof seed)) {
            std::random_device device;
            for (uint32_t& word : seed)
                word = device();
        }
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    return engine;
}

} // namespace

UUID UUID::random() {
    UUID id;
    auto& engine = generator();
    for (size_t half = 0; half < 2; ++half) {
        const uint64_t value = engine();
        std::memcpy(id.bytes.data() + half * 8, &value, 8);
    }
    id.bytes[6] = uint8_t((id.bytes[6] & 0x0f) | 0x40); // version 4
    id.bytes[8] = uint8_t((id.bytes[8] & 0x3f) | 0x80); // the standard's variant
    return id;
}

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    char buffer[37];
    text.copy(buffer, 36);
    buffer[36] = '\0';
    UUID id;
    if (uuid_parse(buffer, id.bytes.data()) != 0) return std::nullopt;
    return id;
}

std::string UUID::text() const {
    char buffer[37];
    uuid_unparse_upper(bytes.data(), buffer);
    return buffer;
}

} // namespace vexa
