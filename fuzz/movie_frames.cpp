// Pictures of a movie as thumbnails, filmstrips and the trim strip take them:
// the first and the last frame, by key frame and exactly. Only MediaError may
// escape, and a picture is never larger than asked.
#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaError.h"
#include "support/FuzzContract.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexa::fuzz::silenceFFmpeg();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    const auto file = fuzz::inputFile(std::span(data, size), ".mp4");
    for (const auto accuracy : {media::SeekAccuracy::keyFrame, media::SeekAccuracy::exact}) {
        fuzz::expectOnly<media::MediaError>([&] {
            media::FrameGrabber grabber(file, {.maxPixelSide = 64, .accuracy = accuracy});
            for (const auto time : {media::MediaTime::zero(), media::MediaTime(3600, 1)}) {
                const auto grab = grabber.imageAt(time);
                fuzz::check(grab.image.width() > 0 && grab.image.height() > 0, "a picture has a size");
                fuzz::check(grab.image.width() <= 64 && grab.image.height() <= 64,
                            "a picture within the side asked");
            }
        });
    }
    return 0;
}
