#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The text a person sees for a failure the library let through:
// - VexaError: its description ("Export failed: …", "<file>: …");
// - a media error (FFmpeg or our media checks): its text; without text, the
//   fallback and FFmpeg's words for its code;
// - a file-system error: its text, naming the file;
// - running out of memory: "out of memory";
// - anything else: its text.
// An exception without any text gives `fallback`. No error, and Cancelled
// (which callers keep silent), give none.
std::optional<std::string> describe(std::exception_ptr error, std::string_view fallback = "failed");

// Whether `error` is the outcome of a stopped job (Cancelled, Core/Job.h).
bool isCancellation(std::exception_ptr error);

} // namespace vexa
