#include "Publish/PublishLink.h"

namespace vexa {

PublishLink::PublishLink(std::string label, std::string url)
    : id(UUID::random()), label(std::move(label)), url(std::move(url)) {}

JSON PublishLink::toJSON() const {
    return JSON{{"label", label}, {"url", url}};
}

PublishLink PublishLink::fromJSON(const JSON& value, const std::string& path) {
    const JSONObjectReader reader(value, path);
    return PublishLink(reader.optional("label", cappedReader(longestLine)).value_or(""),
                       reader.optional("url", cappedReader(longestLine)).value_or(""));
}

} // namespace vexa
