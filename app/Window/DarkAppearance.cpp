#include "app/Window/DarkAppearance.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace vexa::app {

namespace {

// Fusion outlines check boxes, radio buttons and text fields a shade darker
// than the window, which vanishes on a dark one: an empty choice or field would
// look like no control at all.
class DarkStyle : public QProxyStyle {
  public:
    DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_PanelLineEdit) return outlineField(option, painter);
        if (element != PE_IndicatorRadioButton && element != PE_IndicatorCheckBox) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor outline = option->palette.color(QPalette::PlaceholderText);
        if (!(option->state & State_Enabled)) outline.setAlphaF(0.5);
        painter->setPen(QPen(outline, 1));
        painter->setBrush(Qt::NoBrush);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton) {
            painter->drawEllipse(box);
        } else {
            painter->drawRoundedRect(box, 2, 2);
        }
        painter->restore();
    }

    // A tool button that opens its menu on a press draws the menu's arrow in its
    // bottom right corner, over the end of its label: it gets room for the arrow,
    // and its label keeps out of that room.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_ToolButton && opensMenuOnPress(option) && !hidesArrow(widget))
            result.rwidth() += pixelMetric(PM_MenuButtonIndicator, option, widget);
        return result;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ToolButtonLabel && opensMenuOnPress(option) && !hidesArrow(widget)) {
            QStyleOptionToolButton label = *qstyleoption_cast<const QStyleOptionToolButton*>(option);
            label.rect.adjust(0, 0, -pixelMetric(PM_MenuButtonIndicator, option, widget), 0);
            return QProxyStyle::drawControl(element, &label, painter, widget);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // A menu taller than the screen scrolls: Fusion would spread it into
    // columns, and a thousand entries across many screens' width.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Menu_Scrollable) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

  private:
    // A button whose style sheet hides the arrow draws none, and needs no room for it.
    static bool hidesArrow(const QWidget* widget) {
        return widget && widget->styleSheet().contains(QLatin1String("menu-indicator"));
    }

    static bool opensMenuOnPress(const QStyleOption* option) {
        const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        return button && (button->features & QStyleOptionToolButton::HasMenu) &&
               !(button->features & QStyleOptionToolButton::MenuButtonPopup);
    }

    // A framed field's edge at 3:1 on the window; the focus ring stays Fusion's.
    static void outlineField(const QStyleOption* option, QPainter* painter) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (!frame || frame->lineWidth <= 0 || (option->state & State_HasFocus)) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor outline = option->palette.color(QPalette::PlaceholderText);
        outline.setAlphaF(option->state & State_Enabled ? 0.7 : 0.35);
        painter->setPen(QPen(outline, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
    }
};

} // namespace

void applyDarkAppearance(QApplication& application) {
    application.setStyle(new DarkStyle);

    const QColor window(0x1e, 0x1f, 0x22);
    const QColor base(0x16, 0x17, 0x19);
    const QColor alternate(0x26, 0x27, 0x2b);
    const QColor button(0x2b, 0x2d, 0x31);
    const QColor text(0xe6, 0xe6, 0xe8);
    // Secondary text and the accent as text reach 4.5:1 on every background
    // here; white text on the accent fill does too.
    const QColor dimText(0x9a, 0x9c, 0xa2);
    const QColor accentFill(0x2f, 0x6f, 0xd9);
    const QColor accentText(0x6a, 0xa6, 0xff);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternate);
    palette.setColor(QPalette::ToolTipBase, alternate);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, button.lighter(140));
    palette.setColor(QPalette::Midlight, button.lighter(120));
    palette.setColor(QPalette::Mid, button.darker(120));
    palette.setColor(QPalette::Dark, base.darker(130));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, accentFill);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accentText);
    palette.setColor(QPalette::LinkVisited, accentText);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dimText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, button.lighter(130));
    application.setPalette(palette);
}

} // namespace vexa::app
