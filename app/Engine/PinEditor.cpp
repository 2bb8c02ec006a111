/*
 * Builds a small popup that asks for one RPM and hands it to a callback. The constructor fills the
 * field with the RPM it is given, and each edit re-runs the check that enables the button. The
 * button and Return both lead to commit(), which calls back and then closes. The caller shows the
 * popup with popUp(); closing it destroys it, so no pointer to it may be used afterwards.
 */
#include "app/Engine/PinEditor.h"

#include "Core/TimeFormat.h"
#include "app/Engine/EnginePanelTexts.h"
#include "app/Engine/EngineTuningEdits.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/PopoverPlacement.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

// The button check and commit() both read the field through here, so they agree on what a text
// means.
std::optional<double> typedRPM(const QString& text) {
    return EnginePanelTexts::readNumber(text, QLocale());
}

} // namespace

PinEditor::PinEditor(double playhead, double rpm, std::function<void(double)> pin, QWidget* parent)
    : QFrame(parent, Qt::Popup), pinned_(std::move(pin)) {
    setObjectName(QStringLiteral("pinEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* title =
        new QLabel(tr("RPM at %1").arg(QString::fromStdString(TimeFormat::clock(playhead, true))), this);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    column->addWidget(title);

    auto* form = new QFormLayout;
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("pinRPM"));
    field_->setFixedWidth(120);
    field_->setText(EnginePanelTexts::number(rpm, QLocale()));
    form->addRow(tr("RPM"), field_);
    column->addLayout(form);

    auto* help = InspectStyle::note(
        tr("Look for the RPM where the sound is clear nearby; the reading goes through this point."), this);
    help->setFixedWidth(220);
    column->addWidget(help);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    pin_ = new QPushButton(tr("Pin"), this);
    pin_->setObjectName(QStringLiteral("pin"));
    pin_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(pin_);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(pin_, &QPushButton::clicked, this, &PinEditor::commit);
    connect(field_, &QLineEdit::returnPressed, this, &PinEditor::commit);
    const auto check = [this] {
        const auto rpm = typedRPM(field_->text());
        pin_->setEnabled(rpm && EngineTuningEdits::canPin(*rpm));
    };
    connect(field_, &QLineEdit::textChanged, this, check);
    // The field was filled before textChanged was connected, so the first value has to be checked
    // by hand.
    check();
}

void PinEditor::popUp(QWidget* anchor) {
    adjustSize();
    placePopover(this, anchor, 0, 0);
    show();
    field_->setFocus();
    // With the suggested number selected, typing replaces it.
    field_->selectAll();
}

void PinEditor::commit() {
    const auto rpm = typedRPM(field_->text());
    // Return arrives here even while the button is disabled, so the test is repeated. A refused
    // text leaves the popup open for correction.
    if (!rpm || !EngineTuningEdits::canPin(*rpm)) return;
    pinned_(*rpm);
    close();
}

} // namespace vexa::app
