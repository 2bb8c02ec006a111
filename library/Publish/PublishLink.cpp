#include "Publish/PublishLink.h"

namespace vexa {

PublishLink::PublishLink(std::string label, std::string url)
    : id(UUID::random()), label(std::move(label)), url(std::move(url)) {}

JSON PublishLink::toJSON() const {
    return JSON{{"label", label}, {"url", url}};
}

PublishLink PublishLink::fromJSON(const JSON& value, const std::string& path, bool* cut) {
    const JSONObjectReader reader(value, path);
    const auto line = cappedReader(longestLine, cut);
    return PublishLink(reader.optional("label", line).value_or(""),
                       reader.optional("url", line).value_or(""));
}

} // namespace vexa
