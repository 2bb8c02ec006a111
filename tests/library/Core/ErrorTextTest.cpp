/*
 * Pins the text describe gives for a held exception, and how isCancellation tells a cancelled job
 * from a failed one. The errors are wrapped with make_exception_ptr, so nothing is thrown here. A
 * null pointer or Cancelled gives no text at all; other errors give their own words, or the
 * caller's fallback where they have none.
 */
#include "Core/ErrorText.h"

#include "Core/Job.h"
#include "Core/VexaError.h"
#include "platform/ffmpeg/MediaError.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <new>

namespace vexa {
namespace {

// Derives from no exception class, so there is no what() to read and only the fallback can
// describe it.
struct Textless {};

TEST(ErrorText, OneTextForEveryFailureAndNoneForCancelling) {
    struct Case {
        std::exception_ptr error;
        std::optional<std::string> text;
    };
    // A MediaError's code is spelled out only where its message is empty: -28 adds nothing to its
    // message, while -5 follows the fallback.
    const Case cases[] = {
        {nullptr, std::nullopt},
        {std::make_exception_ptr(Cancelled()), std::nullopt},
        {std::make_exception_ptr(VexaError::exportFailed("the timeline is empty")),
         "Export failed: the timeline is empty"},
        {std::make_exception_ptr(VexaError::invalidFile("/a/GX010123.MP4", "no moov box")),
         "GX010123.MP4: no moov box"},
        {std::make_exception_ptr(ffmpeg::MediaError("Writing failed for a.mp4", -28)),
         "Writing failed for a.mp4"},
        {std::make_exception_ptr(ffmpeg::MediaError("", -5)), "read failed: Input/output error"},
        {std::make_exception_ptr(ffmpeg::MediaError("no picture in a.mp4")), "no picture in a.mp4"},
        {std::make_exception_ptr(ffmpeg::MediaError("")), "read failed"},
        {std::make_exception_ptr(std::bad_alloc()), "out of memory"},
        {std::make_exception_ptr(std::runtime_error("plain")), "plain"},
        {std::make_exception_ptr(std::runtime_error("")), "read failed"},
        {std::make_exception_ptr(Textless()), "read failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.error, "read failed"), c.text) << c.text.value_or("none");

    // The standard library words this error itself, so only the path is looked for.
    const auto missing = std::make_exception_ptr(std::filesystem::filesystem_error(
        "cannot open", "/rides/a.fit", std::make_error_code(std::errc::no_such_file_or_directory)));
    EXPECT_NE(describe(missing)->find("/rides/a.fit"), std::string::npos);
    EXPECT_EQ(describe(std::make_exception_ptr(Textless())), "failed");
}

TEST(ErrorText, CancellationIsToldApart) {
    EXPECT_TRUE(isCancellation(std::make_exception_ptr(Cancelled())));
    EXPECT_FALSE(isCancellation(std::make_exception_ptr(VexaError::exportFailed("x"))));
    EXPECT_FALSE(isCancellation(nullptr));
}

} // namespace
} // namespace vexa
