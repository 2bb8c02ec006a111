#pragma once

#include <QColor>
#include <QPalette>

namespace vexa::app {

// The status colours of the dark look, shared by every view that marks a
// line-up trusted (green), to be checked (orange) or the camera's own (blue).
// Each reaches 4.5:1 against the window's dark base.
namespace StatusColors {

inline QColor green() {
    return {48, 209, 88};
}
inline QColor orange() {
    return {255, 159, 10};
}
inline QColor blue() {
    return {10, 132, 255};
}
inline QColor yellow() {
    return {255, 214, 10};
}

// Orange for a line-up that needs checking, green for a trusted one.
inline QColor forCheck(bool needsCheck) {
    return needsCheck ? orange() : green();
}

// The palette's text colour at `opacity`, for faint fills and tracks.
inline QColor faint(const QPalette& palette, double opacity) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace StatusColors
} // namespace vexa::app
