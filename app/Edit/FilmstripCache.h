#pragma once

#include "Project/Ride.h"
#include "app/Edit/FilmstripMemory.h"

#include <QImage>
#include <QObject>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vexa::app {

// The filmstrip's thumbnails of one ride, one per half second, made in the background
// when the trim strip asks and kept while the filmstrips' shared memory has room, so
// zooming back over a stretch shows its pictures at once. Key frames 240 pixels wide,
// turned upright, streamed back one by one. Main thread only; destroying the cache
// stops its batches.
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
    // Starts making the thumbnails neither stored nor being made; returns at once.
    void request(const std::vector<double>& times, double tolerance);

    const std::set<int>& pending() const { return pending_; }
    size_t imageCount() const { return images_.size(); }
    int batchesStarted() const { return batches_; }

  signals:
    void imagesChanged();

  private:
    friend class FilmstripMemory;
    void store(int key, QImage image);
    // Lets a thumbnail go; asked for again, it is made again.
    void evict(int key) { images_.erase(key); }
    void finish(const std::vector<int>& keys);

    std::shared_ptr<const Ride> ride_;
    FilmstripMemory& memory_;
    std::map<int, QImage> images_;
    std::set<int> pending_;
    int batches_ = 0;
};

} // namespace vexa::app
