/*
 * Feeds montageAudio with empty ride tracks and a song that is only named, then reads back the
 * volume curves it returns. The call acts in two ways: it may add a song track to the composition
 * passed in, and it may return a mix, in which a song that was laid has the first input, ahead of
 * the ride tracks. Levels, fades and clip overlaps are then checked by sampling those curves at
 * chosen seconds. Each case builds a fresh composition because the call can change it.
 */
#include "Render/MontageAudio.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using CompositionFactory::montageAudio;

// A song record that is never opened: the composition only names its file.
MusicBed song(double duration) {
    MusicBed bed;
    bed.url = "song.m4a";
    bed.track.trackID = 1;
    bed.track.mediaType = media::MediaType::audio;
    bed.duration = duration;
    return bed;
}

// Samples one track's curve at a time expressed in the 90 kHz timescale. A track without an input
// is reported and yields -1, a level no check here expects, so the value check that follows fails
// too instead of a null pointer being read.
double volume(const media::AudioMix& mix, int32_t trackID, double seconds) {
    const media::AudioMixInputParameters* input = mix.parameters(trackID);
    EXPECT_NE(input, nullptr) << "track " << trackID;
    return input ? input->volume(*media::MediaTime::fromSeconds(seconds, 90000)) : -1;
}

// rideTracks points at tracks the composition owns, so the two are kept in one object and the
// pointers must not outlive it. The tracks hold no clips; the curves are built without them.
struct Montage {
    media::Composition composition;
    std::vector<const media::CompositionTrack*> rideTracks;
    explicit Montage(size_t tracks) {
        for (size_t k = 0; k < tracks; ++k)
            rideTracks.push_back(&composition.addTrack(media::MediaType::audio));
    }
};

TEST(MontageAudio, SongEndingEarlyFadesOutAndBringsTheRidesBack) {
    Montage montage(1);
    const MontageTiming timing({60}, 0.0);
    MusicSettings settings;
    // Starting 20 s into a 60 s song leaves 40 s of music under a 60 s montage, so the song runs
    // out before the picture does.
    settings.offset = 20;
    settings.fadeOut = 2;
    settings.fadeIn = 0.5;
    const MusicBed bed = song(60);
    const auto mix =
        montageAudio(montage.composition, montage.rideTracks, timing, 60, FrameFade(), &bed, settings);
    ASSERT_TRUE(mix.has_value());
    ASSERT_EQ(mix->inputParameters.size(), 2u);

    // The song sits on a new track over its own [20, 60] at time zero.
    const int32_t songID = mix->inputParameters[0].trackID();
    const media::CompositionTrack* songTrack = montage.composition.track(songID);
    ASSERT_NE(songTrack, nullptr);
    ASSERT_EQ(songTrack->segments().size(), 1u);
    EXPECT_NEAR(songTrack->segments()[0].target.start.seconds(), 0, 1e-9);
    EXPECT_NEAR(songTrack->segments()[0].source->range.start.seconds(), 20, 1e-9);
    EXPECT_NEAR(songTrack->timeRange().duration.seconds(), 40, 1e-9);

    // Started inside the song: faded in over 0.5 s, out over [38, 40].
    EXPECT_NEAR(volume(*mix, songID, 0), 0, 1e-6);
    EXPECT_NEAR(volume(*mix, songID, 0.5), settings.volume, 1e-6);
    EXPECT_NEAR(volume(*mix, songID, 38), settings.volume, 1e-6);
    EXPECT_NEAR(volume(*mix, songID, 39), settings.volume / 2, 1e-6);
    EXPECT_NEAR(volume(*mix, songID, 40), 0, 1e-6);

    const int32_t rideID = montage.rideTracks[0]->trackID();
    EXPECT_NEAR(volume(*mix, rideID, 0), settings.rideVolume, 1e-6);
    EXPECT_NEAR(volume(*mix, rideID, 38), settings.rideVolume, 1e-6);
    // The rides rise over the same two seconds in which the song falls: at 39 s they are midway
    // between the lowered level and 1.
    EXPECT_NEAR(volume(*mix, rideID, 39), (settings.rideVolume + 1) / 2, 1e-6);
    EXPECT_NEAR(volume(*mix, rideID, 40), 1, 1e-6);
    EXPECT_NEAR(volume(*mix, rideID, 59), 1, 1e-6);
}

