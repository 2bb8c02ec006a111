/*
 * Builds toolbar buttons and rows, and swaps buttons between symbol with text and symbol alone as
 * the room changes. The swap is run by an event filter that lives as a child of the toolbar: a
 * resize or layout request leads to fit(), which compares widths and calls show() when the mode
 * has to change. The settings button drives its inspector through a signal.
 */
#include "app/Style/ToolbarButton.h"

#include "app/Style/SymbolIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QToolButton>

namespace vexa::app {

namespace {

// Watches the toolbar's size. The room the texts need is measured while they
// show, so switching to symbols cannot make it look as if they fitted again.
class TextDropper final : public QObject {
  public:
    TextDropper(QWidget* toolbar, QList<QToolButton*> buttons) : QObject(toolbar), toolbar_(toolbar) {
        for (QToolButton* button : buttons)
            buttons_.append(button);
        toolbar->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) fit();
        return false;
    }

  private:
    // With texts showing, the needed width is measured anew; with symbols alone, the last measure
    // stands. If the texts need 500 px, a 480 px toolbar drops them and gets them back at 500, not
    // at the smaller width the symbols need.
    void fit() {
        if (!toolbar_->layout()) return;
        if (!symbolsOnly_) {
            withTexts_ = toolbar_->layout()->minimumSize().width();
            if (toolbar_->width() < withTexts_) show(true);
        } else if (toolbar_->width() >= withTexts_) {
            show(false);
        }
    }

    void show(bool symbolsOnly) {
        // Set before the buttons change, since their new style asks for a layout and so leads back
        // to fit().
        symbolsOnly_ = symbolsOnly;
        for (QToolButton* button : buttons_) {
            // A button may be deleted before the toolbar; its QPointer is then null.
            if (!button) continue;
            button->setToolButtonStyle(symbolsOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
            // A button without help still says what it is.
            if (symbolsOnly && button->toolTip().isEmpty()) {
                button->setToolTip(button->text());
                // Marks a tooltip put in here, so that bringing the texts back clears it and
                // leaves a button's own help alone.
                button->setProperty("textAsTip", true);
            } else if (!symbolsOnly && button->property("textAsTip").toBool()) {
                button->setToolTip(QString());
                button->setProperty("textAsTip", false);
            }
        }
    }

    QWidget* toolbar_;
    QList<QPointer<QToolButton>> buttons_;
    bool symbolsOnly_ = false;
    int withTexts_ = 0;
};

} // namespace

QToolButton* toolbarButton(QWidget* parent, const QString& text, const QString& symbol, const QString& help) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(symbolIcon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void dropTextsWhenNarrow(QWidget* toolbar, QList<QToolButton*> buttons) {
    // Owned by the toolbar as its parent, so nothing here keeps or deletes it.
    new TextDropper(toolbar, std::move(buttons));
}

QHBoxLayout* workspaceToolbar(QWidget* toolbar, const QString& title) {
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    auto* label = new QLabel(title, toolbar);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    row->addWidget(label);
    row->addStretch(1);
    return row;
}

QToolButton* publishToolbarButton(QWidget* parent) {
    return toolbarButton(parent, QObject::tr("Publish"), QStringLiteral("paperplane"),
                         QObject::tr("Make posts of this video for YouTube, Instagram, Facebook or Strava"));
}

QToolButton* settingsToolbarButton(QWidget* parent, QWidget* inspector) {
    auto* button = toolbarButton(parent, QObject::tr("Settings"), QStringLiteral("sidebar.right"), QString());
    button->setCheckable(true);
    button->setChecked(true);
    // Connected after the button is checked, so making the button does not call setVisible() on
    // the inspector.
    QObject::connect(button, &QToolButton::toggled, inspector, &QWidget::setVisible);
    return button;
}

} // namespace vexa::app
