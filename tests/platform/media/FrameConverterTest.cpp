/*
 * Converts single-colour frames to BGRA and checks one pixel near the middle, which is enough
 * because the whole picture has one colour. The cases cover the choice of YUV matrix, at full and
 * at half size, and the multiplication of colour by alpha.
 */
#include "platform/media/FrameConverter.h"

#include "platform/ffmpeg/Handles.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace vexa::media {

namespace {

// Components are R, G, B, A for RGBA. Any other format is filled as three planes of 4:2:0, and the
// fourth value goes unused.
ffmpeg::FramePtr solidFrame(AVPixelFormat format, int width, int height, std::array<uint8_t, 4> components) {
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    if (format == AV_PIX_FMT_RGBA) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(frame->data[0] + y * frame->linesize[0] + 4 * x, components.data(), 4);
    } else {
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma planes have half the rows, rounded up, so an odd height keeps its last row.
            const int rows = plane ? (height + 1) / 2 : height;
            for (int y = 0; y < rows; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], components[plane],
                            frame->linesize[plane]);
        }
    }
    return frame;
}

} // namespace

TEST(FrameConverter, PicksTheColourMatrixFromTagsAndSize) {
    // Pure red in each matrix's limited-range YUV.
    const std::array<uint8_t, 4> red601{81, 90, 240, 0}, red709{63, 102, 240, 0};
    struct Case {
        const char* name;
        int width, height;
        AVColorSpace tag;
        std::array<uint8_t, 4> yuv;
    };
    const Case cases[] = {
        {"tagged 601", 64, 48, AVCOL_SPC_SMPTE170M, red601},
        {"tagged 709", 64, 48, AVCOL_SPC_BT709, red709},
        {"untagged SD", 64, 48, AVCOL_SPC_UNSPECIFIED, red601},
        {"untagged HD", 1280, 720, AVCOL_SPC_UNSPECIFIED, red709},
    };
    // One converter serves every case, so settings kept from an earlier size or matrix would show
    // up as a wrong colour.
    FrameConverter converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = solidFrame(AV_PIX_FMT_YUV420P, c.width, c.height, c.yuv);
        frame->colorspace = c.tag;
        for (const int side : {c.width, c.width / 2}) { // full size (libyuv) and scaled (swscale)
            image::Image out(side, side * c.height / c.width);
            converter.convert(*frame, out);
            const uint8_t* pixel = out.row(out.height() / 2) + 4 * (out.width() / 2);
            EXPECT_LE(pixel[0], 6);   // blue
            EXPECT_LE(pixel[1], 6);   // green
            EXPECT_GE(pixel[2], 248); // red
            EXPECT_EQ(pixel[3], 255);
        }
    }
}

TEST(FrameConverter, PremultipliesPicturesWithAlpha) {
    FrameConverter converter;
    // With alpha 128, red 200 becomes 200 * 128 / 255, about 100, and green 100 becomes about 50.
    const auto frame = solidFrame(AV_PIX_FMT_RGBA, 8, 8, {200, 100, 0, 128});
    image::Image out(8, 8);
    converter.convert(*frame, out);
    // Sixteen bytes into the row is the fifth pixel, at four bytes each.
    const uint8_t* pixel = out.row(4) + 16;
    EXPECT_NEAR(pixel[0], 0, 1);
    EXPECT_NEAR(pixel[1], 50, 1);
    EXPECT_NEAR(pixel[2], 100, 1);
    EXPECT_EQ(pixel[3], 128);
}

} // namespace vexa::media
