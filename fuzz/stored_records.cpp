// The bikes and looks the settings keep: one record at a time, as the
// settings read them, only JSONDecodeError may escape, and a record that
// reads writes JSON that reads back as the same record.
#include "Core/JSONCoding.h"
#include "Engine/EngineProfile.h"
#include "Render/ImageLook.h"
#include "support/FuzzContract.h"

#include <string_view>

namespace {

template <typename Record> void readEach(const vexa::JSON& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        vexa::fuzz::expectOnly<vexa::JSONDecodeError>([&] {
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
