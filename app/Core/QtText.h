#pragma once

#include <QString>
#include <string_view>

namespace vexa::app {

// UTF-8 text of the library as a QString.
inline QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vexa::app
