/*
 * Follows a song from its settings and file to the times at which a montage may cut. Loading
 * refuses unusable files and analyses the rest. The settings then choose a start offset, which is
 * snapped to the grid of beats or bars, and the cut grid is measured from that start, not from the
 * song's beginning. The grid tests use a bed built by hand, so only the fixture tests touch files.
 */
#include "Audio/MusicBed.h"

#include "Core/Job.h"
#include "Core/VexaError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"
#include "support/TestSongs.h"

#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(MusicSettings, MissingKeysTakeDefaultsAndBadSnapFails) {
    EXPECT_EQ(MusicSettings::fromJSON(parseJSON("{}"), "settings"), MusicSettings());
    MusicSettings bars;
    bars.snap = BeatSnap::bar;
    EXPECT_EQ(MusicSettings::fromJSON(parseJSON(R"({"snap": "bar"})"), "settings"), bars);
    const MusicSettings full{12.5, 0.5, 0.1, 1, 3, BeatSnap::beat};
    EXPECT_EQ(MusicSettings::fromJSON(full.toJSON(), "settings"), full);
    // The brace list above fills the fields in order; this count makes a new field show up here
    // until the test covers it.
    EXPECT_EQ(full.toJSON().size(), 6u);
    // Missing keys are forgiven, but a value that is present must be valid: names are
    // case-sensitive and types are checked.
    EXPECT_THROW(MusicSettings::fromJSON(parseJSON(R"({"snap": "Bar"})"), "settings"), JSONDecodeError);
    EXPECT_THROW(MusicSettings::fromJSON(parseJSON(R"({"volume": "loud"})"), "settings"), JSONDecodeError);

    std::vector<std::string_view> titles;
    for (BeatSnap snap : allBeatSnaps)
        titles.push_back(title(snap));
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Off", "Every beat", "Every bar"}));
}

TEST(MusicBed, AudioFilesByExtension) {
    // Only the path's text matters, as none of these files exists. Case is ignored, and a bare
    // "mp3" is a name without an extension.
    EXPECT_TRUE(MusicBed::isAudioFile("/songs/Track.MP3"));
    EXPECT_TRUE(MusicBed::isAudioFile("a.flac"));
    EXPECT_FALSE(MusicBed::isAudioFile("clip.mp4"));
    EXPECT_FALSE(MusicBed::isAudioFile("mp3"));
}

// A bed with beats every 0.4 s from 0, without a file.
MusicBed bedWithBeats(int count, double duration = 60) {
    MusicBed bed;
    bed.url = "/songs/Test Song.m4a";
    bed.duration = duration;
    bed.analysis.duration = duration;
    bed.analysis.bpm = 150;
    for (int i = 0; i < count; ++i)
        bed.analysis.beats.push_back(0.4 * i);
    bed.analysis.barPhase = 1;
    return bed;
}

TEST(MusicBed, GridStartOffsetAndCutGrid) {
    // A hundred beats end at 39.6 s though the song lasts 60 s, so there is a stretch without a
    // grid that the later offsets fall into.
    const MusicBed bed = bedWithBeats(100);
    EXPECT_EQ(bed.name(), "Test Song");
    MusicSettings settings;
    settings.offset = 10.2; // between beats 10.0 and 10.4: the earlier wins
    EXPECT_DOUBLE_EQ(bed.startOffset(settings), 10.2);
    settings.snap = BeatSnap::beat;
    EXPECT_NEAR(bed.startOffset(settings), 10.0, 1e-9);
    const std::vector<double> cuts = bed.cutGrid(settings);
    ASSERT_FALSE(cuts.empty());
    // Cuts are relative to the snapped start: the beat at 10.4 becomes 0.4.
    EXPECT_NEAR(cuts.front(), 0.4, 1e-9); // the beat at the start itself is no cut

    settings.snap = BeatSnap::bar;
    EXPECT_EQ(bed.grid(BeatSnap::bar).front(), bed.analysis.beats[1]);
    // The bar phase is 1, so bars are beats 1, 5, … 97.
    EXPECT_EQ(bed.grid(BeatSnap::bar).size(), 25u);
    EXPECT_TRUE(bed.grid(BeatSnap::off).empty());

    // Past the song's end: its last second, then onto the grid.
    settings.offset = 500;
    settings.snap = BeatSnap::off;
    EXPECT_DOUBLE_EQ(bed.startOffset(settings), 59);
    settings.snap = BeatSnap::beat;
    // The offset is first held to 59, then moved to the nearest beat, however far back that lies.
    EXPECT_NEAR(bed.startOffset(settings), 39.6, 1e-9); // the last beat
    settings.offset = -5;
    EXPECT_EQ(bed.startOffset(settings), 0);
    // The start is 0 here, so the whole 60 s remain; the result is the shorter of the length asked
    // for and what is left.
    EXPECT_EQ(bed.playLength(100, settings), 60);
    EXPECT_DOUBLE_EQ(bed.playLength(10, settings), 10);

    // Seven beats are too few to trust, so even the beats that exist are not offered as a grid.
    const MusicBed sevenBeats = bedWithBeats(7);
    EXPECT_TRUE(sevenBeats.grid(BeatSnap::beat).empty());
    EXPECT_TRUE(sevenBeats.grid(BeatSnap::bar).empty());
}

