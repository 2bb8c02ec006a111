#pragma once

#include "Render/ImageAdjustments.h"

#include <QObject>
#include <functional>
#include <optional>

namespace vexa::app {

class RideItem;

// Straighten from the camera's mount tilt: none or under half a degree gives 0,
// otherwise the angle to one decimal, halves away from zero.
double straightenFromTilt(std::optional<double> tilt);

// Automatic adjustment of a ride item's clip: five frames of its In–Out range read
// and analysed off the main thread, then the straighten angle from the camera's
// gravity sensor once its sensor data has loaded (waiting for the load by its
// signal, at most `sensorWaitMs`). `done` gets none when no frame could be read; it
// runs on the main thread, and only while `context` lives.
void autoAdjustClip(RideItem& item, QObject* context,
                    std::function<void(std::optional<ImageAdjustments>)> done, int sensorWaitMs = 20000);

} // namespace vexa::app
