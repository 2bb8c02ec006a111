/*
 * Turns a ride's telemetry into a row of capsules. badges() works out the list as plain values
 * without touching a widget, and setRide() compares it with the list on show and remakes the
 * capsules only when something differs. The shown list and the capsules in the layout have to
 * change together, since later calls trust that comparison.
 */
#include "app/Activity/SensorBadges.h"

#include "Project/Ride.h"
#include "Telemetry/TelemetrySeries.h"
#include "app/Style/CapsuleBadge.h"
#include "app/Style/StatusColors.h"
#include "app/Style/WrappingLayout.h"

#include <QLocale>
#include <cmath>

namespace vexa::app {

SensorBadges::SensorBadges(QWidget* parent) : QWidget(parent), layout_(new WrappingLayout(this, 4)) {
    setObjectName(QStringLiteral("sensorBadges"));
}

QString SensorBadges::rate(size_t count, double duration) {
    // 12000 samples over 60 s read as 200, while 30 samples over 0.5 s read as 30, not 60. Zero
    // and NaN durations also count as 1, so the division is always defined.
    const double seconds = duration > 1 ? duration : 1;
    return QObject::tr("%1 samples/s")
        .arg(QLocale().toString(qlonglong(std::llround(static_cast<double>(count) / seconds))));
}

std::vector<SensorBadges::Badge> SensorBadges::badges(const Ride& ride) {
    const Telemetry& telemetry = ride.telemetry();
    const QString location = QStringLiteral("location.fill");
    const QString noLocation = QStringLiteral("location.slash");
    const QString dropHint =
        QObject::tr("Drop a FIT, GPX or TCX file from your bike computer on the sidebar to add it.");
    std::vector<Badge> result;
    // One branch of this chain always runs, so every ride gets exactly one position badge, and it
    // comes first. The source is tested before the samples, so a position taken from another file
    // is named by its origin whatever the sample count.
    if (telemetry.source == Telemetry::Source::activity) {
        result.push_back(
            {QObject::tr("GPS from data"), location, Tint::primary,
             QObject::tr("The camera had no fix, so position and speed come from the activity file "
                         "this clip is lined up with.")});
    } else if (telemetry.source == Telemetry::Source::gpx) {
        const QString file = ride.gpxURL() ? QString::fromStdString(ride.gpxURL()->filename().string())
                                           : QObject::tr("a GPX file");
        result.push_back({QObject::tr("GPX"), location, Tint::primary, QObject::tr("GPS from %1").arg(file)});
    } else if (telemetry.gps.empty()) {
        result.push_back({QObject::tr("No GPS"), noLocation, Tint::secondary,
                          QObject::tr("This file has no GPS. ") + dropHint});
    } else if (ride.series() && ride.series()->isValid()) {
        result.push_back({QObject::tr("GPS"), location, Tint::primary,
                          QObject::tr("GPS, ") + rate(telemetry.gps.size(), ride.duration())});
    } else {
        // Reached when there are GPS samples but no valid series was derived from them, which is a
        // different case from a file without GPS.
        result.push_back(
            {QObject::tr("No fix"), noLocation, Tint::orange,
             QObject::tr("The camera recorded GPS but never locked onto satellites, so there's no "
                         "position or speed. ") +
                 dropHint});
    }
    // The motion badges do not depend on the position branch above. A sensor without samples gets
    // no badge, rather than one saying it is absent.
    if (!telemetry.accel.empty()) {
        result.push_back({QObject::tr("Accel"), QStringLiteral("move.3d"), Tint::primary,
                          QObject::tr("Accelerometer, ") + rate(telemetry.accel.size(), ride.duration())});
    }
    if (!telemetry.gyro.empty()) {
        result.push_back({QObject::tr("Gyro"), QStringLiteral("gyroscope"), Tint::primary,
                          QObject::tr("Gyroscope, ") + rate(telemetry.gyro.size(), ride.duration())});
    }
    return result;
}

void SensorBadges::setRide(const Ride& ride) {
    std::vector<Badge> next = badges(ride);
    // shown_ starts empty, so the first call always builds, even for an empty list. The help text
    // is compared too, so a changed sample rate alone remakes the capsules.
    if (shown_ == next) return;
    ++rebuilds_;
    // takeAt() hands over the layout item, but its widget would stay on screen as a child of this
    // one. The widget is deleted first because it is reached through the item.
    while (QLayoutItem* old = layout_->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (const Badge& badge : next) {
        // The primary tint reads as the secondary level of text, like the other capsules.
        const QColor tint = badge.tint == Tint::orange ? StatusColors::orange() : QColor();
        auto* capsule = new CapsuleBadge(badge.title, badge.symbol, tint, this);
        capsule->setToolTip(badge.help);
        layout_->addWidget(capsule);
    }
    // Moved only now because the loop above still reads the list.
    shown_ = std::move(next);
}

} // namespace vexa::app
