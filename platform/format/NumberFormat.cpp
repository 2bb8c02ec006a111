#include "platform/format/NumberFormat.h"

#include "platform/format/FixedNumber.h"

#include <memory>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace vexa::format {

std::string wholeNumber(long long value) {
    // A formatter per call: nothing is shared between threads.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !formatter) return std::to_string(value);
    formatter->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    formatter->format(static_cast<int64_t>(value), text);
    std::string out;
    text.toUTF8String(out);
    return out.empty() ? std::to_string(value) : out;
}

std::string decimal(double value, int fractionDigits, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icu::Locale::createCanonical(locale.c_str()), status));
    if (U_FAILURE(status) || !formatter) return fixed(value, fractionDigits);
    formatter->setMinimumFractionDigits(fractionDigits);
    formatter->setMaximumFractionDigits(fractionDigits);
    icu::UnicodeString text;
    formatter->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out.empty() ? fixed(value, fractionDigits) : out;
}

} // namespace vexa::format
