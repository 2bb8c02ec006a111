/*
 * Collects what an import left out, then words it as one message. Totals from several imports can
 * be merged with `add` before `message` turns counts and failures into lines.
 */
#include "app/Core/ImportLeftOut.h"

#include "Core/CountCap.h"
#include "Project/Photo.h"
#include "app/Core/ItemText.h"
#include "app/Core/ListLimit.h"

namespace vexa::app {

void ImportLeftOut::add(const ImportLeftOut& other) {
    failures << other.failures;
    rides += other.rides;
    photos += other.photos;
    activities += other.activities;
}

void ImportLeftOut::addRefusedMedia(const QString& file) {
    // The conditional yields one of the two counters itself, so the increment lands in the member;
    // whatever isn't a photo file counts as a ride.
    ++(Photo::isPhotoFile(file.toStdString()) ? photos : rides);
}

std::optional<QString> ImportLeftOut::message() const {
    QStringList lines;
    const auto full = [&](std::size_t most, const QString& entries, std::size_t left) {
        if (left > 0)
            lines << listLimitText(QStringLiteral("A project"), most, entries, left,
                                   QStringLiteral("imported"), QStringLiteral("file"));
    };
    full(mostRides, QStringLiteral("rides"), rides);
    full(mostPhotos, QStringLiteral("photos"), photos);
    full(mostActivities, QStringLiteral("activity files"), activities);
    // An empty list must not get here, or the text would report 0 files.
    if (!failures.isEmpty()) lines << importFailureMessage(failures);
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

} // namespace vexa::app
