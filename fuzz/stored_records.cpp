// The bikes and looks the settings keep, one record at a time as the settings
// read them: the list's text may only fail as JSON, and a record that reads
// writes JSON that reads back as the same record.
#include "Core/JSONCoding.h"
#include "Engine/EngineProfile.h"
#include "Render/ImageLook.h"
#include "support/FuzzContract.h"

#include <string_view>

namespace {

template <typename Record> void readEach(const vexa::JSON& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        // The settings keep any record that throws as it was, whatever it throws.
        vexa::fuzz::expectOnly<std::exception>([&] {
            const Record record = Record::fromJSON(list[i], "records[" + std::to_string(i) + "]");
            vexa::fuzz::check(Record::fromJSON(record.toJSON(), "again") == record,
                              "a record reads back from its own JSON");
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    fuzz::expectOnly<JSONDecodeError>([&] {
        const JSON stored = parseJSON(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!stored.is_array()) return;
        readEach<EngineProfile>(stored);
        readEach<ImageLook>(stored);
    });
    return 0;
}
