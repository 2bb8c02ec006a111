/*
 * Writes small photos into a temporary folder, loads them and checks their size, date, position
 * and camera, then the scaled pictures and the cache behind them. Photo::load fails with a
 * VexaError for a file it can't use; image() returns an empty pointer instead, so the two kinds of
 * failure are tested differently. Photos share PhotoCache::shared(), whose entries outlive the
 * file, while the cache tests build their own small caches to control cost and timing.
 * PhotoMotion, at the end, is plain arithmetic on times.
 */
#include "Project/Photo.h"

#include "Core/VexaError.h"
#include "Project/PhotoCache.h"
#include "Project/PhotoMotion.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using test::PhotoFormat;

// The raw tick count is used without a conversion, so this relies on Date counting in seconds.
double seconds(const Date& date) {
    return date.time_since_epoch().count();
}

// Built from calendar days without any time zone, so expected values don't depend on the machine
// that runs the test.
double utcSeconds(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const auto days = sys_days(std::chrono::year(year) / month / day);
    return double(duration_cast<std::chrono::seconds>(days.time_since_epoch()).count() + hour * 3600 +
                  minute * 60 + second);
}

// The local counterpart of utcSeconds, for dates without a usable offset; the result follows the
// time zone of the machine.
double localSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // With -1, mktime works out daylight saving for that date. A 0 would move summer times by an
    // hour in zones that use it.
    parts.tm_isdst = -1;
    return double(std::mktime(&parts));
}

// The picture is written first and the EXIF is then added to that file. The default size isn't
// square, so a swap of width and height shows up.
std::filesystem::path photoWithExif(const test::TemporaryFolder& folder, const std::string& name,
                                    const test::PhotoExif& exif, int width = 400, int height = 300) {
    const auto file = folder / name;
    test::writePhoto(file, PhotoFormat::jpeg, width, height);
    test::writeExif(file, exif);
    return file;
}

TEST(Photo, SizeFollowsTheOrientation) {
    test::TemporaryFolder folder;
    // Orientation 6 is a quarter turn and swaps the sides; 3 is a half turn and leaves them as
    // they are.
    EXPECT_EQ(Photo::load(photoWithExif(folder, "portrait.jpg", {.orientation = 6}))->pixelSize(),
              (Photo::Size{300, 400}));
    EXPECT_EQ(Photo::load(photoWithExif(folder, "upside.jpg", {.orientation = 3}))->pixelSize(),
              (Photo::Size{400, 300}));
    const auto heic = folder / "phone.HEIC";
    test::writePhoto(heic, PhotoFormat::heic, 160, 120);
    const auto photo = Photo::load(heic);
    EXPECT_EQ(photo->pixelSize(), (Photo::Size{160, 120}));
    EXPECT_EQ(photo->name(), "phone");
}

TEST(Photo, CameraRawLoadsLikeAnyPhoto) {
    test::TemporaryFolder folder;
    const auto file = folder / "IMG_0001.DNG";
    test::writeDNG(file, 64, 48, 6, 32);
    const auto photo = Photo::load(file);
    // The 64 × 48 frame is reported turned, as for a JPEG with a quarter turn.
    EXPECT_EQ(photo->pixelSize(), (Photo::Size{48, 64}));
    EXPECT_EQ(photo->camera(), "Tiny DNG");
    ASSERT_TRUE(photo->captureDate());
    EXPECT_DOUBLE_EQ(seconds(*photo->captureDate()), localSeconds(2024, 5, 1, 10, 0, 0));
    // The argument limits the longer side: 48 × 64 is divided by 4, giving 12 × 16.
    const auto picture = photo->image(16);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 12);
    EXPECT_EQ(picture->height(), 16);
}

