#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStyle>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace vexa::app::InspectStyle {

// The text colour of notes, footers and secondary lines.
QColor secondaryColor(const QWidget* widget);
// Smaller text for notes and footers: the widget's font at 85 %.
QFont captionFont(const QWidget* widget);

// `font` with digits of one width, for numbers that change in place.
QFont tabularDigits(QFont font);

// A wrapping note in the caption font and the secondary colour.
QLabel* note(const QString& text, QWidget* parent = nullptr);
// A bold section heading.
QLabel* heading(const QString& text, QWidget* parent = nullptr);
void setTextColor(QLabel* label, const QColor& color);

// Fills `panel` with a frameless vertical scroll area and returns its inset
// column, for an inspector's sections.
QVBoxLayout* scrollingColumn(QWidget* panel);

// A freedesktop theme icon, or the style's standard icon without a theme.
QIcon icon(const char* themeName, QStyle::StandardPixmap fallback = QStyle::SP_CustomBase);

// Draws a checkable tool button as one segment of a segmented picker, the
// chosen segment filled with the accent colour.
void makeSegment(QAbstractButton* button);

// The accent colour of selected cards and tiles.
QColor accentColor(const QWidget* widget);
// Warnings and errors, readable on the dark palette.
inline QColor warningColor() {
    return {0xf2, 0xc0, 0x37};
}
inline QColor errorColor() {
    return {0xff, 0x6b, 0x5f};
}
inline QColor successColor() {
    return {0x5f, 0xd0, 0x7a};
}

} // namespace vexa::app::InspectStyle
