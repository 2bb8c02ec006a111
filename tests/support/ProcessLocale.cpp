/*
 * Changes the locale through setlocale, whose null result for an unavailable name becomes active_.
 */
#include "support/ProcessLocale.h"

#include <clocale>

namespace vexa::test {

ProcessLocale::ProcessLocale(const char* name) : active_(std::setlocale(LC_ALL, name) != nullptr) {}

ProcessLocale::~ProcessLocale() {
    std::setlocale(LC_ALL, "C");
}

} // namespace vexa::test
