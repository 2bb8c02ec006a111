/*
 * Opens a HEIF file in steps that each throw on failure, when the already constructed members free
 * whatever was acquired.
 */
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
    // Must precede handing out a handle: callers decode through it, and a throw here leaves them
    // none for an oversized picture.
    checkHeifCodedSizes(file);
    heif_image_handle* handle = nullptr;
    error = heif_context_get_primary_image_handle(context_.get(), &handle);
    if (error.code != heif_error_Ok) throw StillImageError(file, error.message);
    handle_.reset(handle);
}

} // namespace vexa::image
