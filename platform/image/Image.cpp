#include "platform/image/Image.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vexa::image {
namespace {
constexpr std::ptrdiff_t rowAlignment = 64;

// Frame-sized buffers are recycled: a fresh allocation of that size is a new
// mapping whose thousands of pages each fault on first touch, and a stream of
// decoded or composed frames would pay that on every frame. A bounded number of
// freed buffers wait here for the next picture of the same byte size.
class Recycler {
  public:
    static Recycler& shared() {
        static Recycler* recycler = new Recycler(); // outlives every static Image
        return *recycler;
    }

    uint8_t* take(size_t bytes) {
        std::lock_guard lock(mutex_);
        for (auto it = buffers_.begin(); it != buffers_.end(); ++it)
            if (it->first == bytes) {
                uint8_t* p = it->second;
                held_ -= bytes;
                buffers_.erase(it);
                return p;
            }
        return nullptr;
    }

    bool keep(uint8_t* p, size_t bytes) {
#ifdef __SANITIZE_ADDRESS__
        // Freed pictures go back to the allocator, so AddressSanitizer sees every use after free.
        (void)p;
        (void)bytes;
        return false;
#endif
        if (bytes < minBytes) return false;
        std::lock_guard lock(mutex_);
        if (buffers_.size() >= maxCount || held_ + bytes > maxBytes) return false;
        buffers_.emplace_back(bytes, p);
        held_ += bytes;
        return true;
    }

  private:
    static constexpr size_t minBytes = 256 * 1024; // small pictures come cheap from malloc
    static constexpr size_t maxCount = 16;
    static constexpr size_t maxBytes = 192u << 20;
    std::mutex mutex_;
    std::vector<std::pair<size_t, uint8_t*>> buffers_;
    size_t held_ = 0;
};

// Each block starts with its byte count; the byte before the aligned pixels
// holds their distance from the start of the block.
constexpr size_t header = 16;

// Pixels whose every byte is about to be written.
uint8_t* allocate(size_t bytes) {
    if (bytes == 0) return nullptr;
    uint8_t* aligned = Recycler::shared().take(bytes);
    if (!aligned) {
        auto* raw = static_cast<uint8_t*>(std::malloc(bytes + header + rowAlignment));
        if (!raw) throw std::bad_alloc();
        const auto address = reinterpret_cast<uintptr_t>(raw + header);
        aligned = raw + header + (rowAlignment - address % rowAlignment) % rowAlignment;
        std::memcpy(raw, &bytes, sizeof bytes);
        aligned[-1] = static_cast<uint8_t>(aligned - raw);
    }
    return aligned;
}

uint8_t* allocateZeroed(size_t bytes) {
    uint8_t* aligned = allocate(bytes);
    if (aligned) std::memset(aligned, 0, bytes);
    return aligned;
}
} // namespace

void Image::Free::operator()(uint8_t* p) const {
    if (!p) return;
    uint8_t* raw = p - p[-1];
    size_t bytes;
    std::memcpy(&bytes, raw, sizeof bytes);
    if (!Recycler::shared().keep(p, bytes)) std::free(raw);
}

Image::Image(int width, int height) {
    if (width < 0 || height < 0 || width > maxSide || height > maxSide)
        throw std::length_error("image size " + std::to_string(width) + "x" + std::to_string(height) +
                                " is out of range");
    width_ = width;
    height_ = height;
    stride_ = (static_cast<std::ptrdiff_t>(width) * 4 + rowAlignment - 1) / rowAlignment * rowAlignment;
    pixels_.reset(allocateZeroed(byteCount()));
}

Image::Image(const Image& other) : width_(other.width_), height_(other.height_), stride_(other.stride_) {
    pixels_.reset(allocate(byteCount()));
    if (byteCount()) std::memcpy(pixels_.get(), other.pixels_.get(), byteCount());
}

Image& Image::operator=(const Image& other) {
    if (this != &other) *this = Image(other);
    return *this;
}

} // namespace vexa::image
