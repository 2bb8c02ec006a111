/*
 * Carries a failure as a kind, an optional file and a message, with a text made from them. Code
 * makes one through a named maker, catches it as itself or as std::exception, and reads the parts
 * or the text.
 */
#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace vexa {

// The library's one error type. Its description is shown to the user as is.
class VexaError : public std::exception {
  public:
    enum class Kind { invalidFile, noVideo, noTelemetry, alignmentFailed, exportFailed };

    static VexaError invalidFile(std::optional<std::filesystem::path> file, std::string message);
    static VexaError noVideo(std::filesystem::path file);
    static VexaError noTelemetry(std::string message);
    static VexaError alignmentFailed(std::string message);
    static VexaError exportFailed(std::string message);

    Kind kind() const noexcept { return kind_; }
    const std::optional<std::filesystem::path>& file() const noexcept { return file_; }
    const std::string& message() const noexcept { return message_; }

    std::string errorDescription() const { return description_; }
    // The pointer is into description_, so it lasts no longer than this error.
    const char* what() const noexcept override { return description_.c_str(); }

    // description_ is left out: it follows from the three compared.
    bool operator==(const VexaError& other) const {
        return kind_ == other.kind_ && file_ == other.file_ && message_ == other.message_;
    }

  private:
    VexaError(Kind kind, std::optional<std::filesystem::path> file, std::string message);

    Kind kind_;
    std::optional<std::filesystem::path> file_;
    std::string message_;
    // Must stay declared below the three it is made from, as members are set in declaration order.
    std::string description_;
};

} // namespace vexa
