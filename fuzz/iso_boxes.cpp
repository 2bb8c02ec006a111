// ISO base media box walking, over bytes and over a file: only IsoBoxError
// may escape, every box lies inside its parent, and both walks agree.
#include "platform/format/IsoBoxes.h"
#include "support/FuzzContract.h"

#include <string>
#include <vector>

namespace {

using vexa::format::IsoBox;
using vexa::format::IsoBoxError;
using vexa::format::IsoBoxWalker;

// The boxes of `bytes` and, below each, its children, down to a depth.
void walkTree(std::span<const std::uint8_t> bytes, int depth) {
    IsoBoxWalker walker(bytes);
    while (const auto box = walker.next()) {
        vexa::fuzz::check(box->headerSize <= box->size && box->end() <= bytes.size(),
                          "a box lies inside its parent");
        if (depth < 8)
            vexa::fuzz::expectOnly<IsoBoxError>([&] { walkTree(boxBody(bytes, *box), depth + 1); });
    }
}

// Each box, then the text of the error that ended the walk.
std::vector<std::string> walkOnce(IsoBoxWalker walker) {
    std::vector<std::string> walked;
    vexa::fuzz::expectOnly<IsoBoxError>([&] {
        try {
            while (const auto box = walker.next())
                walked.push_back(std::to_string(box->type) + "@" + std::to_string(box->offset) + "/" +
                                 std::to_string(box->size));
        } catch (const IsoBoxError& error) {
            walked.emplace_back(error.what());
        }
    });
    return walked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    vexa::fuzz::expectOnly<IsoBoxError>([&] { walkTree(bytes, 0); });
    const auto file = vexa::fuzz::inputFile(bytes, ".mp4");
    const vexa::format::ReadHandle handle(file);
    vexa::fuzz::check(walkOnce(IsoBoxWalker(bytes)) == walkOnce(IsoBoxWalker(handle)),
                      "a file walks as its bytes do");
    IsoBoxWalker finder(handle);
    if (const auto moov = firstBox(finder, vexa::format::isoType("moov")))
        vexa::fuzz::check(moov->bodyOffset() <= size, "a box found starts inside the file");
    return 0;
}
