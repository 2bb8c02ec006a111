#include "platform/image/HeifFile.h"

#include "platform/image/HeifCodedSize.h"
#include "platform/image/StillImageError.h"

#include <algorithm>
#include <vector>

namespace vexa::image {

HeifFile::HeifFile(const std::filesystem::path& file) : context_(heif_context_alloc()) {
    if (!context_) throw StillImageError(file, "out of memory");
    heif_error error = heif_context_read_from_file(context_.get(), file.c_str(), nullptr);
    if (error.code != heif_error_Ok) throw StillImageError(file, error.message);
    checkHeifCodedSizes(file);
    heif_image_handle* handle = nullptr;
    error = heif_context_get_primary_image_handle(context_.get(), &handle);
    if (error.code != heif_error_Ok) throw StillImageError(file, error.message);
    handle_.reset(handle);
}

HeifFile::Handle HeifFile::thumbnailCovering(int longerSide) const {
    const int count = heif_image_handle_get_number_of_thumbnails(handle_.get());
    if (count <= 0) return nullptr;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(handle_.get(), ids.data(), count);
    Handle best;
    int bestSide = 0;
    for (heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(handle_.get(), id, &raw).code != heif_error_Ok) continue;
        Handle thumbnail(raw);
        const int side = std::max(heif_image_handle_get_width(thumbnail.get()),
                                  heif_image_handle_get_height(thumbnail.get()));
        if (side >= longerSide && (!best || side < bestSide)) {
            best = std::move(thumbnail);
            bestSide = side;
        }
    }
    return best;
}

} // namespace vexa::image
