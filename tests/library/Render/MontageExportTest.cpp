#include "Render/BeatSnapper.h"
#include "Render/ExportPreset.h"
#include "Render/Exporter.h"
#include "Render/MontageComposition.h"
#include "Render/MontageTiming.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/FrameGrabber.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"
#include "support/TestMedia.h"
#include "support/TestPhotos.h"
#include "support/TestSongs.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace vexa {
namespace {

// A ride of one 160 × 90 movie at 25 fps whose frames show their index, with a tone.
std::shared_ptr<const Ride> writtenRide(const std::filesystem::path& file, int frames, double toneHz) {
    test::TestMovie movie;
    movie.width = 160;
    movie.height = 90;
    movie.frameCount = frames;
    movie.audio = true;
    movie.toneHz = toneHz;
    test::writeTestMovie(file, movie);
    return Ride::load({file});
}

// Red and blue of the pixel at (x, y).
std::pair<int, int> redAndBlue(const image::Image& picture, int x, int y) {
    const uint8_t* pixel = picture.row(y) + 4 * x;
    return {pixel[2], pixel[0]};
}

TEST(MontageExport, TwoRidesAndAPhotoExportInTurn) {
    test::TemporaryFolder folder;
    const auto a = writtenRide(folder / "a.mp4", 100, 440);
    const auto b = writtenRide(folder / "b.mp4", 200, 880);
    test::writePhoto(folder / "photo.jpg", test::PhotoFormat::jpeg, 320, 180);
    const auto photo = Photo::load(folder / "photo.jpg");
    OverlayConfig overlay;
    overlay.widgets.clear();
    const std::vector<MontageSegment> segments{
        MontageSegment(a, 0, 4, {}, {}, ClipTransition::cut),
        MontageSegment(b, 4, 8, {}, {}, ClipTransition::make(TransitionKind::dissolve, 1)),
        MontageSegment(photo, 5, {}, true, {}, ClipTransition::cut)};
    const BuiltComposition built =
        CompositionFactory::montage({.segments = segments, .overlay = overlay, .renderSize = {160, 90}});

    const auto url = folder / "montage.mp4";
    Exporter::exportMovie(built, ExportPreset::defaultPreset(), url);
    const test::ProbedMovie movie = test::probeMovie(url);
    ASSERT_TRUE(movie.video && movie.audio);
    EXPECT_EQ(movie.video->frameCount, 300);
    EXPECT_NEAR(movie.video->durationSeconds, 12, 0.05);
    EXPECT_NEAR(movie.audio->durationSeconds, 12, 0.05);

    // A alone for 3 s, then B from its fourth second once the dissolve is over.
    const std::vector<int>& drawn = movie.video->drawnIndices;
    ASSERT_EQ(drawn.size(), 300u);
    for (int frame : {0, 40, 74})
        EXPECT_EQ(drawn[size_t(frame)], frame);
    for (int frame : {100, 140, 174})
        EXPECT_EQ(drawn[size_t(frame)], frame + 25);
    EXPECT_EQ(drawn[87], -1); // halfway through the dissolve neither picture is clean

    // The photo fills the frame: red at the top left, blue at the bottom right.
    media::FrameGrabber grabber(url, {0, media::SeekAccuracy::exact});
    const image::Image picture = grabber.imageAt(media::MediaTime(19, 2)).image;
    const auto [redTopLeft, blueTopLeft] = redAndBlue(picture, 10, 10);
    const auto [redBottomRight, blueBottomRight] = redAndBlue(picture, 150, 80);
    EXPECT_GT(redTopLeft, 180);
    EXPECT_LT(blueTopLeft, 80);
    EXPECT_LT(redBottomRight, 80);
    EXPECT_GT(blueBottomRight, 180);
}

// When each click heard in a movie starts, seconds: the one near each time in `near`.
std::vector<double> heardClicks(const std::filesystem::path& movie, const std::vector<double>& near) {
    constexpr int rate = 48000;
    media::AudioDecoder decoder(movie, 0, {rate, 1});
    decoder.seek(media::MediaTime::zero());
    std::vector<float> sound;
    std::vector<float> block(4096);
    while (const size_t got = decoder.read(block))
        sound.insert(sound.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(got));
    std::vector<double> clicks;
    for (const double time : near)
        clicks.push_back(test::clickStart(sound, rate, time));
    return clicks;
}

TEST(MontageExport, BeatCutsShowOnTheFrameNearestTheHitAtEveryRate) {
    test::TemporaryFolder folder;
    const test::Sound clicks = test::clickTrack({.seconds = 8, .bpm = 120, .sampleRate = 48000});
    const MusicSettings onEveryBeat{.snap = BeatSnap::beat};
    OverlayConfig overlay;
    overlay.widgets.clear();
    struct SongFile {
        const char* name;
        int delay; // samples of gap the file states before the sound
        std::vector<int> rates;
    };
    // The WAV's sound starts on its first sample; the MP3's after its encoder's
    // delay, the M4A's after its priming, the late one's after its gap too.
    const SongFile songFiles[] = {{"clicks.wav", 0, {24, 25, 30, 60}},
                                  {"clicks.mp3", 0, {30, 60}},
                                  {"clicks.m4a", 0, {30, 60}},
                                  {"late clicks.m4a", 4800, {30, 60}}};
    for (const SongFile& songFile : songFiles) {
        test::writeSound(folder / songFile.name, clicks, songFile.delay);
        const MusicBed song = MusicBed::load(folder / songFile.name);
        for (const int fps : songFile.rates) {
            const std::string rate = std::string(songFile.name) + " at " + std::to_string(fps) + " fps";
            test::TestMovie movie;
            movie.width = 160;
            movie.height = 90;
            movie.frameDuration = {1, fps};
            movie.frameCount = 10 * fps;
            const auto file = folder / ("ride" + std::to_string(fps) + ".mp4");
            test::writeTestMovie(file, movie);
            const auto ride = Ride::load({file});
            // Five clips from two seconds apart in the ride, so every cut is a jump in the frames shown.
            const double lengths[] = {1.2, 0.9, 1.3, 0.8, 1.1};
            std::vector<MontageSegment> clips;
            for (int i = 0; i < 5; ++i)
                clips.emplace_back(ride, 2 * i, 2 * i + lengths[i], Framing{}, ImageAdjustments{},
                                   ClipTransition::cut);
            const std::vector<MontageSegment> snapped = BeatSnapper::snap(clips, song, onEveryBeat);
            std::vector<double> durations;
            for (const MontageSegment& clip : snapped)
                durations.push_back(clip.duration());
            const MontageTiming timing(durations, std::vector<ClipTransition>{});
            const BuiltComposition built =
                CompositionFactory::montage({.segments = snapped,
                                             .overlay = overlay,
                                             .renderSize = {160, 90},
                                             .music = std::make_shared<MusicBed>(song),
                                             .musicSettings = onEveryBeat});
            const auto url = folder / "montage.mp4";
            Exporter::exportMovie(built, ExportPreset::defaultPreset(), url);
            const test::ProbedMovie exported = test::probeMovie(url);
            ASSERT_TRUE(exported.video) << rate;

            // The movie holds the frames of the length the timeline states.
            EXPECT_EQ(exported.video->frameCount, std::llround(timing.duration * fps)) << rate;
            // Each clip's first frame is the one nearest the hit its cut went to, as heard in the movie.
            const std::vector<int>& drawn = exported.video->drawnIndices;
            std::vector<int> firstFrames;
            for (size_t frame = 1; frame < drawn.size(); ++frame)
                if (drawn[frame] != drawn[frame - 1] + 1) firstFrames.push_back(static_cast<int>(frame));
            const std::vector<double> cuts = timing.cuts();
            ASSERT_EQ(firstFrames.size(), cuts.size()) << rate;
            const std::vector<double> heard = heardClicks(url, cuts);
            for (size_t k = 0; k < cuts.size(); ++k) {
                const double hit = std::round(cuts[k] * 2) / 2;
                EXPECT_NEAR(cuts[k], hit, 0.002) << rate << ": the cut went to a click";
                EXPECT_LE(std::abs(firstFrames[k] / double(fps) - hit), 0.5 / fps + 0.002)
                    << rate << ": clip " << k + 1 << " first shows at frame " << firstFrames[k]
                    << " for the hit at " << hit << " s";
                EXPECT_LE(std::abs(firstFrames[k] / double(fps) - heard[k]), 0.5 / fps + 0.003)
                    << rate << ": clip " << k + 1 << " first shows at frame " << firstFrames[k]
                    << " for the hit heard at " << heard[k] << " s";
            }
        }
    }
}

} // namespace
} // namespace vexa
