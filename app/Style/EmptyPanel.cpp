/*
 * Stacks a symbol, a title and a wrapped description between two stretches, which keep the group
 * centred in height. A button added later goes in above the lower stretch and so joins that group.
 */
#include "app/Style/EmptyPanel.h"

#include "app/Style/SymbolIcon.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

constexpr int descriptionWidth = 440;

} // namespace

EmptyPanel::EmptyPanel(const QString& symbol, const QString& title, const QString& description,
                       QWidget* parent)
    : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon(symbol, palette().color(QPalette::PlaceholderText)).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(title, this);
    QFont titleFont = heading->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setWeight(QFont::DemiBold);
    heading->setFont(titleFont);
    heading->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(description, this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setForegroundRole(QPalette::PlaceholderText);
    text->setFixedWidth(descriptionWidth);
    // A wrapped label's height depends on its width; this reserves every line at the fixed width,
    // so a low window cannot squeeze the text.
    text->setMinimumHeight(text->heightForWidth(descriptionWidth));
    column_->addStretch();
    column_->addWidget(icon);
    column_->addWidget(heading);
    column_->addWidget(text, 0, Qt::AlignHCenter);
    column_->addStretch();
}

QPushButton* EmptyPanel::addButton(const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setDefault(true);
    button->setStyleSheet(QStringLiteral("QPushButton { background: palette(highlight); color: white;"
                                         " border-radius: 5px; padding: 5px 14px; }"));
    // The lower stretch is the last item. With the constructor's 5 items the spacing goes in at 4,
    // the count becomes 6, and the button goes in at 5, between spacing and stretch.
    column_->insertSpacing(column_->count() - 1, 6);
    column_->insertWidget(column_->count() - 1, button, 0, Qt::AlignHCenter);
    return button;
}

} // namespace vexa::app
