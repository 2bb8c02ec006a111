/*
 * Wraps a BikeEditor in a modal dialog and opens the way to saving only while BikeGearing::canSave
 * accepts the edited bike. Each bikeChanged from the editor runs that check again. Confirming
 * hands a copy with a trimmed name to the save callback, and the text it returns decides whether
 * the dialog closes.
 */
#include "app/Engine/BikeEditorSheet.h"

#include "app/Engine/BikeEditor.h"
#include "app/Engine/BikeGearing.h"
#include "app/Style/InspectStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vexa::app {

BikeEditorSheet::BikeEditorSheet(const EngineProfile& bike, UnitSystem units, bool isNew, Save onSave,
                                 QWidget* parent)
    : QDialog(parent), editor_(new BikeEditor(bike, units, this)), refusal_(new QLabel(this)),
      onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("bikeEditorSheet"));
    setWindowTitle(isNew ? tr("Add Bike") : tr("Edit Bike"));
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself once accepted or rejected, so a pointer kept elsewhere has to be a
    // guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(500, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A bike of many gears has a long RPM preview: the fields scroll.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bikeFields"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(editor_);
    column->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(14, 14, 14, 14);
    refusal_->setWordWrap(true);
    InspectStyle::setTextColor(refusal_, InspectStyle::warningColor());
    buttons->addWidget(refusal_, 1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // Without this, Cancel would become the default button whenever it has focus, and Enter would
    // press it instead of the confirm button.
    cancel->setAutoDefault(false);
    confirm_ = new QPushButton(isNew ? tr("Add Bike") : tr("Save"), this);
    confirm_->setObjectName(QStringLiteral("confirm"));
    confirm_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &BikeEditorSheet::confirm);
    const auto check = [this] { confirm_->setEnabled(BikeGearing::canSave(editor_->bike())); };
    connect(editor_, &BikeEditor::bikeChanged, this, check);
    // The signal reports only later edits, so the first state is set by hand; a new bike has no
    // name yet and starts with the button disabled.
    check();
}

void BikeEditorSheet::confirm() {
    if (!BikeGearing::canSave(editor_->bike())) return;
    EngineProfile bike = editor_->bike();
    bike.name = BikeGearing::trimmedName(bike.name);
    // Empty text means saved, also when no callback was given; other text stays beside the
    // buttons, and the next attempt replaces it.
    const QString refused = onSave_ ? onSave_(bike) : QString();
    refusal_->setText(refused);
    if (refused.isEmpty()) accept();
}

} // namespace vexa::app
