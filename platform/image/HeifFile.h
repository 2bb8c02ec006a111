#pragma once

#include <filesystem>
#include <libheif/heif.h>
#include <memory>

namespace vexa::image {

// The primary picture of a HEIF file, opened through libheif. Throws
// StillImageError naming the file when libheif cannot read it.
class HeifFile {
    struct HandleFree {
        void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    };

  public:
    using Handle = std::unique_ptr<heif_image_handle, HandleFree>;

    explicit HeifFile(const std::filesystem::path& file);

    heif_image_handle* primary() const { return handle_.get(); }

  private:
    struct ContextFree {
        void operator()(heif_context* context) const { heif_context_free(context); }
    };
    std::unique_ptr<heif_context, ContextFree> context_;
    Handle handle_;
};

} // namespace vexa::image
