#include "LayoutFaults.h"

#include "Contrast.h"
#include "DrawnText.h"
#include "app/Style/CapsuleBadge.h"
#include "app/Window/DarkAppearance.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace vexa::app::test {
namespace {

// The text a label shows in full, where it shortens itself with an ellipsis.
QString fullText(const QWidget* widget) {
    return widget->property("fullText").toString();
}

QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) return field->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
    return {};
}

// Parts of Qt's own compound controls are checked as their control.
bool isPartOfControl(const QWidget* widget) {
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent) ||
            qobject_cast<const QTabBar*>(parent) || qobject_cast<const QAbstractItemView*>(parent))
            return true;
        if (parent->isWindow()) break;
    }
    return false;
}

bool isChart(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()).contains(QLatin1String("Chart"));
}

// A control the app draws itself: one of its own widgets with no widgets inside.
bool isOwnDrawn(const QWidget* widget) {
    if (!QString::fromLatin1(widget->metaObject()->className()).startsWith(QLatin1String("vexa::app::")))
        return false;
    const auto inside = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return std::none_of(inside.begin(), inside.end(),
                        [](const QWidget* child) { return !child->isWindow(); });
}

bool isControl(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget)) return false;
    if (isPartOfControl(widget)) return false;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty() || !fullText(label).isEmpty();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QTabBar*>(widget) || isChart(widget) || isOwnDrawn(widget);
}

QString nameOf(const QWidget* widget) {
    if (!widget->objectName().isEmpty()) return widget->objectName();
    QString owner;
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (!parent->objectName().isEmpty() && !parent->objectName().startsWith(QLatin1String("qt_"))) {
            owner = parent->objectName() + QLatin1Char('/');
            break;
        }
    QString name =
        owner + QString::fromLatin1(widget->metaObject()->className()).section(QLatin1String("::"), -1);
    QString text = fullText(widget).isEmpty() ? shownText(widget) : fullText(widget);
    text = text.simplified();
    if (text.size() > 32) text = text.left(31) + QStringLiteral("…");
    if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text);
    return name;
}