TEST(Photo, CaptureDatePositionAndCameraComeFromExif) {
    test::TemporaryFolder folder;
    const auto photo = Photo::load(photoWithExif(folder, "ride.jpg",
                                                 {.dateTimeOriginal = "2024:05:01 10:00:00",
                                                  .offsetTimeOriginal = "+02:00",
                                                  .model = "  HERO12 Black\n",
                                                  .latitude = 45.5,
                                                  .latitudeRef = "s",
                                                  .longitude = 122.25,
                                                  .longitudeRef = "W"}));
    // 10:00 at +02:00 is 08:00 UTC.
    EXPECT_EQ(seconds(*photo->captureDate()), utcSeconds(2024, 5, 1, 8, 0, 0));
    // South and west turn the sign, and the lowercase "s" counts as south too.
    EXPECT_NEAR(*photo->latitude(), -45.5, 1e-6);
    EXPECT_NEAR(*photo->longitude(), -122.25, 1e-6);
    EXPECT_TRUE(photo->hasLocation());
    EXPECT_EQ(photo->camera(), "HERO12 Black");

    // Latitude 0 with longitude 0 is treated as no position, and a model of nothing but whitespace
    // as no camera.
    const auto nowhere = Photo::load(photoWithExif(
        folder, "nowhere.jpg",
        {.model = " \n ", .latitude = 0, .latitudeRef = "N", .longitude = 0, .longitudeRef = "E"}));
    EXPECT_FALSE(nowhere->latitude());
    EXPECT_FALSE(nowhere->hasLocation());
    EXPECT_FALSE(nowhere->camera());
    // Without an EXIF date the file's own date stands in.
    const double now = double(std::time(nullptr));
    // The file was written moments ago; the two minutes leave room for a slow machine.
    EXPECT_NEAR(seconds(*nowhere->captureDate()), now, 120);
}

// A copy is born when it is made and keeps its source's modification time:
// a photo without an EXIF date reads the same time from either.
TEST(Photo, ACopyWithoutExifDateKeepsWhenItWasTaken) {
    test::TemporaryFolder folder;
    const auto copy = photoWithExif(folder, "copy.jpg", {.model = "HERO12 Black"});
    // At 400 days back, the modification time can't be confused with the moment the file was
    // created.
    const auto taken = std::filesystem::file_time_type::clock::now() - std::chrono::days(400);
    // Comes after the photo and its EXIF are written, since writing would set the time to now
    // again.
    std::filesystem::last_write_time(copy, taken);
    // The file clock may have another epoch than the system clock, so the time is converted first.
    // Cutting it to whole seconds is why the check allows a difference of 1.
    const double expected = double(std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::file_clock::to_sys(taken).time_since_epoch())
                                       .count());
    const auto photo = Photo::load(copy);
    ASSERT_TRUE(photo->captureDate());
    EXPECT_NEAR(seconds(*photo->captureDate()), expected, 1);
}

TEST(Photo, HEICCarriesItsExifToo) {
    test::TemporaryFolder folder;
    const auto file = folder / "IMG_0001.HEIC";
    test::writePhoto(file, PhotoFormat::heic, 160, 120,
                     {.orientation = 6,
                      .dateTimeOriginal = "2023:08:14 16:45:10",
                      .offsetTimeOriginal = "-07:00",
                      .model = "iPhone 14",
                      .latitude = 39.75,
                      .latitudeRef = "N",
                      .longitude = 105.5,
                      .longitudeRef = "W"});
    const auto photo = Photo::load(file);
    EXPECT_EQ(photo->pixelSize(), (Photo::Size{160, 120})) << "HEIF rotates by its own boxes, not by EXIF";
    // 16:45:10 at -07:00 is 23:45:10 UTC.
    EXPECT_EQ(seconds(*photo->captureDate()), utcSeconds(2023, 8, 14, 23, 45, 10));
    EXPECT_EQ(photo->camera(), "iPhone 14");
    EXPECT_NEAR(*photo->latitude(), 39.75, 1e-6);
    EXPECT_NEAR(*photo->longitude(), -105.5, 1e-6);
    const auto picture = photo->image(40);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 40);
    EXPECT_EQ(picture->height(), 30);
}

