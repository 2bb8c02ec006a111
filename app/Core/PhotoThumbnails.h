#pragma once

#include "Core/UUID.h"
#include "app/Core/Task.h"

#include <QImage>
#include <QPointer>
#include <cstddef>
#include <list>
#include <map>

namespace vexa::app {

class PhotoItem;

// The photos' thumbnails, made when a photo's row is first shown and kept only
// for the most recently shown ones, bounded in count and bytes: a project of
// ten thousand photos would otherwise hold gigabytes of them. A thumbnail whose
// row leaves view before it is made is not made, so a quick scroll through
// thousands of rows leaves no queue of pictures behind it.
class PhotoThumbnails {
  public:
    PhotoThumbnails(size_t mostCount, qsizetype mostBytes);

    // Marks `photo` as just shown; true when its thumbnail should be made now
    // (it has none and none is on the way).
    bool shown(PhotoItem& photo);
    // The task making the photo's thumbnail, after `shown` said to make one.
    void making(const UUID& id, Task task);
    // The photo's row left view: its thumbnail, if still to come, is not made.
    void hidden(const UUID& id);
    // Gives `photo` its made thumbnail and takes those shown longest ago from
    // their photos while over a bound.
    void keep(PhotoItem& photo, QImage thumbnail);

    // Whether the photo's thumbnail is kept or on its way.
    bool asked(const UUID& id) const { return entries_.contains(id) || making_.contains(id); }
    size_t count() const { return order_.size(); }
    qsizetype bytes() const { return bytes_; }

  private:
    struct Entry {
        UUID id;
        QPointer<PhotoItem> photo;
        qsizetype bytes = 0;
    };
    void drop(std::list<Entry>::iterator entry);

    size_t mostCount_;
    qsizetype mostBytes_;
    std::list<Entry> order_; // most recently shown first
    std::map<UUID, std::list<Entry>::iterator> entries_;
    std::map<UUID, Task> making_;
    qsizetype bytes_ = 0;
};

} // namespace vexa::app
