#include "Core/UUID.h"

#include <uuid/uuid.h>

namespace vexa {

UUID UUID::random() {
    UUID id;
    uuid_generate_random(id.bytes.data());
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