TEST(MontageAudio, SongFadesFollowItsStartAndLength) {
    struct Case {
        double offset;
        double montage;
        double fadeIn;
        double fadeOut;
        // The fades that should really be used, after the settings have been limited by the
        // offset, the play length and zero.
        double expectedFadeIn;
        double expectedFadeOut;
    };
    const Case cases[] = {
        {0, 10, 0.5, 2, 0, 2},    // played from its beginning: no fade in
        {30, 10, 0.5, 2, 0.5, 2}, // started inside: faded in
        {0, 3, 0.5, 2, 0, 1},     // a third of the play length at most
        {30, 10, -1, -2, 0, 0},   // negative fades count as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " montage " << c.montage);
        Montage montage(1);
        MusicSettings settings;
        settings.offset = c.offset;
        settings.fadeIn = c.fadeIn;
        settings.fadeOut = c.fadeOut;
        const MusicBed bed = song(100);
        const auto mix =
            montageAudio(montage.composition, montage.rideTracks, MontageTiming({c.montage}, 0.0), c.montage,
                         FrameFade(), &bed, settings);
        ASSERT_TRUE(mix.has_value());
        const int32_t songID = mix->inputParameters[0].trackID();
        EXPECT_NEAR(volume(*mix, songID, 0), c.expectedFadeIn > 0 ? 0 : settings.volume, 1e-6);
        EXPECT_NEAR(volume(*mix, songID, c.expectedFadeIn), settings.volume, 1e-6);
        // For the 3 s montage the 2 s fade is cut to 1 s: full level at 2 s, silence at 3 s.
        EXPECT_NEAR(volume(*mix, songID, c.montage - c.expectedFadeOut), settings.volume, 1e-6);
        if (c.expectedFadeOut > 0) {
            EXPECT_NEAR(volume(*mix, songID, c.montage), 0, 1e-6);
        }
        // The song covers the montage: the rides stay lowered throughout.
        const int32_t rideID = montage.rideTracks[0]->trackID();
        // Sampled just before the end, where a rise back to full level would show if the song were
        // taken to end early.
        EXPECT_NEAR(volume(*mix, rideID, c.montage - 0.01), settings.rideVolume, 1e-6);
    }
}

TEST(MontageAudio, NegativeVolumesAndFadesCountAsZero) {
    Montage montage(1);
    MusicSettings settings;
    settings.volume = -0.5;
    settings.rideVolume = -1;
    settings.fadeOut = -2;
    const MusicBed bed = song(5);
    const auto mix = montageAudio(montage.composition, montage.rideTracks, MontageTiming({10}, 0.0), 10,
                                  FrameFade(), &bed, settings);
    ASSERT_TRUE(mix.has_value());
    const int32_t songID = mix->inputParameters[0].trackID();
    const int32_t rideID = montage.rideTracks[0]->trackID();
    EXPECT_EQ(volume(*mix, songID, 2), 0);
    EXPECT_EQ(volume(*mix, rideID, 1), 0);
    // The song ends at 5 s without a fade; the rides step back to full level.
    EXPECT_EQ(volume(*mix, rideID, 4.9), 0);
    EXPECT_NEAR(volume(*mix, rideID, 5.5), 1, 1e-6);
}

TEST(MontageAudio, NoCurveNeededGivesNoMix) {
    Montage montage(1);
    const MontageTiming timing({4, 6}, 0.0);
    EXPECT_FALSE(montageAudio(montage.composition, montage.rideTracks, timing, timing.duration, FrameFade(),
                              nullptr, MusicSettings())
                     .has_value());
    EXPECT_EQ(montage.composition.tracks().size(), 1u);
}

