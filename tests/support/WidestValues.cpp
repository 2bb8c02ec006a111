/*
 * Builds values that take up the most room in JSON, up to a whole bike profile with its texts and
 * gear list filled to their caps.
 */
#include "support/WidestValues.h"

#include "Core/CountCap.h"
#include "Core/TextCap.h"

namespace vexa::test {

// Counts characters, not JSON bytes: 3 characters become 18 bytes once escaped.
std::string widestText(std::size_t characters) {
    return std::string(characters, '\x01');
}

EngineProfile widestBike() {
    EngineProfile bike = EngineProfile::fourStrokeTwin();
    bike.id = UUID::random();
    bike.name = widestText(longestName);
    bike.cylinders = widestInteger;
    bike.idleRPM = widestNumber;
    bike.maxRPM = widestNumber;
    EngineProfile::Gearing gearing;
    const EngineProfile::Teeth teeth{widestInteger, widestInteger};
    gearing.gears.assign(mostFew, teeth);
    gearing.primary = teeth;
    gearing.finalDrive = teeth;
    gearing.tireCircumference = widestNumber;
    gearing.tireSize = widestText(longestTire);
    bike.gearing = gearing;
    return bike;
}

} // namespace vexa::test