QRect rectIn(const QWidget* widget, const QWidget* window) {
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// What of the window a control can be seen in: every parent clips it, but
// below a scroll area that scrolls vertically only the sides clip.
struct Visible {
    QRect area;
    bool scrollsVertically = false;
};

void clip(Visible& visible, const QRect& bounds) {
    if (visible.scrollsVertically) {
        visible.area.setLeft(std::max(visible.area.left(), bounds.left()));
        visible.area.setRight(std::min(visible.area.right(), bounds.right()));
    } else {
        visible.area &= bounds;
    }
}

Visible visibleArea(const QWidget* widget, const QWidget* window) {
    constexpr int far = 1 << 24;
    Visible visible{QRect(-far, -far, 2 * far, 2 * far)};
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget()) {
        const QRect bounds = rectIn(parent, window);
        const auto* scroll = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        const bool viewport = scroll && scroll->viewport() == parent;
        if (viewport && scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            visible.scrollsVertically = true;
        clip(visible, bounds);
    }
    clip(visible, window->rect());
    return visible;
}

int effectiveMinimum(int explicitMinimum, int hint, int preferred, QSizePolicy::Policy policy) {
    if (explicitMinimum > 0) return explicitMinimum;
    if (policy & QSizePolicy::IgnoreFlag) return 0;
    if (policy & QSizePolicy::ShrinkFlag) return std::max(hint, 0);
    return std::max(preferred, 0);
}

// The least a shortened text may show: its first four characters and an ellipsis.
QString shortestElided(const QString& text) {
    constexpr int readable = 4;
    return text.size() <= readable ? text : text.left(readable) + QChar(0x2026);
}

int advance(const QWidget* widget, const QString& text) {
    QString plain = text;
    if (qobject_cast<const QAbstractButton*>(widget))
        plain.replace(QLatin1String("&&"), QLatin1String("\1"))
            .remove(QLatin1Char('&'))
            .replace(QLatin1Char('\1'), QLatin1Char('&'));
    return widget->fontMetrics().horizontalAdvance(plain);
}

// How many pixels of the control's text do not show, 0 when all of it does
// or an ellipsis says where it was shortened.
int textCut(const QWidget* widget) {
    const QString text = shownText(widget);
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const QString full = fullText(label);
        if (!full.isEmpty()) {
            // Shortened on purpose, yet a shortened text must still say something.
            if (text == full) return std::max(0, advance(label, full) - label->contentsRect().width());
            const QString bare = QString(text).remove(QChar(0x2026)).remove(QLatin1Char(' '));
            const QString least = shortestElided(full);
            return bare.size() < least.size() - 1 ? std::max(1, advance(label, least) - label->width()) : 0;
        }
        // A label that draws its text shortened must still show a few letters of it.
        if (label->property("elidesText").toBool())
            return std::max(0, advance(label, shortestElided(text)) - label->contentsRect().width());
        if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text)) return 0;
        if (label->wordWrap()) return std::max(0, label->heightForWidth(label->width()) - label->height());
        // The text as drawn, whatever size the label asks for.
        const int frame = label->frameWidth() * 2 + label->margin() * 2 + std::max(0, label->indent());
        return std::max(0, advance(label, text) + frame - label->width());
    }
    if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
        // Every tab whole and inside the bar, none behind the scroll arrows.
        int cut = 0;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            const QRect rect = tabs->tabRect(tab);
            QStyleOptionTab option;
            option.initFrom(tabs);
            option.shape = tabs->shape();
            option.text = tabs->tabText(tab);
            const int padding = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, tabs);
            const QSize text(advance(tabs, option.text) + padding, rect.height());
            const int needed =
                tabs->style()->sizeFromContents(QStyle::CT_TabBarTab, &option, text, tabs).width();
            cut = std::max({cut, needed - rect.width(), rect.right() - tabs->rect().right(), -rect.left()});
        }
        return cut;
    }
    if (const auto* capsule = qobject_cast<const CapsuleBadge*>(widget))
        return std::max(0, capsule->sizeHint().width() - capsule->width());
    if (text.isEmpty()) return 0;
    if (const auto* box = qobject_cast<const QCheckBox*>(widget))
        return std::max(0, box->sizeHint().width() - box->width());
    if (const auto* radio = qobject_cast<const QRadioButton*>(widget))
        return std::max(0, radio->sizeHint().width() - radio->width());
    if (const auto* tool = qobject_cast<const QToolButton*>(widget)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return 0;
        return std::max(0, tool->sizeHint().width() - tool->width());
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const int needed = std::min(button->sizeHint().width(), advance(button, text) + icon + 12);
        return std::max(0, needed - button->width());
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        if (field->hasFocus() || field->echoMode() != QLineEdit::Normal) return 0;
        const QMargins margins = field->textMargins();
        const int frame =
            field->hasFrame() ? 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const int room = field->width() - frame - 4 - margins.left() - margins.right();
        // A field that draws its text shortened must still show a few letters of it.
        if (field->property("elidesText").toBool())
            return std::max(0, advance(field, shortestElided(text)) - room);
        return std::max(0, advance(field, text) - room);
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const int icon = combo->itemIcon(combo->currentIndex()).isNull() ? 0 : combo->iconSize().width() + 4;
        // A menu that draws its entry shortened must still show a few letters of it.
        const QString needed = combo->property("elidesText").toBool() ? shortestElided(text) : text;
        return std::max(0, advance(combo, needed) + icon + 2 - field.width());
    }
    return 0;
}

