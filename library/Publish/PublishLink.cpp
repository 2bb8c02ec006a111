/*
 * Reads a link from JSON and writes it back without losing what its entry held beyond the two
 * texts. fromJSON keeps the entry only when toJSON would not reproduce it, and toJSON then merges
 * the edited texts with it.
 */
#include "Publish/PublishLink.h"

#include "Core/KnownKeys.h"

namespace vexa {

PublishLink::PublishLink(std::string label, std::string url)
    : id(UUID::random()), label(std::move(label)), url(std::move(url)) {}

std::size_t PublishLink::bytesBound() const {
    return prettyTextBound(label) + prettyTextBound(url) + storedBytes;
}

JSON PublishLink::toJSON() const {
    JSON json = {{"label", label}, {"url", url}};
    if (!stored) return json;
    return keepingUnknown(*stored, std::move(json), [](const JSON& entry) { fromJSON(entry, ""); });
}

PublishLink PublishLink::fromJSON(const JSON& value, const std::string& path, bool* cut) {
    const JSONObjectReader reader(value, path);
    const auto line = cappedReader(longestLine, cut);
    PublishLink link(reader.optional("label", line).value_or(""), reader.optional("url", line).value_or(""));
    // Only an entry holding more than the link writes is kept: most hold just that.
    if (link.toJSON() != value) {
        // A missing key, as in {"label": "A"}, or a cut text also makes the two differ.
        link.stored = std::make_shared<const JSON>(value);
        link.storedBytes = encodedPrettySize(value);
    }
    return link;
}

} // namespace vexa
