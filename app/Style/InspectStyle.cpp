/*
 * Fonts, colours and small widgets that give inspector panels one look. Colours and caption sizes
 * are derived from the widget passed in, or from the application where it is null, so they follow
 * the theme in force at the call. The label makers build on these helpers, and the column maker
 * wraps a panel's content in a vertical scroll area.
 */
#include "app/Style/InspectStyle.h"

#include "app/Style/KeptScrollBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace vexa::app::InspectStyle {

QColor secondaryColor(const QWidget* widget) {
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(0.62f);
    return text;
}

namespace {

// Compares the widths of "1" to "9" with that of "0" exactly; one that differs means columns of
// numbers would not line up.
bool digitsOfOneWidth(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) return false;
    return true;
}

} // namespace

QFont tabularDigits(QFont font) {
    // Qt here sets no OpenType features, so the digits come from a face whose own
    // digits are one width. Whatever fontconfig offers for "monospace" may be a face
    // Qt doesn't call fixed-pitch, or none at all, so each face is measured: first
    // the monospace faces known to be good, then the offered one, then the widget's own.
    static const QString known[] = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                    QStringLiteral("Noto Sans Mono")};
    font.setStyleHint(QFont::Monospace);
    for (const QString& family : known) {
        QFont candidate = font;
        candidate.setFamilies({family});
        // Asking for a family that isn't installed yields a substitute, so the resolved name is
        // compared too before the face is taken.
        if (QFontInfo(candidate).family() == family && digitsOfOneWidth(candidate)) return candidate;
    }
    QFont offered = font;
    offered.setFamilies({QStringLiteral("monospace")});
    offered.setFixedPitch(true);
    // The widget's own face is returned just where its digits are of one width and the offered
    // face's are not. If neither passes, the offered one is used.
    if (digitsOfOneWidth(offered) || !digitsOfOneWidth(font)) return offered;
    return font;
}

QFont captionFont(const QWidget* widget) {
    QFont font = widget ? widget->font() : QApplication::font();
    if (font.pointSizeF() > 0) {
        // A font is sized in points or in pixels, and the unit not in use reads as -1. 10 points
        // become 8.5; 12 pixels become 10 in whole numbers, and 10 pixels would give 8 but stop at
        // 9.
        font.setPointSizeF(font.pointSizeF() * 0.85);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(9, font.pixelSize() * 85 / 100));
    }
    return font;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(captionFont(parent));
    setTextColor(label, secondaryColor(parent));
    return label;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QIcon icon(const char* themeName, QStyle::StandardPixmap fallback) {
    const QString name = QString::fromLatin1(themeName);
    // SP_CustomBase stands for no fallback: the theme's icon is then returned even if it is empty.
    if (QIcon::hasThemeIcon(name) || fallback == QStyle::SP_CustomBase) return QIcon::fromTheme(name);
    return QApplication::style()->standardIcon(fallback);
}

void makeSegment(QAbstractButton* button) {
    button->setCheckable(true);
    button->setStyleSheet(
        QStringLiteral("QToolButton { padding: 3px 10px; border: 1px solid palette(mid); "
                       "background: palette(button); }"
                       "QToolButton:checked { background: palette(highlight); "
                       "color: palette(highlighted-text); border-color: palette(highlight); }"));
}

QColor accentColor(const QWidget* widget) {
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return palette.color(QPalette::Highlight);
}

// Returns the layout to fill, which belongs to the scrolled content and not to `panel`. The panel
// must have no layout yet, as it gets one here. Each object made ends up owned through the panel.
QVBoxLayout* scrollingColumn(QWidget* panel) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new KeptScrollBar(Qt::Vertical));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 10, 12, 12);
    // The content has its layout before the scroll area takes it; a layout added later would leave
    // the content's size unmanaged by the area.
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    return layout;
}

} // namespace vexa::app::InspectStyle
