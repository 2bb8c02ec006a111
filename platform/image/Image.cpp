#include "platform/image/Image.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vexa::image {
namespace {
constexpr std::ptrdiff_t rowAlignment = 64;

// Each block starts with its byte count and a mark of how it was made; the
// byte before the aligned pixels holds their distance from the start of the block.
constexpr size_t header = 16;
constexpr uint8_t fromMalloc = 0, mapped = 1;

#if defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__)
// A frame's pixels fault in far faster as a few huge pages than as thousands of
// small ones (12 ms against 0.4 ms for 1280 × 720 on a virtual machine), so
// buffers of a huge page or more are mapped on their own, aligned to one. The
// tail past the last whole huge page is rounded up only when little is wasted.
constexpr size_t hugePage = size_t{2} << 20;

size_t mappedLength(size_t bytes) {
    static const auto smallPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t total = bytes + rowAlignment;
    const size_t whole = (total + hugePage - 1) / hugePage * hugePage;
    return whole - total <= total / 4 ? whole : (total + smallPage - 1) / smallPage * smallPage;
}

// Fresh, zeroed pages; null when the system refuses.
uint8_t* map(size_t bytes) {
    const size_t length = mappedLength(bytes);
    void* area = mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    auto* start = static_cast<uint8_t*>(area);
    const auto address = reinterpret_cast<uintptr_t>(start);
    const size_t lead = (hugePage - address % hugePage) % hugePage;
    if (lead) munmap(start, lead);
    munmap(start + lead + length, hugePage - lead);
    uint8_t* raw = start + lead;
    madvise(raw, length, MADV_HUGEPAGE);
    return raw;
}

void unmap(uint8_t* raw, size_t bytes) {
    munmap(raw, mappedLength(bytes));
}
#else
constexpr size_t hugePage = SIZE_MAX;
uint8_t* map(size_t) {
    return nullptr;
}
void unmap(uint8_t*, size_t) {}
#endif

// Gives the buffer of pixels `p` back to the system.
void release(uint8_t* p) {
    uint8_t* raw = p - p[-1];
    size_t bytes;
    std::memcpy(&bytes, raw, sizeof bytes);
    if (raw[sizeof bytes] == mapped)
        unmap(raw, bytes);
    else
        std::free(raw);
}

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
        // The newest first: its pixels are likeliest still in a cache.
        for (auto it = buffers_.rbegin(); it != buffers_.rend(); ++it)
            if (it->first == bytes) {
                uint8_t* p = it->second;
                held_ -= bytes;
                buffers_.erase(std::next(it).base());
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
        if (bytes < minBytes || bytes > maxBytes) return false;
        // The oldest buffers make room: sizes no one asks for any more would otherwise
        // hold every place, and each new frame would be a fresh mapping again.
        std::vector<uint8_t*> oldest;
        {
            std::lock_guard lock(mutex_);
            buffers_.emplace_back(bytes, p);
            held_ += bytes;
            while (buffers_.size() > maxCount || held_ > maxBytes) {
                oldest.push_back(buffers_.front().second);
                held_ -= buffers_.front().first;
                buffers_.erase(buffers_.begin());
            }
        }
        for (uint8_t* old : oldest)
            release(old);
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

// Pixels whose every byte is about to be written; `fresh` tells whether they
// came zeroed from the system rather than from an earlier picture.
uint8_t* allocate(size_t bytes, bool* fresh = nullptr) {
    if (fresh) *fresh = false;
    if (bytes == 0) return nullptr;
    if (uint8_t* recycled = Recycler::shared().take(bytes)) return recycled;
    uint8_t kind = fromMalloc;
    uint8_t* raw = bytes >= hugePage ? map(bytes) : nullptr;
    if (raw) {
        kind = mapped;
        if (fresh) *fresh = true;
    } else {
        raw = static_cast<uint8_t*>(std::malloc(bytes + header + rowAlignment));
        if (!raw) throw std::bad_alloc();
    }
    const auto address = reinterpret_cast<uintptr_t>(raw + header);
    uint8_t* aligned = raw + header + (rowAlignment - address % rowAlignment) % rowAlignment;
    std::memcpy(raw, &bytes, sizeof bytes);
    raw[sizeof bytes] = kind;
    aligned[-1] = static_cast<uint8_t>(aligned - raw);
    return aligned;
}

uint8_t* allocateZeroed(size_t bytes) {
    bool fresh = false;
    uint8_t* aligned = allocate(bytes, &fresh);
    if (aligned && !fresh) std::memset(aligned, 0, bytes);
    return aligned;
}
} // namespace

void Image::Free::operator()(uint8_t* p) const {
    if (!p) return;
    size_t bytes;
    std::memcpy(&bytes, p - p[-1], sizeof bytes);
    if (!Recycler::shared().keep(p, bytes)) release(p);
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
