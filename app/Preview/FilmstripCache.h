#pragma once

#include "Project/Ride.h"
#include "app/Preview/FilmstripMemory.h"

#include <QImage>
#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vexa::app {

// The filmstrip's thumbnails of one ride, one per half second, made in the background
// when the trim strip asks and kept while the filmstrips' shared memory has room, so
// zooming back over a stretch shows its pictures at once. 240 pixels wide, turned
// upright, streamed back one by one: the key frame before the time while it lies within
// the asked tolerance, else the frame showing then. Main thread only; destroying the
// cache stops its batches.
class FilmstripCache : public QObject {
    Q_OBJECT

  public:
    explicit FilmstripCache(std::shared_ptr<const Ride> ride, QObject* parent = nullptr,
                            FilmstripMemory& memory = FilmstripMemory::shared());
    ~FilmstripCache() override;

    // The cache a ride item owns, made on first use as the item's child.
    static FilmstripCache* of(QObject* item, const std::shared_ptr<const Ride>& ride);

    // t × 2 rounded, halves away from zero: one thumbnail per half second.
    static int key(double seconds);

    // The thumbnail stored under the time's own key, now the newest in memory;
    // null otherwise.
    QImage image(double near);
    // Starts making the thumbnails neither stored nor being made within `tolerance`
    // seconds (at least 0.05) of their time; returns at once. A thumbnail made for a
    // wider tolerance (the whole ride's key frames) is made again closer.
    void request(const std::vector<double>& times, double tolerance);

    std::set<int> pending() const;
    // How far the stored thumbnail's frame lies from its key's time; none when absent.
    std::optional<double> offset(double near) const;
    size_t imageCount() const { return images_.size(); }
    int batchesStarted() const { return batches_; }

  signals:
    void imagesChanged();

  private:
    friend class FilmstripMemory;
    struct Thumbnail {
        QImage image;
        double offset = 0; // seconds between the frame shown and the key's time
    };

    void store(int key, Thumbnail thumbnail);
    // Lets a thumbnail go; asked for again, it is made again.
    void evict(int key) { images_.erase(key); }
    void finish(const std::vector<int>& keys, double tolerance);

    std::shared_ptr<const Ride> ride_;
    FilmstripMemory& memory_;
    std::map<int, Thumbnail> images_;
    std::map<int, double> pending_; // key → the tolerance its batch was asked with
    int batches_ = 0;
};

} // namespace vexa::app
