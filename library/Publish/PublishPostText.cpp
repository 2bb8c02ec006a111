/*
 * Builds the readable text of a post as a list of blocks, each a capital heading with its content,
 * apart from the opening one with platform and post name. Blocks are added in reading order, and
 * one with nothing to show is mostly left out before the list is joined, so no gap appears where
 * it would have stood.
 */
#include "Publish/PublishPost.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/format/UnicodeText.h"

namespace vexa {
namespace {

// Changes only the bytes a to z. The bytes of a multi-byte UTF-8 character lie outside that range,
// so accented letters pass through unharmed but keep their case.
std::string capitals(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? std::string(separator) : "") + items[i];
    return text;
}

} // namespace

std::string PublishPost::plainText(const std::string& title, const std::string& text,
                                   const std::map<std::string, std::string>& fields,
                                   const std::optional<PresetName>& preset) const {
    const PublishPlatformInfo& details = info(platform);
    std::vector<std::string> blocks;

    std::string heading = std::string(details.title) + " – " + name;
    if (preset)
        heading += "\nVideo: " + videoFile.value_or("not rendered yet") + " (" + preset->platform + " – " +
                   preset->name + ")";
    blocks.push_back(heading);

    if (details.hasTitle) blocks.push_back(capitals(details.titleName) + "\n" + title);
    blocks.push_back(capitals(details.textName) + "\n" + text);
    if (details.hasTags && !tags.empty()) blocks.push_back("TAGS\n" + joined(tags, ", "));

    std::vector<std::string> settingLines;
    // An empty value, which may be the post's own pick, drops the whole row, title included.
    for (const PublishSetting& row : details.settings)
        if (const std::string value = setting(row, fields); !value.empty())
            settingLines.push_back(row.title + ": " + value);
    if (!settingLines.empty())
        blocks.push_back(capitals(details.settingsPlace) + "\n" + joined(settingLines, "\n"));

    if (postedAt) {
        std::string posted =
            "POSTED\n" + format::formatDateTime(*postedAt, format::DateStyle::medium,
                                                format::TimeStyle::shortTime, format::currentLocale(),
                                                format::currentTimeZone());
        // The link appears only under a posting date; without postedAt a stored postURL is not
        // written.
        if (postURL) posted += "\n" + *postURL;
        blocks.push_back(posted);
    }
    // Trimming only decides whether there is anything to show; the notes are written as typed.
    if (!format::trimWhiteSpace(notes).empty()) blocks.push_back("NOTES\n" + notes);
    return joined(blocks, "\n\n") + "\n";
}

} // namespace vexa
