// Decoding throughput against the ffmpeg command on the same file, thumbnail
// latency, and loading a three-chapter 1080p camera ride. Prints its figures.

#include "Project/Ride.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/VideoDecoder.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vexa;
using Clock = std::chrono::steady_clock;

namespace {

// Best of `runs` wall-clock times, in seconds.
double bestOf(int runs, const std::function<void()>& work) {
    // Starts above any time a real run takes, so the first pass replaces it. The minimum is kept
    // rather than the mean because other load on the machine can only lengthen a run.
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main() {
    test::TemporaryFolder folder;
    const auto movie = folder / "1080p.mp4";
    test::TestMovie recipe;
    recipe.width = 1920;
    recipe.height = 1080;
    // 300 frames of 1/30 s make 10 s, with a key frame every 30 frames, so ten one-second
    // intervals. The figures below rely on this through the literals 300, {10, 1} and the divisor
    // 9, so change them together.
    recipe.frameDuration = {1, 30};
    recipe.frameCount = 300;
    recipe.keyframeInterval = 30;
    recipe.detailed = true;
    recipe.crf = 20;
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("making a 300-frame 1080p H.264 movie...\n");
    test::writeTestMovie(movie, recipe);
    std::printf("movie: %.1f MB\n", static_cast<double>(std::filesystem::file_size(movie)) / 1e6);

    // The null muxer discards the decoded frames, so no encoding or file writing enters the time.
    // The quotes keep a path with spaces in one argument.
    const std::string command = "ffmpeg -nostdin -v error -i '" + movie.string() + "' -f null -";
    const double ffmpegSeconds = bestOf(3, [&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ffmpeg failed\n");
    });

    int frames = 0;
    const double ourSeconds = bestOf(3, [&] {
        // Opening the movie is inside the timed work, as start-up is for the ffmpeg command.
        media::VideoDecoder decoder(movie);
        // Reset for each of the three runs, so the count covers one pass and matches the single
        // best time it is divided into.
        frames = 0;
        while (decoder.nextFrame())
            ++frames;
    });
    std::printf("decode to BGRA: %d frames in %.3f s (%.1f fps)\n", frames, ourSeconds, frames / ourSeconds);
    std::printf("ffmpeg decode only: %.3f s (%.1f fps)\n", ffmpegSeconds, 300 / ffmpegSeconds);
    // Our time is the divisor, so a higher figure is better: 1.0 s for ffmpeg against 0.8 s here
    // gives 125 %.
    std::printf("speed relative to ffmpeg: %.0f %% (target >= 90 %%)\n", 100 * ffmpegSeconds / ourSeconds);

    // Returns milliseconds per thumbnail, with the cost of opening the grabber spread over them.
    // The times are the midpoints of `count` equal slices of the span: 10 over 10 s gives 10 * (2i
    // + 1) / 20, or 0.5, 1.5 up to 9.5 s, which stays in integers and off the key-frame
    // boundaries.
    const auto thumbnails = [](const std::filesystem::path& file, media::SeekAccuracy accuracy, int count,
                               media::MediaTime span) {
        return bestOf(3,
                      [&] {
                          media::FrameGrabber grabber(file, {.maxPixelSide = 320, .accuracy = accuracy});
                          for (int i = 0; i < count; ++i)
                              grabber.imageAt(
                                  media::MediaTime(span.value * (2 * i + 1), span.timescale * 2 * count));
                      }) /
               count * 1000;
    };
    // One thumbnail in each of the ten key-frame intervals, so each decodes its own key frame.
    const double keyThumbnail = thumbnails(movie, media::SeekAccuracy::keyFrame, 10, {10, 1});
    std::printf("thumbnail (320 px, key frame): %.1f ms each over 10\n", keyThumbnail);
    std::printf("thumbnail (320 px, exact frame): %.1f ms each over 20\n",
                thumbnails(movie, media::SeekAccuracy::exact, 20, {10, 1}));
    // Times (10i + 5) / 20, so 0.25, 0.75 up to 9.75 s, the same ones the exact-frame figure uses.
    std::vector<media::MediaTime> strip;
    for (int i = 0; i < 20; ++i)
        strip.emplace_back(i * 10 + 5, 20);
    const double stripSeconds =
        bestOf(3, [&] { media::FrameGrabber::imagesAt(movie, strip, {.maxPixelSide = 320}); });
    std::printf("filmstrip of 20 thumbnails (320 px, key frame, all cores): %.1f ms, %.1f ms per thumbnail\n",
                stripSeconds * 1000, stripSeconds / 20 * 1000);

    // The floor under a key-frame thumbnail: ffmpeg decoding key frames on one
    // thread, with its start-up taken out by timing one key frame and all ten.
    const auto keyFrames = [&](const std::string& limit) {
        const std::string command = "ffmpeg -nostdin -v error -threads 1 -skip_frame nokey -i '" +
                                    movie.string() + "' " + limit + " -f null -";
        return bestOf(5, [&] { test::run(command); });
    };
    // Subtracting cancels start-up and the first key frame, leaving nine: 140 ms for ten and 50 ms
    // for one would give 10 ms each.
    const double ffmpegKeyFrame = (keyFrames("") - keyFrames("-frames:v 1")) / 9 * 1000;
    std::printf("ffmpeg, one key frame on one thread: %.1f ms\n", ffmpegKeyFrame);
    std::printf("key-frame thumbnail / ffmpeg key-frame decode: %.2f (target <= 0.80)\n",
                keyThumbnail / ffmpegKeyFrame);

    test::CameraClipOptions clip;
    clip.width = 1920;
    clip.height = 1080;
    // 6 s in chapters of 2 s gives the three files. They are written before the timing starts, so
    // only the load is measured.
    clip.duration = 6;
    clip.chapterDuration = 2;
    const auto chapters = test::writeCameraClip(folder.path(), clip);
    const double rideSeconds = bestOf(3, [&] { Ride::load(chapters); });
    std::printf("ride load (%zu chapters of 1080p camera movie, %.0f s): %.1f ms\n", chapters.size(),
                clip.duration, rideSeconds * 1000);
    return 0;
}
