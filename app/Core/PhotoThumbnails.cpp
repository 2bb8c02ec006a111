/*
 * Tracks each thumbnail as on its way (making_) or kept (order_ and entries_). shown() reserves a
 * place, making() puts the task there, and keep() moves the photo to the kept list and drops the
 * oldest while a bound is exceeded.
 */
#include "app/Core/PhotoThumbnails.h"

#include "app/Core/PhotoItem.h"

namespace vexa::app {

PhotoThumbnails::PhotoThumbnails(size_t mostCount, qsizetype mostBytes)
    : mostCount_(mostCount), mostBytes_(mostBytes) {}

bool PhotoThumbnails::shown(PhotoItem& photo) {
    if (const auto found = entries_.find(photo.id()); found != entries_.end()) {
        // Splicing moves the node without copying it, so the iterator held in entries_ stays
        // valid.
        order_.splice(order_.begin(), order_, found->second);
        return false;
    }
    // The empty task is a reservation: a second call before keep() or hidden() finds it and
    // returns false.
    return making_.try_emplace(photo.id()).second;
}

void PhotoThumbnails::making(const UUID& id, Task task) {
    // When hidden() has already removed the reservation, the task isn't stored.
    if (const auto found = making_.find(id); found != making_.end()) found->second = std::move(task);
}

void PhotoThumbnails::hidden(const UUID& id) {
    if (const auto found = making_.find(id); found != making_.end()) {
        found->second.stop();
        making_.erase(found);
    }
}

void PhotoThumbnails::keep(PhotoItem& photo, QImage thumbnail) {
    making_.erase(photo.id());
    if (const auto found = entries_.find(photo.id()); found != entries_.end()) drop(found->second);
    // Read before the image is moved away.
    const qsizetype size = thumbnail.sizeInBytes();
    photo.setThumbnail(std::move(thumbnail));
    order_.push_front({photo.id(), &photo, size});
    entries_[photo.id()] = order_.begin();
    bytes_ += size;
    // The newest entry stays even when it alone exceeds the byte bound.
    while (order_.size() > 1 && (order_.size() > mostCount_ || bytes_ > mostBytes_))
        drop(std::prev(order_.end()));
}

void PhotoThumbnails::drop(std::list<Entry>::iterator entry) {
    if (entry->photo) entry->photo->setThumbnail(QImage());
    bytes_ -= entry->bytes;
    // Before the list's erase, which destroys the id used here.
    entries_.erase(entry->id);
    order_.erase(entry);
}

} // namespace vexa::app
