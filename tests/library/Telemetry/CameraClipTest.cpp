/*
 * Checks the synthetic camera clips that other tests build on. One test writes a clip in two
 * chapters and opens each with FFmpeg, counting decoded frames and reading the metadata; the other
 * asks for positions along a given route without writing a movie.
 */
#include "support/CameraClip.h"

#include "platform/ffmpeg/Input.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

struct Probe {
    int videoFrames = 0;
    AVRational frameRate{0, 1};
    std::string creationTime;
    std::string dataTag;
};

// Opens the movie with FFmpeg as a player would and decodes every frame.
Probe probe(const std::filesystem::path& file) {
    Probe result;
    const ffmpeg::InputPtr format = ffmpeg::openInput(file);
    if (auto* tag = av_dict_get(format->metadata, "creation_time", nullptr, 0))
        result.creationTime = tag->value;
    const int video = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_DATA) {
            const auto tag = format->streams[i]->codecpar->codec_tag;
            // The tag is packed with its first character in the lowest byte, so shifting by 8 bits
            // at a time spells it in reading order.
            result.dataTag = std::string{char(tag), char(tag >> 8), char(tag >> 16), char(tag >> 24)};
        }
    EXPECT_GE(video, 0);
    // The expectation above records a failure but doesn't stop the function, so a missing video
    // stream must be kept from indexing the streams.
    if (video >= 0) {
        result.frameRate = format->streams[video]->avg_frame_rate;
        const ffmpeg::CodecContextPtr context = ffmpeg::openDecoder(*format->streams[video], file, 1);
        const ffmpeg::PacketPtr packet = ffmpeg::makePacket();
        const ffmpeg::FramePtr frame = ffmpeg::makeFrame();
        const auto receive = [&] {
            // One packet may yield no frame or several, so frames are drained until the decoder
            // reports that it needs input or has ended.
            while (avcodec_receive_frame(context.get(), frame.get()) == 0)
                ++result.videoFrames;
        };
        while (av_read_frame(format.get(), packet.get()) >= 0) {
            if (packet->stream_index == video) {
                EXPECT_EQ(avcodec_send_packet(context.get(), packet.get()), 0);
                receive();
            }
            // Packets of other streams are released here too, since each read fills the same
            // packet anew.
            av_packet_unref(packet.get());
        }
        // A null packet starts draining; without it, frames the decoder still holds back would be
        // missing from the count.
        avcodec_send_packet(context.get(), nullptr);
        receive();
    }
    return result;
}

TEST(CameraClip, WritesPlayableChaptersNamedLikeTheCamera) {
    test::TemporaryFolder folder;
    test::CameraClipOptions options;
    options.duration = 2.5;
    options.chapterDuration = 1.5;
    options.recordingNumber = 123;
    options.width = 96;
    options.height = 64;
    options.frameRateNumerator = 30000;
    options.frameRateDenominator = 1001;
    const auto files = test::writeCameraClip(folder.path(), options);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], folder / "GX010123.MP4");
    EXPECT_EQ(files[1], folder / "GX020123.MP4");
    const Probe first = probe(files[0]);
    // 1.5 s at 30000/1001 frames per second is 44.96, rounded to 45 frames; the remaining second
    // gives 29.97, so 30.
    EXPECT_EQ(first.videoFrames, 45);
    EXPECT_EQ(av_cmp_q(first.frameRate, AVRational{30000, 1001}), 0);
    EXPECT_EQ(first.creationTime, "2023-06-15T10:00:00.000000Z");
    EXPECT_EQ(first.dataTag, "gpmd");
    const Probe second = probe(files[1]);
    EXPECT_EQ(second.videoFrames, 30);
    // The second chapter starts about 1.5 s into the recording, and its creation time shows whole
    // seconds only.
    EXPECT_EQ(second.creationTime, "2023-06-15T10:00:01.000000Z");
}

TEST(CameraClip, FollowsAGivenRouteAtTheGivenSpeed) {
    test::CameraClipOptions options;
    options.route = {{47.0, 8.0, 400}, {47.001, 8.0, 420}};
    options.speed = 5;
    // Length in metres of 0.001 degrees of latitude, about 111.2 m, which takes about 22.2 s at 5
    // m/s.
    const double leg = 0.001 * 6371008.8 * 3.14159265358979323846 / 180;
    const auto half = test::cameraClipPosition(options, leg / 2 / 5);
    EXPECT_NEAR(half.lat, 47.0005, 1e-9);
    EXPECT_NEAR(half.alt, 410, 1e-6);
    // The route closes back to its start.
    const auto back = test::cameraClipPosition(options, 1.5 * leg / 5);
    // One and a half legs is halfway along the way back, hence the same latitude as before.
    EXPECT_NEAR(back.lat, 47.0005, 1e-9);
    options.duration = 0;
    // The exception type shows that the zero duration is refused, as a file system error would not
    // be an invalid_argument.
    EXPECT_THROW(test::writeCameraClip("/nonexistent", options), std::invalid_argument);
}

} // namespace
} // namespace vexa
