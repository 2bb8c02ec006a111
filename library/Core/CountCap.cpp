#include "Core/CountCap.h"

namespace vexa {

void checkCount(const std::string& path, std::size_t count, std::size_t most) {
    if (count > most)
        failDecoding(path, "more than " + std::to_string(most) + " entries, more than any project holds");
}

const JSON::object_t& readMembers(const JSON& value, const std::string& path, std::size_t most) {
    if (!value.is_object()) failDecoding(path, "expected an object");
    checkCount(path, value.size(), most);
    return value.get_ref<const JSON::object_t&>();
}

} // namespace vexa