TEST(Photo, ExifDatesWithAndWithoutOffsets) {
    // An absent, empty or malformed offset falls back to local time. A date in another notation,
    // or one that doesn't exist such as 30 February, gives no date even when the offset is good.
    const struct {
        std::optional<std::string> date;
        std::optional<std::string> offset;
        std::optional<double> expected;
    } cases[] = {
        {"2024:05:01 10:00:00", "+02:00", utcSeconds(2024, 5, 1, 8, 0, 0)},
        {"2024:05:01 10:00:00", "-05:30", utcSeconds(2024, 5, 1, 15, 30, 0)},
        {"2024:05:01 10:00:00", std::nullopt, localSeconds(2024, 5, 1, 10, 0, 0)},
        {"2024:05:01 10:00:00", "", localSeconds(2024, 5, 1, 10, 0, 0)},
        {"2024:05:01 10:00:00", "+2h", localSeconds(2024, 5, 1, 10, 0, 0)},
        {"2024-05-01T10:00:00", "+02:00", std::nullopt},
        {"2024:02:30 10:00:00", std::nullopt, std::nullopt},
        {"", "+02:00", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = Photo::exifDate(c.date, c.offset);
        // Stops the test on a mismatch, because the comparison below reads both values.
        ASSERT_EQ(date.has_value(), c.expected.has_value())
            << c.date.value_or("-") << " " << c.offset.value_or("-");
        if (date) {
            EXPECT_EQ(seconds(*date), *c.expected) << *c.date << " " << c.offset.value_or("-");
        }
    }
}

TEST(Photo, UnreadableFilesFailWithTheirMessages) {
    test::TemporaryFolder folder;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the file is loaded.
    std::ofstream(folder / "notes.jpg") << "not a photo at all";
    // A PNG with a height of 0 is recognised as a photo, so it fails with a message of its own.
    test::writePNGDeclaring(folder / "flat.png", 640, 0);
    const struct {
        std::filesystem::path file;
        const char* message;
    } cases[] = {{folder / "notes.jpg", "not a readable photo"},
                 {folder / "missing.jpg", "not a readable photo"},
                 {test::fixture("fit/Activity.fit"), "not a readable photo"},
                 {folder / "flat.png", "photo has no size"}};
    for (const auto& c : cases) {
        try {
            Photo::load(c.file);
            // Reached when load returns normally; without it a file that loads by mistake would
            // pass unnoticed.
            ADD_FAILURE() << c.file;
        } catch (const VexaError& error) {
            EXPECT_EQ(error.kind(), VexaError::Kind::invalidFile);
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.file(), c.file);
        }
    }
}

TEST(Photo, AGiantDeclaredSizeLoadsButGivesNoPicture) {
    test::TemporaryFolder folder;
    // The declared size is 3.6 billion pixels, about 14 GB at four bytes each. The size can still
    // be read, but no picture is made.
    test::writePNGDeclaring(folder / "giant.png", 60000, 60000);
    const auto photo = Photo::load(folder / "giant.png");
    EXPECT_EQ(photo->pixelSize(), (Photo::Size{60000, 60000}));
    EXPECT_FALSE(photo->image(256));
}

TEST(Photo, IsPhotoFileByExtension) {
    for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "d.png", "e.heic", "f.HEIF", "g.tif", "h.webp",
                             "i.dng", "j.CR2", "k.cr3", "l.NEF", "m.arw", "n.raf", "o.ORF", "p.rw2"})
        EXPECT_TRUE(Photo::isPhotoFile(name)) << name;
    // The last extension decides: "jpg" has none, and ".png.txt" ends in txt.
    for (const char* name : {"logo.svg", "README", "clip.mp4", "ride.fit", "jpg", ".png.txt"})
        EXPECT_FALSE(Photo::isPhotoFile(name)) << name;
}

TEST(Photo, PicturesAreSizedKeyedAndCached) {
    test::TemporaryFolder folder;
    const auto file = folder / "p.jpg";
    test::writePhoto(file, PhotoFormat::jpeg, 400, 300);
    const auto photo = Photo::load(file);
    const std::string prefix = photo->id().text() + "-";
    // The requested size is kept between 16 and the photo's longer side, 400, so 8 becomes 16 and
    // 10000 becomes 400. No request means full size.
    EXPECT_EQ(photo->pictureKey(8), prefix + "16");
    EXPECT_EQ(photo->pictureKey(std::nullopt), prefix + "400");
    EXPECT_EQ(photo->pictureKey(10000), prefix + "400");

    const auto tiny = photo->image(8);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(std::max(tiny->width(), tiny->height()), 16);
    const auto full = photo->image(std::nullopt);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 400);
    // Compares the pointers, so an equal picture decoded a second time would not pass.
    EXPECT_EQ(photo->image(10000), full) << "the same key gives the cached picture";

    // Several threads asking at once all get a picture.
    std::vector<std::thread> threads;
    std::atomic<int> pictures = 0;
    // Sizes 50 and 51 are each asked for twice, which mixes requests for the same key with
    // requests for different ones. The index is captured by value because the loop changes it
    // while the threads run.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { pictures += photo->image(50 + i % 2) ? 1 : 0; });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(pictures, 4);

    std::filesystem::remove(file);
    // The full picture is still in the cache from before the file was removed. Size 100 was not
    // asked for until now and would need the file.
    EXPECT_EQ(photo->image(10000), full);
    EXPECT_FALSE(photo->image(100)) << "a moved file gives no picture";
    EXPECT_FALSE(PhotoCache::shared().find(photo->pictureKey(100))) << "and nothing is cached";
}

