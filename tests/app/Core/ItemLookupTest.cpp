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
    QList<RideItem*> rideList;
    QList<PhotoItem*> photoList;
    std::vector<std::pair<UUID, const QObject*>> expected;
    for (int i = 0; i < 3; ++i) {
        rides.push_back(std::make_unique<FencedItem<RideItem>>(media.ride));
        photos.push_back(std::make_unique<FencedItem<PhotoItem>>(media.photo));
        rideList << rides.back()->get();
        photoList << photos.back()->get();
        expected.emplace_back(rides.back()->get()->id(), rides.back()->get());
        expected.emplace_back(photos.back()->get()->id(), photos.back()->get());
    }
    ModelSeed::setRides(model, rideList);
    ModelSeed::setPhotos(model, photoList);
    vexa::app::test::drainTasks();
    const UUID missing = UUID::random();

    std::vector<const QObject*> found;
    found.reserve(2 * expected.size() + 4);
    for (const auto& fenced : rides)
        fenced->setReadable(false);
    for (const auto& fenced : photos)
        fenced->setReadable(false);
    const bool ended = readsNoFencedPage([&] {
        for (const auto& entry : expected)
            found.push_back(model.item(entry.first) ? static_cast<const QObject*>(model.item(entry.first))
                                                    : static_cast<const QObject*>(model.photo(entry.first)));
        found.push_back(model.item(missing));
        found.push_back(model.photo(missing));
        found.push_back(model.item(std::nullopt));
        found.push_back(model.photo(std::nullopt));
    });
    for (const auto& fenced : rides)
        fenced->setReadable(true);
    for (const auto& fenced : photos)
        fenced->setReadable(true);

    EXPECT_TRUE(ended) << "a lookup read an item of the list";
    if (ended) {
        ASSERT_EQ(found.size(), expected.size() + 4);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(found[i], expected[i].second) << i;
        for (std::size_t i = expected.size(); i < found.size(); ++i)
            EXPECT_EQ(found[i], nullptr) << i;
    }
    ModelSeed::setRides(model, {});
    ModelSeed::setPhotos(model, {});
    vexa::app::test::drainTasks();
}
