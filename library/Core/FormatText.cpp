#include "Core/FormatText.h"

#include <locale.h>

namespace vexa {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

} // namespace

// uselocale changes the calling thread only, so other threads keep theirs.
PrintfLocale::PrintfLocale() : previous_(uselocale(cLocale())) {}

PrintfLocale::~PrintfLocale() {
    uselocale(static_cast<locale_t>(previous_));
}

} // namespace vexa
