/*
 * Puts a chevron beside a label and, below the label, a file list built on demand. A click on the
 * chevron only emits a request; the row opens or closes when its owner answers with setExpanded.
 * The first opening calls the factory, and later ones just show or hide the widget it made.
 * Selection is also set from outside, and changes both the ink of the texts and the fill painted
 * behind them.
 */
#include "app/Window/TreeRow.h"

#include "app/Style/ReadableInk.h"
#include "app/Style/SelectedRowInk.h"
#include "app/Style/SymbolIcon.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

QIcon chevronIcon(bool expanded, const QColor& color) {
    const QPixmap right = symbolIcon(QStringLiteral("chevron.right"), color).pixmap(10, 10);
    if (!expanded) return QIcon(right);
    // The symbol points right, and a quarter turn clockwise makes it point down, so one drawing
    // serves both states.
    return QIcon(right.transformed(QTransform().rotate(90), Qt::SmoothTransformation));
}

} // namespace

TreeRow::TreeRow(QWidget* label, FilesFactory files, QWidget* parent)
    : QWidget(parent), chevron_(new QToolButton(this)), label_(label), makeFiles_(std::move(files)),
      column_(new QVBoxLayout) {
    setObjectName(QStringLiteral("treeRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 6, 2);
    layout->setSpacing(4);
    chevron_->setObjectName(QStringLiteral("chevron"));
    chevron_->setAutoRaise(true);
    chevron_->setFixedSize(12, 36);
    chevron_->setIconSize(QSize(10, 10));
    chevron_->setFocusPolicy(Qt::NoFocus);
    chevron_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(chevron_, &QToolButton::clicked, this, [this] { emit expansionRequested(!expanded_); });
    column_->setSpacing(4);
    label_->setParent(this);
    column_->addWidget(label_);
    layout->addWidget(chevron_, 0, Qt::AlignTop);
    layout->addLayout(column_, 1);
    setExpanded(false);
}

void TreeRow::setExpanded(bool expanded) {
    // The constructor asks for the state the row already has. The missing icon marks that first
    // call and lets it past the check below, so the chevron gets its icon and tooltip.
    const bool first = chevron_->icon().isNull();
    if (expanded == expanded_ && !first) return;
    expanded_ = expanded;
    chevron_->setIcon(chevronIcon(expanded, palette().color(QPalette::PlaceholderText)));
    chevron_->setToolTip(expanded ? tr("Hide files") : tr("Show files"));
    // A row may have no factory, and then only its chevron changes. A factory that is given must
    // return a widget, as the result is used at once.
    if (expanded && !files_ && makeFiles_) {
        files_ = makeFiles_(this);
        files_->setContentsMargins(4, 0, 0, 2);
        column_->addWidget(files_);
    }
    if (files_) files_->setVisible(expanded);
}

void TreeRow::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // Its texts read against the lighter of the two fills, the one with focus.
    const QColor window = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                         : palette().color(QPalette::Window);
    SelectedRowInk::apply(*this, selected ? std::optional(ReadableInk::over(selectionFill(true), window))
                                          : std::nullopt);
    update();
}

QColor TreeRow::selectionFill(bool focused) const {
    QColor highlight = palette().color(QPalette::Highlight);
    // The fill is fainter without focus but still visible, so the selection can be seen while
    // another widget takes the keys.
    highlight.setAlpha(focused ? 150 : 110);
    return highlight;
}

void TreeRow::mousePressEvent(QMouseEvent* event) {
    // The chevron is a button and takes its own presses, so they don't reach this handler. The
    // base class then ignores the event, which lets it travel on to the parent.
    if (event->button() == Qt::LeftButton) emit pressed();
    QWidget::mousePressEvent(event);
}

void TreeRow::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The focus may be on the widget that holds the rows instead of on the row, so either one
    // gives the stronger fill.
    painter.setBrush(selectionFill(hasFocus() || (parentWidget() && parentWidget()->hasFocus())));
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 0, -2, 0), 6, 6);
}

} // namespace vexa::app