class MusicBedFiles : public ::testing::Test {
  protected:
    // Returns the message of a VexaError, or "loaded" if there was none, so that one comparison
    // covers both outcomes. Any other exception passes through and fails the test.
    std::string loadError(const std::filesystem::path& file) {
        try {
            MusicBed::load(file);
        } catch (const VexaError& error) {
            EXPECT_EQ(error.file(), file);
            return error.message();
        }
        return "loaded";
    }

    test::TemporaryFolder folder;
};

TEST_F(MusicBedFiles, LoadsSongsOfMoreThanOneSecond) {
    // Exactly 22050 samples, one second, is still refused; the limit has to be exceeded.
    test::Sound oneSecond{std::vector<float>(22050, 0.0f), 22050, 1};
    test::writeSound(folder / "one.wav", oneSecond);
    EXPECT_EQ(loadError(folder / "one.wav"), "is too short");

    // 22271 / 22050 = 1.01 s, which holds 20 whole loudness windows of 1102 samples.
    test::Sound longer{std::vector<float>(22271, 0.0f), 22050, 1};
    test::writeSound(folder / "longer.wav", longer);
    const auto bed = MusicBed::load(folder / "longer.wav");
    EXPECT_NEAR(bed.duration, 1.01, 1e-4);
    EXPECT_EQ(bed.analysis.envelope, std::vector<float>(20, 0.0f)); // silence
    EXPECT_TRUE(bed.grid(BeatSnap::beat).empty());

    test::writeSound(folder / "song.m4a", test::clickTrack({.seconds = 12, .bpm = 100}));
    std::stop_source stop;
    // The stop is requested before loading starts, so the song must not be loaded at all; the same
    // file then loads without a token.
    stop.request_stop();
    EXPECT_THROW(MusicBed::load(folder / "song.m4a", stop.get_token()), Cancelled);
    const auto song = MusicBed::load(folder / "song.m4a");
    EXPECT_TRUE(song.analysis.hasBeat());
    EXPECT_NEAR(song.analysis.bpm, 100, 2);
}

TEST_F(MusicBedFiles, ASongThatStartsOnAHitPlaysFromItOnEveryBeat) {
    test::writeSound(folder / "song.wav", test::clickTrack({.seconds = 8, .bpm = 120}));
    const auto song = MusicBed::load(folder / "song.wav");
    const MusicSettings settings{.snap = BeatSnap::beat};
    EXPECT_NEAR(song.startOffset(settings), 0, 0.002);
    const std::vector<double> cuts = song.cutGrid(settings);
    ASSERT_FALSE(cuts.empty());
    // The beat at the start is left out, so the first cut comes one period later: 60 / 120 = 0.5
    // s.
    EXPECT_NEAR(cuts.front(), 0.5, 0.002);
}

TEST_F(MusicBedFiles, RefusesProtectedAndSilentFiles) {
    test::writeSound(folder / "song.m4a", test::clickTrack({.seconds = 3}));
    const auto bytes = test::readFile<std::string>(folder / "song.m4a");
    // In an MP4 file the type of the audio track's sample entry is a four-character code. Swapping
    // it for another of the same length leaves every box size and offset valid, so only the
    // protection mark differs.
    const size_t entry = bytes.find("mp4a");
    ASSERT_NE(entry, std::string::npos);
    for (const char* tag : {"enca", "drms"}) {
        std::string patched = bytes;
        patched.replace(entry, 4, tag);
        const auto file = folder / (std::string(tag) + ".m4a");
        std::ofstream(file, std::ios::binary) << patched;
        EXPECT_EQ(
            loadError(file),
            "is copy-protected (Apple Music downloads can't be used). Use an MP3, M4A, WAV or AIFF you own.")
            << tag;
    }

    test::TestMovie movie;
    movie.frameCount = 50;
    test::writeTestMovie(folder / "video.mp4", movie);
    // A file that opens but has no audio track gets its own message, distinct from the protected
    // case.
    EXPECT_EQ(loadError(folder / "video.mp4"), "has no audio");

    // Cut short: the media layer's own error, no crash.
    std::ofstream(folder / "cut.m4a", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    EXPECT_ANY_THROW(MusicBed::load(folder / "cut.m4a"));
}

} // namespace
} // namespace vexa
