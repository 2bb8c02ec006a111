/*
 * Writes one short movie with sound to a temporary folder on first use and gives callers the same
 * loaded ride, from which the fixture makes two separate items for its model.
 */
#include "CompareTestRide.h"

#include "app/support/ModelSeed.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

namespace vexa::app::test {

std::shared_ptr<const Ride> compareTestRide() {
    // Declared before the ride, so the folder exists when the movie is written and, being
    // destroyed in reverse order, outlives it.
    static const vexa::test::TemporaryFolder folder;
    static const std::shared_ptr<const Ride> ride = [] {
        vexa::test::TestMovie movie;
        movie.width = 320;
        movie.height = 180;
        movie.frameDuration = {1, 30};
        movie.frameCount = 360;
        movie.audio = true;
        const auto file = folder.path() / "ride.mp4";
        vexa::test::writeTestMovie(file, movie);
        return Ride::load({file});
    }();
    return ride;
}

ComparePairTest::ComparePairTest() {
    a_ = new RideItem(compareTestRide(), &model_);
    b_ = new RideItem(compareTestRide(), &model_);
    vexa::app::test::ModelSeed::setRides(model_, {a_, b_});
}

void ComparePairTest::choosePair() {
    model_.setCompareAID(a_->id());
    model_.setCompareBID(b_->id());
}

} // namespace vexa::app::test