// The colour most of `area` of `image` shows besides the text's own `ink`:
// behind a run of text, its background. Glyphs in opaque ink are all one colour,
// while a translucent capsule over a picture is another shade at every pixel, so
// counted with the rest, the ink would pass for its own background.
QColor backgroundBehind(const QImage& image, const QRect& area, const QColor& ink) {
    QHash<QRgb, int> counts;
    QRgb common = ink.rgba();
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == ink.rgba()) continue;
            if (const int count = ++counts[pixel]; count > most) {
                most = count;
                common = pixel;
            }
        }
    return QColor::fromRgb(common);
}

QColor blendedInk(const QColor& ink, const QColor& background) {
    const float a = ink.alphaF();
    const auto mix = [a](float top, float bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(mix(ink.redF(), background.redF()), mix(ink.greenF(), background.greenF()),
                            mix(ink.blueF(), background.blueF()));
}

// The part of the window a widget's painting can be seen in: its own box and
// every parent's, where a scroll area's viewport, scrolling, clips only the sides.
QRectF reachOf(const QWidget* widget, const QWidget* window) {
    const Visible visible = visibleArea(widget, window);
    QRect own = rectIn(widget, window);
    const auto* scroll = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    if (scroll && scroll->viewport() == widget && scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        own.setTop(visible.area.top()), own.setBottom(visible.area.bottom());
    return QRectF(own & visible.area);
}

// The faults of the text as drawn, run by run: cut at a side, a line sliced at
// the top or bottom, ink that does not stand out from what is behind it.
void addDrawnTextFaults(QWidget* window, std::vector<LayoutFault>& faults) {
    constexpr double readableContrast = 4.5;
    const QImage grab = window->grab().toImage();
    for (const DrawnText& run : drawnText(window)) {
        QWidget* widget = run.widget;
        if (!widget || !widget->isVisible() || run.text.trimmed().isEmpty()) continue;
        // The widget's own box, not the painter's clip: a selection draws its line
        // again clipped to itself.
        const QRectF reach = reachOf(widget, window);
        if (!reach.intersects(run.box)) continue;
        QString name = nameOf(widget);
        if (!name.contains(run.text.simplified()))
            name += QStringLiteral(" text \"%1\"").arg(run.text.simplified());
        const double sides = std::max(reach.left() - run.box.left(), run.box.right() - reach.right());
        if (sides > 1)
            faults.push_back({name, QStringLiteral("shows its text clipped"), int(std::ceil(sides))});
        const double ends = std::max(reach.top() - run.box.top(), run.box.bottom() - reach.bottom());
        if (ends > run.box.height() / 4)
            faults.push_back({name, QStringLiteral("shows a line of text sliced"), int(std::ceil(ends))});
        // Text of a control that is off needs no contrast.
        if (!widget->isEnabled() || run.ink.alpha() == 0) continue;
        // What the run shows of itself, as a selection shows its part of the line.
        const QRect behind = (run.box & reach & run.clip).toAlignedRect() & grab.rect();
        if (behind.isEmpty()) continue;
        const QColor background = backgroundBehind(grab, behind, run.ink);
        if (const double ratio = contrast(blendedInk(run.ink, background), background);
            ratio < readableContrast)
            faults.push_back({name, QStringLiteral("shows its text at %1:1, %2 on %3")
                                        .arg(QString::number(ratio, 'f', 2), run.ink.name(QColor::HexArgb),
                                             background.name())});
    }
}

// Popups a control of `window` opened must stay inside it.
void addPopupFaults(QWidget* window, std::vector<LayoutFault>& faults) {
    const QRect room = window->frameGeometry();
    for (QWidget* popup : QApplication::topLevelWidgets()) {
        if (!popup->isVisible() || popup->windowType() != Qt::Popup || !popup->parentWidget() ||
            popup->parentWidget()->window() != window)
            continue;
        const QRect frame = popup->frameGeometry();
        const int outside = std::max({room.left() - frame.left(), frame.right() - room.right(),
                                      room.top() - frame.top(), frame.bottom() - room.bottom()});
        if (outside > 0) faults.push_back({nameOf(popup), QStringLiteral("leaves the window"), outside});
    }
}

} // namespace

QString LayoutFault::describe() const {
    if (pixels == 0) return QStringLiteral("%1: %2").arg(control, fault);
    return QStringLiteral("%1: %2 by %3 px").arg(control, fault).arg(pixels);
}

std::vector<LayoutFault> layoutFaults(QWidget* window) {
    struct Shown {
        QWidget* widget;
        QRect rect;
    };
    std::vector<Shown> shown;
    std::vector<LayoutFault> faults;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible() || !isControl(widget)) continue;
        const QRect rect = rectIn(widget, window);
        const Visible visible = visibleArea(widget, window);
        const QString name = nameOf(widget);
        int outside = std::max({visible.area.left() - rect.left(), rect.right() - visible.area.right(), 0});
        if (!visible.scrollsVertically)
            outside =
                std::max({outside, visible.area.top() - rect.top(), rect.bottom() - visible.area.bottom()});
        if (visible.area.isEmpty()) outside = std::max(rect.width(), rect.height());
        if (outside > 0) faults.push_back({name, QStringLiteral("lies outside the visible area"), outside});

        const QSizePolicy policy = widget->sizePolicy();
        const QSize hint = widget->minimumSizeHint();
        const QSize preferred = widget->sizeHint();
        const int minWidth = effectiveMinimum(widget->minimumWidth(), hint.width(), preferred.width(),
                                              policy.horizontalPolicy());
        const int minHeight = effectiveMinimum(widget->minimumHeight(), hint.height(), preferred.height(),
                                               policy.verticalPolicy());
        // A push button is whole only at its hint: Fusion's is at least 80 px wide.
        if (qobject_cast<QPushButton*>(widget) && widget->width() < preferred.width() &&
            widget->width() >= minWidth)
            faults.push_back({name, QStringLiteral("is narrower than its size hint"),
                              preferred.width() - widget->width()});
        if (widget->width() < minWidth)
            faults.push_back(
                {name, QStringLiteral("is narrower than its minimum"), minWidth - widget->width()});
        if (widget->height() < minHeight &&
            !(qobject_cast<QLabel*>(widget) && qobject_cast<QLabel*>(widget)->wordWrap()))
            faults.push_back(
                {name, QStringLiteral("is lower than its minimum"), minHeight - widget->height()});
        // A slider or chart is read along its length: shorter than it asks for, its
        // steps or its data crowd.
        const auto* slider = qobject_cast<const QAbstractSlider*>(widget);
        if (slider || isChart(widget)) {
            const bool upright = slider && slider->orientation() == Qt::Vertical;
            const int length = upright ? widget->height() : widget->width();
            const int wanted = upright ? preferred.height() : preferred.width();
            if (length < wanted)
                faults.push_back({name, QStringLiteral("is shorter than it asks for"), wanted - length});
        }
        if (const int cut = textCut(widget); cut > 0)
            faults.push_back({name, QStringLiteral("shows its text cut"), cut});

        const QRect seen = visible.scrollsVertically
                               ? QRect(QPoint(std::max(rect.left(), visible.area.left()), rect.top()),
                                       QPoint(std::min(rect.right(), visible.area.right()), rect.bottom()))
                               : rect & visible.area;
        if (!seen.isEmpty()) shown.push_back({widget, seen});
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i].widget;
            QWidget* b = shown[j].widget;
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            const QRect both = shown[i].rect & shown[j].rect;
            if (both.width() > 1 && both.height() > 1)
                faults.push_back({nameOf(a), QStringLiteral("overlaps %1").arg(nameOf(b)),
                                  std::min(both.width(), both.height())});
        }
    addDrawnTextFaults(window, faults);
    addPopupFaults(window, faults);
    return faults;
}

DarkLook::DarkLook() : before_(QApplication::palette()) {
    applyDarkAppearance(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

DarkLook::~DarkLook() {
    QApplication::setPalette(before_);
}

} // namespace vexa::app::test
