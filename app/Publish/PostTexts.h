#pragma once

#include "Core/Date.h"
#include "Publish/PublishField.h"
#include "Publish/PublishPost.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::app {

// The texts of the Publish views that are worked out rather than fixed, as
// plain functions so they can be checked without widgets.

// A cursor or selected run in a text field, in the field's own (UTF-16) units.
struct TextRange {
    int start = 0;
    int end = 0;
};

// The template with the field's token put in place of the range; without a
// usable range (none, or one past the end) it goes at the end, after a space
// unless the text is empty or ends in white space.
QString insertField(const QString& text, PublishField field, std::optional<TextRange> range);
// "Not a field: {speed}, {bike}" for the template's unknown names; "" when none.
QString unknownFieldsWarning(std::string_view templateText);

// Characters as a reader counts them: "1234 / 5,000" against a limit, else "7 characters".
QString characterCount(std::size_t count, std::optional<int> limit);
bool overLimit(std::size_t count, std::optional<int> limit);
bool hasForbidden(std::string_view text, const std::vector<char>& forbidden);

// The hashtags' count line of a platform and whether it is past the platform's limit.
QString hashtagNote(PublishPlatform platform, std::size_t count);
bool tooManyHashtags(PublishPlatform platform, std::size_t count);
// "18 / 500 characters" of a tag list.
QString tagsLengthText(const std::vector<std::string>& tags);

// A text cut where the platform shows its "more": the first `foldLength`
// characters, trimmed, when the text is longer; whole otherwise.
struct FoldedText {
    QString shown;
    bool cut = false;
};
FoldedText folded(std::string_view text, std::optional<int> foldLength);

// The length warning of a preset for a video of `length` seconds; "" when it fits.
QString lengthWarning(const std::optional<std::string>& presetID, std::optional<double> length);
// "video.mp4 · 12.3 MB · Mar 3, 2026, 9:05 AM"
QString videoFileText(const QString& file, int64_t bytes, const std::optional<Date>& renderedAt);
// "1080p 16:9 · 1920×1080"
QString presetEntry(const ExportPreset& preset);
// "51%": the fraction cut to whole percent.
QString percentText(double fraction);
// A date in the abbreviated date and short time styles of the user's locale.
QString postDateText(const Date& date);

} // namespace vexa::app
