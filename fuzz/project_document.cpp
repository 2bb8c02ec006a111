// Project documents: only JSONDecodeError may escape, and a document that
// reads encodes to bytes that read back as the same document and encode alike.
#include "Core/JSONCoding.h"
#include "Document/ProjectDocument.h"
#include "support/FuzzContract.h"

#include <string_view>

namespace {

// Sync marks get a fresh identity when read (it is not stored).
void takeMarkIdentities(vexa::ProjectDocument& to, const vexa::ProjectDocument& from) {
    if (!to.compare || !from.compare || !to.compare->marks || !from.compare->marks) return;
    auto& marks = *to.compare->marks;
    for (std::size_t i = 0; i < marks.size() && i < from.compare->marks->size(); ++i)
        marks[i].id = (*from.compare->marks)[i].id;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    fuzz::expectOnly<JSONDecodeError>([&] {
        const auto document =
            ProjectDocument::decode(std::string_view(reinterpret_cast<const char*>(data), size));
        const std::string encoded = document.encoded();
        auto again = ProjectDocument::decode(encoded);
        fuzz::check(again.encoded() == encoded, "equal documents encode to identical bytes");
        takeMarkIdentities(again, document);
        fuzz::check(again == document, "a read document decodes to itself after encoding");
    });
    return 0;
}
