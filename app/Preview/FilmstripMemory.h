#pragma once

#include <QtGlobal>
#include <list>
#include <map>
#include <utility>

namespace vexa::app {

class FilmstripCache;

// The memory the filmstrips of every ride share: their thumbnails in one
// least-recently-used order, the oldest let go once the total passes the
// budget, so paging through hours of rides holds a bounded amount. Main
// thread only.
class FilmstripMemory {
  public:
    static constexpr qint64 defaultBudget = qint64(128) * 1024 * 1024;

    explicit FilmstripMemory(qint64 budget = defaultBudget) : budget_(budget) {}
    FilmstripMemory(const FilmstripMemory&) = delete;
    FilmstripMemory& operator=(const FilmstripMemory&) = delete;

    // The one the editor's filmstrips share.
    static FilmstripMemory& shared();

    // Counts a new thumbnail as the newest, then lets the oldest go while the
    // total is over the budget (never the new one).
    void add(FilmstripCache& cache, int key, qint64 bytes);
    // A thumbnail on show becomes the newest.
    void touch(const FilmstripCache& cache, int key);
    // Forgets every thumbnail of a cache that goes.
    void forget(const FilmstripCache& cache);

    qint64 bytes() const { return bytes_; }
    qint64 budget() const { return budget_; }

  private:
    struct Entry {
        FilmstripCache* cache;
        int key;
        qint64 bytes;
    };
    using Place = std::pair<const FilmstripCache*, int>;

    void remove(const Place& place);

    qint64 budget_;
    qint64 bytes_ = 0;
    std::list<Entry> order_; // oldest first
    std::map<Place, std::list<Entry>::iterator> places_;
};

} // namespace vexa::app
