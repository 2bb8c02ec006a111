// Every time the app shows or writes of a beat-cut montage (the chapters, the
// lengths, {videoLength}, the cards' "plays", the export sheet, New Post) read
// against the frames of the movie rendered from it.
#include "Core/TimeFormat.h"
#include "Publish/PublishField.h"
#include "Render/Exporter.h"
#include "Render/MontageComposition.h"
#include "app/Core/AppModel.h"
#include "app/Inspect/ExportText.h"
#include "app/Timeline/TimelinePlayback.h"
#include "app/Timeline/TimelineText.h"
#include "app/support/ModelSeed.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"
#include "support/TestMedia.h"
#include "support/TestSongs.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace vexa::app {
namespace {

struct BeatMontage {
    media::MediaTime frame; // of the ride, and so of the movie
    double bpm;
    double dissolve; // at every cut; 0 for plain cuts
    std::vector<double> lengths;
};

// Clip k starts this many ride frames in: every clip has a frame offset of its own.
constexpr int64_t framesApart = 12;

// What the movie shows: its frame count, and per clip the frame where its
// first frame is (found from the frames it shows whole).
struct ShownClips {
    int64_t frames = 0;
    std::vector<int64_t> starts;
};

ShownClips shownClips(const std::filesystem::path& movie) {
    const vexa::test::ProbedMovie probed = vexa::test::probeMovie(movie);
    ShownClips shown;
    if (!probed.video) return shown;
    shown.frames = probed.video->frameCount;
    const std::vector<int>& drawn = probed.video->drawnIndices;
    std::optional<int64_t> offset;
    for (size_t f = 0; f < drawn.size(); ++f) {
        if (drawn[f] < 0) continue; // a blend of two clips
        const int64_t own = static_cast<int64_t>(f) - drawn[f];
        if (offset == own) continue;
        offset = own;
        shown.starts.push_back(own + framesApart * static_cast<int64_t>(shown.starts.size()));
    }
    return shown;
}

std::string clockAtFrame(int64_t frames, media::MediaTime frame, bool tenths) {
    return TimeFormat::clock(static_cast<double>(frames * frame.value) / frame.timescale, tenths);
}

TEST(MontageLabels, EveryTimeShownIsTheRenderedMoviesOwn) {
    const BeatMontage montages[] = {
        {{1, 30}, 100, 0.8, {14.8, 15.2, 14.9, 15.1}}, {{1001, 30000}, 100, 0.8, {14.8, 15.2, 14.9, 15.1}},
        {{1001, 30000}, 128, 0.5, {11.3, 12.1, 11.8}}, {{1, 25}, 90, 0, {12.2, 11.7, 12.4}},
        {{1, 24}, 140, 1.3, {13.4, 12.3, 13.1}},
    };
    vexa::test::TemporaryFolder folder;
    const ExportPreset preset = *ExportPreset::named("youtube-1080p");
    for (const BeatMontage& montage : montages) {
        const double fps = 1 / montage.frame.seconds();
        const std::string name = std::to_string(fps) + " fps, " + std::to_string(montage.bpm) + " BPM, " +
                                 std::to_string(montage.dissolve) + " s dissolve";
        SCOPED_TRACE(name);
        vexa::test::TestMovie ride;
        ride.width = 160;
        ride.height = 90;
        ride.frameDuration = montage.frame;
        ride.frameCount = static_cast<int>(17 * fps);
        const auto rideFile = folder / (name + ".mp4");
        vexa::test::writeTestMovie(rideFile, ride);
        const auto song = folder / (name + ".wav");
        vexa::test::writeSound(song, vexa::test::clickTrack({.seconds = 70, .bpm = montage.bpm}));

        AppModel model;
        auto* item = new RideItem(Ride::load({rideFile}), &model);
        test::ModelSeed::setRides(model, {item});
        model.setPresetID(preset.id);
        OverlayConfig overlay;
        overlay.widgets.clear();
        model.setOverlay(overlay);
        model.setMusic(MusicBed::load(song));
        model.setMusicSettings({.snap = BeatSnap::beat});
        model.setDefaultTransition(montage.dissolve > 0
                                       ? ClipTransition::make(TransitionKind::dissolve, montage.dissolve)
                                       : ClipTransition::cut);
        std::vector<TimelineClip> clips;
        PublishPost post("Labels", PublishPlatform::youtube, PublishPost::Source::timeline());
        for (size_t k = 0; k < montage.lengths.size(); ++k) {
            const double start =
                static_cast<double>(framesApart * static_cast<int64_t>(k) * montage.frame.value) /
                montage.frame.timescale;
            clips.push_back({UUID::random(), item->id(), start, start + montage.lengths[k], {}, false, {}});
            post.chapterTitles[std::to_string(k + 1)] = "Clip " + std::to_string(k);
        }
        test::ModelSeed::setTimeline(model, clips);

        const auto movie = folder / (name + " montage.mp4");
        const BuiltComposition built =
            CompositionFactory::montage(model.montageRecipe().request(preset, 160, 90));
        Exporter::exportMovie(built, preset, movie);
        const ShownClips shown = shownClips(movie);
        ASSERT_EQ(shown.starts.size(), clips.size());
        // The frames that show both clips of a dissolve: from the first at or after its start.
        const auto overlapFrames =
            static_cast<int64_t>(std::floor(montage.dissolve / montage.frame.seconds() + 1e-6));

        // The video's length, wherever it is told.
        const std::string seconds = clockAtFrame(shown.frames, montage.frame, false);
        const std::string tenths = clockAtFrame(shown.frames, montage.frame, true);
        const std::optional<double> videoLength = model.posts().videoLength(post.source);
        ASSERT_TRUE(videoLength);
        RideFacts facts;
        facts.videoLength = videoLength;
        const auto resolved = model.posts().resolved(post);
        const auto values = vexa::values(post, facts, resolved->chapters, "en_US");
        EXPECT_EQ(values.at("videoLength"), seconds);
        EXPECT_TRUE(model.posts().sourceText(post.source).endsWith(QString::fromStdString(" · " + seconds)))
            << model.posts().sourceText(post.source).toStdString();
        const QString sheet = ExportText::lengthLine(preset, timeline::clipTiming(model).duration());
        EXPECT_TRUE(sheet.startsWith(QString::fromStdString("Length " + tenths + " ·")))
            << sheet.toStdString();
        const QString inspector = timeline::lengthText(model.timelineLength(), clips.size());
        EXPECT_TRUE(inspector.startsWith(QString::fromStdString(tenths + " ·"))) << inspector.toStdString();

        // Each chapter starts where its clip does in the movie.
        ASSERT_TRUE(resolved->chapters);
        EXPECT_GE(resolved->chapters->size(), 3u);
        for (const VideoChapter& chapter : *resolved->chapters) {
            const size_t k = std::stoul(chapter.title.substr(5));
            EXPECT_EQ(YouTubeChapters::timestamp(chapter.start),
                      clockAtFrame(shown.starts[k], montage.frame, false))
                << chapter.title;
        }

        // Each card's length is the frames its clip plays.
        const std::vector<double> plays = timeline::clipPlays(model);
        for (size_t k = 0; k < clips.size(); ++k) {
            const int64_t end = k + 1 < clips.size() ? shown.starts[k + 1] + overlapFrames : shown.frames;
            const int64_t frames = end - shown.starts[k];
            EXPECT_EQ(timeline::clockText(plays[k], true).toStdString(),
                      clockAtFrame(frames, montage.frame, true))
                << "clip " << k + 1;
            EXPECT_EQ(timeline::clockText(plays[k], false).toStdString(),
                      clockAtFrame(frames, montage.frame, false))
                << "clip " << k + 1;
        }
    }
}

} // namespace
} // namespace vexa::app
