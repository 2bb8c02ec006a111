// The publishing files: a post (also as a post folder reads it) and the publish library. Only JSONDecodeError
// may escape; what decodes encodes to bytes that decode and encode alike.
// (Records are not compared: a post read without a creation date is dated
// now, to the sub-second, and links get fresh identities when read.)
#include "Publish/PublishLibrary.h"
#include "Publish/PublishPost.h"
#include "Publish/StoredPost.h"
#include "support/JSONRoundTrip.h"

namespace {

template <typename Stored> void expectStableEncoding(std::string_view input) {
    using namespace vexa;
    fuzz::expectOnly<JSONDecodeError>([&] {
        const std::string encoded = Stored::decode(input).encoded();
        const Stored again = Stored::decode(encoded);
        fuzz::check(again.encoded() == encoded, "a read file encodes to the same bytes again");
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = vexa::fuzz::text(data, size);
    expectStableEncoding<vexa::PublishPost>(input);
    expectStableEncoding<vexa::PublishLibrary>(input);
    // A stored post never names a video outside its folder.
    vexa::fuzz::expectOnly<vexa::JSONDecodeError>([&] {
        const vexa::PublishPost post = vexa::readStoredPost(input);
        vexa::fuzz::check(!post.videoFile || vexa::isPlainFileName(*post.videoFile),
                          "a plain video file name");
    });
    return 0;
}
