#include "platform/geo/Gazetteer.h"

#include "platform/geo/Geo.h"

#include <cmath>
#include <geonames/geonames.h>
#include <mutex>
#include <vector>

namespace vexa::geo {

namespace {

struct Place {
    float lat;
    float lon;
};

// Every town's position, read once; kept for the life of the process.
const std::vector<Place>& positions() {
    static const std::vector<Place>* all = [] {
        auto* list = new std::vector<Place>();
        const gint count = geonames_get_n_cities();
        list->reserve(static_cast<size_t>(std::max(count, 0)));
        for (gint i = 0; i < count; ++i) {
            GeonamesCity* city = geonames_get_city(i);
            if (!city) {
                list->push_back({NAN, NAN});
                continue;
            }
            list->push_back({static_cast<float>(geonames_city_get_latitude(city)),
                             static_cast<float>(geonames_city_get_longitude(city))});
            geonames_city_free(city);
        }
        return list;
    }();
    return *all;
}

std::string text(const gchar* value) {
    return value ? std::string(value) : std::string();
}

} // namespace

std::optional<GazetteerTown> nearestTown(double lat, double lon, double withinMetres) {
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90 || std::abs(lon) > 180)
        return std::nullopt;
    static std::mutex reading; // the library's reader keeps state of its own
    const std::lock_guard lock(reading);
    const std::vector<Place>& all = positions();
    // A degree of latitude is at least 110 km: towns beyond that box are too far.
    const double latBox = withinMetres / 110'000 + 0.01;
    std::optional<size_t> best;
    double bestMetres = withinMetres;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!(std::abs(all[i].lat - lat) <= latBox)) continue;
        const double metres = distance(lat, lon, all[i].lat, all[i].lon);
        if (metres <= bestMetres) {
            bestMetres = metres;
            best = i;
        }
    }
    if (!best) return std::nullopt;
    GeonamesCity* city = geonames_get_city(static_cast<gint>(*best));
    if (!city) return std::nullopt;
    GazetteerTown town{text(geonames_city_get_name(city)),     text(geonames_city_get_state(city)),
                       text(geonames_city_get_country(city)),  text(geonames_city_get_country_code(city)),
                       text(geonames_city_get_timezone(city)), bestMetres};
    geonames_city_free(city);
    return town;
}

} // namespace vexa::geo
