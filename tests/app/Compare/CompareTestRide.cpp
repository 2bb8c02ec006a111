#include "CompareTestRide.h"

#include "support/TestMedia.h"

namespace vexa::app::test {

std::shared_ptr<const Ride> compareTestRide(const std::filesystem::path& folder) {
    vexa::test::TestMovie movie;
    movie.width = 320;
    movie.height = 180;
    movie.frameDuration = {1, 30};
    movie.frameCount = 360;
    movie.audio = true;
    const auto file = folder / "ride.mp4";
    vexa::test::writeTestMovie(file, movie);
    return Ride::load({file});
}

} // namespace vexa::app::test
