/*
 * Builds the texts shown about a post, such as counts against limits, warnings and file facts, and
 * puts field tokens into templates. The functions keep no state between calls; numbers and dates
 * also depend on the locale, and dates on the time zone. An optional limit without a value means
 * there is none.
 */
#include "app/Publish/PostTexts.h"

#include "Core/TimeFormat.h"
#include "Publish/PublishTemplate.h"
#include "app/Core/QtText.h"
#include "app/Files/FileText.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/format/UnicodeText.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace vexa::app {

namespace {

QString clockText(double seconds) {
    return QString::fromStdString(TimeFormat::clock(seconds, false));
}

} // namespace

// Replaces the range with the field's token, or appends the token when the range is missing or
// does not fit the text. An empty range inserts: start and end at 0 put the token in front. When
// appending, "Ride" first gets a space, while "Ride " and an empty text do not.
QString insertField(const QString& text, PublishField field, std::optional<TextRange> range) {
    const QString tokenText = QString::fromStdString(token(field));
    if (range && range->start >= 0 && range->start <= range->end && range->end <= text.size()) {
        QString result = text;
        result.replace(range->start, range->end - range->start, tokenText);
        return result;
    }
    const bool needsSpace = !text.isEmpty() && !text.back().isSpace();
    return text + (needsSpace ? QStringLiteral(" ") : QString()) + tokenText;
}

QString unknownFieldsWarning(std::string_view templateText) {
    const std::vector<std::string> unknown = PublishTemplate::unknownFields(templateText);
    if (unknown.empty()) return {};
    QStringList tokens;
    // The names come without braces, so they are put back: foo and bar read "Not a field: {foo},
    // {bar}".
    for (const std::string& name : unknown)
        tokens << QLatin1Char('{') + QString::fromStdString(name) + QLatin1Char('}');
    return QStringLiteral("Not a field: ") + tokens.join(QStringLiteral(", "));
}

QString characterCount(std::size_t count, std::optional<int> limit) {
    const QLocale locale;
    if (!limit) return countText(qsizetype(count), QStringLiteral("character"));
    return locale.toString(qulonglong(count)) + QStringLiteral(" / ") + locale.toString(*limit);
}

// The limit itself is allowed: with 100, a count of 100 passes and 101 is over. A limit must not
// be negative, as the cast would make it huge.
bool overLimit(std::size_t count, std::optional<int> limit) {
    return limit && count > static_cast<std::size_t>(*limit);
}

// Compares single bytes, so `forbidden` can only name ASCII characters. The bytes of longer UTF-8
// characters lie outside ASCII and never match one.
bool hasForbidden(std::string_view text, const std::vector<char>& forbidden) {
    return std::any_of(text.begin(), text.end(), [&](char c) {
        return std::find(forbidden.begin(), forbidden.end(), c) != forbidden.end();
    });
}

QString hashtagNote(PublishPlatform platform, std::size_t count) {
    QString note = countText(qsizetype(count), QStringLiteral("hashtag"));
    // The limit tested comes from info(), while the numbers in the texts below are written out; a
    // change to one needs the other.
    const bool over = tooManyHashtags(platform, count);
    switch (platform) {
    case PublishPlatform::youtube:
    case PublishPlatform::youtubeShorts:
        return note + (over ? QStringLiteral(" — YouTube ignores all of them past 60")
                            : QStringLiteral(" · the first 3 show above the title"));
    case PublishPlatform::instagram:
        return note +
               (over ? QStringLiteral(" — Instagram allows 5") : QStringLiteral(" of 5 Instagram allows"));
    // These platforms get the bare count, even when it is over a limit.
    case PublishPlatform::facebook:
    case PublishPlatform::strava:
        break;
    }
    return note;
}

bool tooManyHashtags(PublishPlatform platform, std::size_t count) {
    return overLimit(count, info(platform).hashtagLimit);
}

QString tagsLengthText(const std::vector<std::string>& tags) {
    const QLocale locale;
    return QStringLiteral("%1 / %2 characters")
        .arg(locale.toString(qulonglong(PublishPost::tagsLength(tags))), locale.toString(publishTagsLimit));
}

FoldedText folded(std::string_view text, std::optional<int> foldLength) {
    if (!foldLength || *foldLength <= 0) return {qText(text), false};
    const auto fold = static_cast<std::size_t>(*foldLength);
    // Only the text's start is split into characters, longer until it holds one
    // past the fold or the whole text: a long text costs no more than a short one.
    std::vector<std::string_view> characters;
    // Four bytes for each character is a first guess: a fold of 125 starts with 504 bytes.
    // Characters made of several code points can need more, so the size doubles until the loop can
    // decide.
    for (std::size_t bytes = 4 * (fold + 1);; bytes *= 2) {
        const std::string_view start = format::graphemePrefix(text, bytes);
        characters = format::graphemes(start);
        if (characters.size() > fold || start.size() == text.size()) break;
    }
    // A text of just the fold's length is shown whole; the cut needs at least one character more.
    if (characters.size() <= fold) return {qText(text), false};
    const std::string_view& last = characters[static_cast<std::size_t>(*foldLength) - 1];
    // The pieces are views into `text` itself, so the end of the last character kept, less the
    // text's start, is the number of bytes to keep. A copy in between would break this
    // subtraction.
    const std::string_view piece(text.data(),
                                 static_cast<std::size_t>(last.data() + last.size() - text.data()));
    // Trimmed so that the ellipsis after it follows a word without a gap.
    return {qText(format::trimWhiteSpace(piece)), true};
}

QString lengthWarning(const std::optional<std::string>& presetID, std::optional<double> length) {
    if (!presetID || !length) return {};
    const std::optional<ExportPreset> preset = ExportPreset::named(*presetID);
    // Warns only when the video is strictly longer; one of exactly the preset's maximum passes.
    if (!preset || !preset->maxDuration || !(*preset->maxDuration < *length)) return {};
    return QString::fromStdString(preset->title()) + QStringLiteral(" allows up to ") +
           clockText(*preset->maxDuration) + QStringLiteral("; this video is ") + clockText(*length) +
           QStringLiteral(". Shorten it or pick another format.");
}

QString videoFileText(const QString& file, int64_t bytes, const std::optional<Date>& renderedAt) {
    QString text = QFileInfo(file).fileName() + QStringLiteral(" · ") + byteCountText(bytes);
    if (renderedAt) text += QStringLiteral(" · ") + postDateText(*renderedAt);
    return text;
}

QString presetEntry(const ExportPreset& preset) {
    return QString::fromStdString(preset.name) + QStringLiteral(" · ") + QString::number(preset.width) +
           QStringLiteral("×") + QString::number(preset.height);
}

QString percentText(double fraction) {
    // Cut down, not rounded: 0.999 reads 99%, so 100% appears only at 1 or above. The clamp turns
    // -0.1 into 0% and 1.2 into 100%.
    return QString::number(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100)) + QLatin1Char('%');
}

QString postDateText(const Date& date) {
    return QString::fromStdString(format::formatDateTime(date, format::DateStyle::medium,
                                                         format::TimeStyle::shortTime,
                                                         format::currentLocale(), format::currentTimeZone()));
}

} // namespace vexa::app
