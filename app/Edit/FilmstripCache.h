#pragma once

#include "Project/Ride.h"

#include <QImage>
#include <QObject>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vexa::app {

// The filmstrip's thumbnails of one ride, one per half second, made in the background
// when the trim strip asks and kept for the ride item's life, so zooming back over a
// stretch shows its pictures at once. Key frames 240 pixels wide, turned upright,
// streamed back one by one. Main thread only; destroying the cache stops its batches.
class FilmstripCache : public QObject {
    Q_OBJECT

  public:
    explicit FilmstripCache(std::shared_ptr<const Ride> ride, QObject* parent = nullptr);

    // The cache a ride item owns, made on first use as the item's child.
    static FilmstripCache* of(QObject* item, const std::shared_ptr<const Ride>& ride);

    // t × 2 rounded, halves away from zero: one thumbnail per half second.
    static int key(double seconds);

    // The thumbnail stored under the time's own key; null otherwise.
    QImage image(double near) const;
    // Starts making the thumbnails neither stored nor being made; returns at once.
    void request(const std::vector<double>& times, double tolerance);

    const std::set<int>& pending() const { return pending_; }
    size_t imageCount() const { return images_.size(); }
    int batchesStarted() const { return batches_; }

  signals:
    void imagesChanged();

  private:
    void store(int key, QImage image);
    void finish(const std::vector<int>& keys);

    std::shared_ptr<const Ride> ride_;
    std::map<int, QImage> images_;
    std::set<int> pending_;
    int batches_ = 0;
};

} // namespace vexa::app
