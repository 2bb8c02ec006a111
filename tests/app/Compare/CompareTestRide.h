#pragma once

#include "Project/Ride.h"
#include "app/Core/AppModel.h"

#include <gtest/gtest.h>
#include <memory>

namespace vexa::app::test {

// A 12 s ride of 320 × 180 at 30 fps with sound, written once per test program.
std::shared_ptr<const Ride> compareTestRide();

// A model holding two items of the test ride; `choosePair()` makes them rides A and B.
class ComparePairTest : public testing::Test {
  protected:
    ComparePairTest();
    void choosePair();

    AppModel model_;
    RideItem* a_ = nullptr;
    RideItem* b_ = nullptr;
};

} // namespace vexa::app::test