TEST(MontageAudio, StartFadeShapesEveryRideTrack) {
    Montage montage(2);
    const MontageTiming timing({4, 6}, 0.0);
    // FrameFade takes the start fade, the end fade and the length: 1 s in, none out, over 4 + 6 =
    // 10 s. Both tracks get the curve, whichever of them is sounding at the time.
    const auto mix = montageAudio(montage.composition, montage.rideTracks, timing, timing.duration,
                                  FrameFade(1, 0, timing.duration), nullptr, MusicSettings());
    ASSERT_TRUE(mix.has_value());
    ASSERT_EQ(mix->inputParameters.size(), 2u);
    for (const media::CompositionTrack* track : montage.rideTracks) {
        EXPECT_NEAR(volume(*mix, track->trackID(), 0), 0, 1e-6);
        EXPECT_NEAR(volume(*mix, track->trackID(), 0.5), 0.5, 1e-6);
        EXPECT_NEAR(volume(*mix, track->trackID(), 1), 1, 1e-6);
        EXPECT_NEAR(volume(*mix, track->trackID(), 9.9), 1, 1e-6);
    }
}

TEST(MontageAudio, TooShortSongIsLeftOutButRidesStillGetInputs) {
    Montage montage(1);
    const MusicBed bed = song(0.05); // too short to lay
    const auto mix = montageAudio(montage.composition, montage.rideTracks, MontageTiming({10}, 0.0), 10,
                                  FrameFade(), &bed, MusicSettings());
    // A mix comes back although the song adds no track, and the ride keeps level 1: lowering it
    // under music that never plays would only make the montage too quiet.
    ASSERT_TRUE(mix.has_value());
    ASSERT_EQ(mix->inputParameters.size(), 1u);
    EXPECT_EQ(montage.composition.tracks().size(), 1u);
    EXPECT_NEAR(volume(*mix, montage.rideTracks[0]->trackID(), 5), 1, 1e-6);
}

TEST(MontageAudio, OverlapsCrossfadeTheRideTracks) {
    for (const TransitionKind kind : {TransitionKind::dissolve, TransitionKind::dipToBlack}) {
        SCOPED_TRACE(rawValue(kind));
        Montage montage(2);
        // A clip's transition is the one it comes in by, and its length is the overlap: the second
        // clip starts at 4 - 1 = 3 s.
        const MontageTiming timing({4, 6}, {ClipTransition::cut, ClipTransition::make(kind, 1.0)});
        const auto mix = montageAudio(montage.composition, montage.rideTracks, timing, timing.duration,
                                      FrameFade(), nullptr, MusicSettings());
        ASSERT_TRUE(mix.has_value());
        const int32_t out = montage.rideTracks[0]->trackID();
        const int32_t in = montage.rideTracks[1]->trackID();
        // The overlap is [3, 4].
        EXPECT_NEAR(volume(*mix, out, 2.9), 1, 1e-6);
        EXPECT_NEAR(volume(*mix, out, 4), 0, 1e-6);
        EXPECT_NEAR(volume(*mix, in, 3), 0, 1e-6);
        EXPECT_NEAR(volume(*mix, in, 4), 1, 1e-6);
        if (kind == TransitionKind::dipToBlack) {
            // In a dip the ramps follow one another: the first track falls to 0 over [3, 3.5] and
            // the second rises over [3.5, 4], so 3.25 and 3.75 are their half-way points.
            EXPECT_NEAR(volume(*mix, out, 3.5), 0, 1e-6);
            EXPECT_NEAR(volume(*mix, in, 3.5), 0, 1e-6);
            EXPECT_NEAR(volume(*mix, out, 3.25), 0.5, 1e-6);
            EXPECT_NEAR(volume(*mix, in, 3.75), 0.5, 1e-6);
        } else {
            // A dissolve runs both ramps across the whole second, so a quarter of the way in the
            // levels are 0.75 and 0.25 and add up to 1.
            EXPECT_NEAR(volume(*mix, out, 3.25), 0.75, 1e-6);
            EXPECT_NEAR(volume(*mix, in, 3.25), 0.25, 1e-6);
        }
    }
}

} // namespace
} // namespace vexa
