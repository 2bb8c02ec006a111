/*
 * Writes numbers as a locale does, through ICU formatters that threadFormatter keeps per thread.
 * Both public functions look up a formatter by key, build it with makeNumberFormat on a miss, and
 * fall back to plain text when there is none or the result is empty.
 */
#include "platform/format/NumberFormat.h"

#include "platform/format/FixedNumber.h"
#include "platform/format/ThreadFormatters.h"

#include <memory>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace vexa::format {

namespace {

std::unique_ptr<icu::NumberFormat> makeNumberFormat(const icu::Locale& locale, int fractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status) || !formatter) return nullptr;
    // Equal minimum and maximum pad and round to exactly this many digits: with 2, 1.5 gets two
    // decimals, as does 1.234.
    formatter->setMinimumFractionDigits(fractionDigits);
    formatter->setMaximumFractionDigits(fractionDigits);
    return formatter;
}

} // namespace

std::string wholeNumber(long long value) {
    const icu::Locale& locale = icu::Locale::getDefault();
    // Both functions share one cache, so the word in the key keeps these apart from decimal's "2
    // de_DE". The cache owns the formatter and may drop it when another is added, so the pointer
    // must not be kept.
    icu::NumberFormat* formatter = threadFormatter<icu::NumberFormat>(
        std::string("whole ") + locale.getName(), [&] { return makeNumberFormat(locale, 0); });
    if (!formatter) return std::to_string(value);
    icu::UnicodeString text;
    formatter->format(static_cast<int64_t>(value), text);
    std::string out;
    text.toUTF8String(out);
    return out.empty() ? std::to_string(value) : out;
}

std::string decimal(double value, int fractionDigits, const std::string& locale) {
    value = unsignedZero(value, fractionDigits);
    icu::NumberFormat* formatter =
        threadFormatter<icu::NumberFormat>(std::to_string(fractionDigits) + " " + locale, [&] {
            return makeNumberFormat(icu::Locale::createCanonical(locale.c_str()), fractionDigits);
        });
    if (!formatter) return fixed(value, fractionDigits);
    icu::UnicodeString text;
    formatter->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out.empty() ? fixed(value, fractionDigits) : out;
}

} // namespace vexa::format
