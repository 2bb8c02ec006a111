#pragma once

#include <QColor>

namespace vexa::app::ReadableInk {

// The contrast text keeps against what it is drawn on: a little over 4.5:1, so
// the thin, smoothed strokes of small text still reach that.
inline constexpr double textContrast = 4.7;

// WCAG 2 contrast of two opaque colours, 1 to 21.
double contrast(const QColor& a, const QColor& b);
// `top`, with its opacity, laid over the opaque `below`.
QColor over(const QColor& top, const QColor& below);
// `ink` as it is, when it reads on `background`; else moved toward white or
// black, whichever reads better there, just far enough to reach `ratio`.
QColor on(const QColor& ink, const QColor& background, double ratio = textContrast);

} // namespace vexa::app::ReadableInk