TEST(PhotoCache, EvictsTheLeastRecentlyUsedBeyondItsCost) {
    const auto picture = std::make_shared<const image::Image>(16, 16); // 1024 bytes
    // Room for exactly three pictures of 1024 bytes, so the fourth has to push one out.
    PhotoCache cache(3 * picture->byteCount());
    cache.store("a", picture);
    cache.store("b", picture);
    cache.store("c", picture);
    // This lookup also marks "a" as used, which leaves "b" as the oldest entry when "d" is stored.
    EXPECT_TRUE(cache.find("a"));
    cache.store("d", picture);
    EXPECT_TRUE(cache.find("a"));
    EXPECT_FALSE(cache.find("b"));
    EXPECT_EQ(cache.totalCost(), 3 * picture->byteCount());
    // 64 × 64 pixels take 16384 bytes, more than the whole limit of 3072, so the picture isn't
    // kept.
    cache.store("huge", std::make_shared<const image::Image>(64, 64));
    EXPECT_FALSE(cache.find("huge"));
    // 805306368 bytes are 768 MiB.
    EXPECT_EQ(PhotoCache::shared().costLimit(), 805306368u);
}

TEST(PhotoCache, APictureAskedForWhileItIsMadeIsMadeOnce) {
    // One MiB is far more than these pictures need, so eviction plays no part here.
    PhotoCache cache(1 << 20);
    std::atomic<int> made{0};
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    const auto make = [&] {
        // Counted before waiting, so the test can see that a making has begun while the gate still
        // holds it.
        ++made;
        opened.wait();
        return std::make_shared<const image::Image>(16, 16);
    };
    std::atomic<int> asking{0};
    std::vector<std::future<std::shared_ptr<const image::Image>>> askers;
    // std::launch::async is needed: a deferred task wouldn't start before get(), and the loop that
    // waits for all four askers would not end.
    for (int i = 0; i < 4; ++i)
        askers.push_back(std::async(std::launch::async, [&] {
            ++asking;
            return cache.findOrMake("a", make);
        }));
    // The making is held until every asker has asked, so the others meet it under way.
    while (asking < 4 || made == 0)
        std::this_thread::yield();
    gate.set_value();
    std::vector<std::shared_ptr<const image::Image>> pictures;
    for (auto& asker : askers)
        pictures.push_back(asker.get());
    // An asker that comes late finds the stored picture, so the count is 1 for it as well.
    EXPECT_EQ(made, 1);
    for (const auto& picture : pictures)
        EXPECT_EQ(picture, cache.find("a"));

    // A failure reaches the caller, and the next one makes the picture afresh.
    EXPECT_THROW(
        cache.findOrMake(
            "b", []() -> std::shared_ptr<const image::Image> { throw std::runtime_error("undecodable"); }),
        std::runtime_error);
    // The exception must leave no entry behind, or this call would meet the failed making again.
    EXPECT_TRUE(cache.findOrMake("b", [] { return std::make_shared<const image::Image>(16, 16); }));
}

TEST(PhotoMotion, EasesFromOneToItsEndOverTheSpan) {
    // The span is 10 to 14 s with an end zoom of 1.12. A quarter of the way in, about 22% of the
    // rise is done, and the last quarter mirrors the first. Times before the span give 1, times
    // after it the end zoom, and NaN gives 1.
    const PhotoMotion motion{{10, 14}, PhotoMotion::slowZoomEnd};
    const std::pair<double, double> cases[] = {{9, 1},          {10, 1},    {11, 1.0260625}, {12, 1.06},
                                               {13, 1.0939375}, {14, 1.12}, {20, 1.12},      {NAN, 1}};
    for (const auto& [time, zoom] : cases)
        EXPECT_NEAR(motion.zoom(time), zoom, 1e-12) << time;
    // With start and end equal there is no progress to compute, and the zoom is the starting 1,
    // not 1.12.
    EXPECT_EQ((PhotoMotion{{5, 5}, 1.12}).zoom(5), 1);
}

} // namespace
} // namespace vexa
