/*
 * Opens a file and checks its streams one by one for signs of encryption, stopping at the first it
 * finds.
 */
#include "platform/media/ContentProtection.h"

#include "platform/ffmpeg/Input.h"

#include <algorithm>
#include <array>

namespace vexa::media {

bool hasProtectedContent(const std::filesystem::path& file) {
    static constexpr std::array<uint32_t, 4> protectedEntries = {
        MKTAG('e', 'n', 'c', 'a'), MKTAG('e', 'n', 'c', 'v'), MKTAG('d', 'r', 'm', 's'),
        MKTAG('d', 'r', 'm', 'i')};
    const ffmpeg::InputPtr input = ffmpeg::openInput(file);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        // MKTAG packs four characters into an integer the way FFmpeg stores codec_tag, so the two
        // compare directly.
        if (std::find(protectedEntries.begin(), protectedEntries.end(), stream.codecpar->codec_tag) !=
            protectedEntries.end())
            return true;
        // Encryption data counts even when the stream's tag is an ordinary one.
        for (int k = 0; k < stream.nb_side_data; ++k)
            if (stream.side_data[k].type == AV_PKT_DATA_ENCRYPTION_INIT_INFO ||
                stream.side_data[k].type == AV_PKT_DATA_ENCRYPTION_INFO)
                return true;
    }
    return false;
}

} // namespace vexa::media
