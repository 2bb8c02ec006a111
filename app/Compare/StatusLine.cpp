/*
 * Shows one alignment status as a row of icon, busy bar and text. setState passes its three inputs
 * to compare::statusOf and keeps the result in status_, from which the symbol, the bar and the
 * wording are all set, so the three parts cannot disagree.
 */
#include "app/Compare/StatusLine.h"

#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace vexa::app {

namespace {

QColor symbolColor(compare::Status::Kind kind) {
    return kind == compare::Status::Kind::error ? InspectStyle::warningColor() : InspectStyle::successColor();
}

} // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon_ = new QLabel(this);
    icon_->setFixedSize(16, 16);
    busy_ = new QProgressBar(this);
    // Equal minimum and maximum turn the bar into a busy indicator with no percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(48, 8);
    text_ = new QLabel(this);
    text_->setForegroundRole(QPalette::PlaceholderText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(icon_);
    row->addWidget(busy_);
    row->addWidget(text_, 1);
    setMinimumHeight(20);
    // Runs the usual update once, so both labels, the bar and status_ agree before the first
    // caller reports anything.
    setState(std::nullopt, false, std::nullopt);
}

void StatusLine::setState(const std::optional<RideAlignment>& alignment, bool aligning,
                          const std::optional<QString>& error) {
    status_ = compare::statusOf(alignment, aligning, error);
    const bool hasSymbol = !status_.symbol.isEmpty();
    // Without a symbol the previous pixmap stays in the label, which the next line hides.
    if (hasSymbol) icon_->setPixmap(symbolIcon(status_.symbol, symbolColor(status_.kind)).pixmap(16, 16));
    icon_->setVisible(hasSymbol);
    busy_->setVisible(status_.kind == compare::Status::Kind::aligning);
    text_->setText(status_.text);
}

QString StatusLine::text() const {
    return text_->text();
}

} // namespace vexa::app
