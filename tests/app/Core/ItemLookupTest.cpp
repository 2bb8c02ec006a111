// The model finds its rides and photos by id through the index beside each
// list: a lookup reads no item, however many the project holds. The items
// here lie in pages of their own, unreadable while the model is asked, so a
// lookup that walked a list would stop at its first item.
#include "app/Core/AppModel.h"
#include "app/support/ModelSeed.h"
#include "app/support/SampleMedia.h"
#include "app/support/TaskDrain.h"

#include <csetjmp>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using vexa::app::test::ModelSeed;

namespace {

// An item in pages of its own, which can be made unreadable.
template <class Item> class FencedItem {
  public:
    template <class... Arguments> explicit FencedItem(Arguments&&... arguments) {
        const auto page = std::size_t(sysconf(_SC_PAGESIZE));
        size_ = (sizeof(Item) + page - 1) / page * page;
        pages_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages_ == MAP_FAILED) throw std::bad_alloc();
        item_ = new (pages_) Item(std::forward<Arguments>(arguments)...);
    }
    FencedItem(const FencedItem&) = delete;
    FencedItem& operator=(const FencedItem&) = delete;
    ~FencedItem() {
        setReadable(true);
        item_->~Item();
        munmap(pages_, size_);
    }

    Item* get() const { return item_; }
    void setReadable(bool readable) const {
        mprotect(pages_, size_, readable ? PROT_READ | PROT_WRITE : PROT_NONE);
    }

  private:
    void* pages_ = nullptr;
    std::size_t size_ = 0;
    Item* item_ = nullptr;
};

sigjmp_buf readFenced;
// The lookups under way, kept out of the frame the jump returns to.
const std::function<void()>* fencedLookups = nullptr;

void onFencedRead(int) {
    siglongjmp(readFenced, 1);
}

[[gnu::noinline]] bool runFencedLookups() {
    if (sigsetjmp(readFenced, 1) != 0) return false;
    (*fencedLookups)();
    return true;
}

// Whether `lookups` ran to their end without reading an unreadable page.
bool readsNoFencedPage(const std::function<void()>& lookups) {
    struct sigaction onRead {};
    struct sigaction previous {};
    onRead.sa_handler = onFencedRead;
    sigemptyset(&onRead.sa_mask);
    sigaction(SIGSEGV, &onRead, &previous);
    fencedLookups = &lookups;
    const bool ended = runFencedLookups();
    fencedLookups = nullptr;
    sigaction(SIGSEGV, &previous, nullptr);
    return ended;
}

} // namespace

TEST(ItemLookup, TheModelFindsRidesAndPhotosWithoutReadingAnyItem) {
    const vexa::test::SampleMedia& media = vexa::test::sampleMedia();
    AppModel model;
    std::vector<std::unique_ptr<FencedItem<RideItem>>> rides;
    std::vector<std::unique_ptr<FencedItem<PhotoItem>>> photos;
    std::vector<RideItem*> rideItems;
    std::vector<PhotoItem*> photoItems;
    std::vector<UUID> rideIDs, photoIDs;
    for (int i = 0; i < 3; ++i) {
        rides.push_back(std::make_unique<FencedItem<RideItem>>(media.ride));
        photos.push_back(std::make_unique<FencedItem<PhotoItem>>(media.photo));
        rideItems.push_back(rides.back()->get());
        photoItems.push_back(photos.back()->get());
        rideIDs.push_back(rideItems.back()->id());
        photoIDs.push_back(photoItems.back()->id());
    }
    ModelSeed::setRides(model, QList<RideItem*>(rideItems.begin(), rideItems.end()));
    ModelSeed::setPhotos(model, QList<PhotoItem*>(photoItems.begin(), photoItems.end()));
    vexa::app::test::drainTasks();
    const UUID missing = UUID::random();

    // Kept as the model hands them over: a conversion would look into the item.
    std::vector<RideItem*> foundRides;
    std::vector<PhotoItem*> foundPhotos;
    foundRides.reserve(rideIDs.size() + 2);
    foundPhotos.reserve(photoIDs.size() + 2);
    for (const auto& fenced : rides)
        fenced->setReadable(false);
    for (const auto& fenced : photos)
        fenced->setReadable(false);
    const bool ended = readsNoFencedPage([&] {
        for (const UUID& id : rideIDs)
            foundRides.push_back(model.item(id));
        for (const UUID& id : photoIDs)
            foundPhotos.push_back(model.photo(id));
        foundRides.push_back(model.item(missing));
        foundPhotos.push_back(model.photo(missing));
        foundRides.push_back(model.item(std::nullopt));
        foundPhotos.push_back(model.photo(std::nullopt));
    });
    for (const auto& fenced : rides)
        fenced->setReadable(true);
    for (const auto& fenced : photos)
        fenced->setReadable(true);

    EXPECT_TRUE(ended) << "a lookup read an item of the list";
    if (ended) {
        rideItems.insert(rideItems.end(), {nullptr, nullptr});
        photoItems.insert(photoItems.end(), {nullptr, nullptr});
        EXPECT_EQ(foundRides, rideItems);
        EXPECT_EQ(foundPhotos, photoItems);
    }
    ModelSeed::setRides(model, {});
    ModelSeed::setPhotos(model, {});
    vexa::app::test::drainTasks();
}
