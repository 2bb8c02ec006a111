#include "app/Engine/BikeEditorSheet.h"

#include "app/Engine/BikeEditor.h"
#include "app/Engine/BikeGearing.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa::app {

BikeEditorSheet::BikeEditorSheet(const EngineProfile& bike, UnitSystem units, bool isNew,
                                 std::function<void(const EngineProfile&)> onSave, QWidget* parent)
    : QDialog(parent), editor_(new BikeEditor(bike, units, this)), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("bikeEditorSheet"));
    setWindowTitle(isNew ? tr("Add Bike") : tr("Edit Bike"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(500, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(editor_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(14, 14, 14, 14);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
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
    check();
}

void BikeEditorSheet::confirm() {
    if (!BikeGearing::canSave(editor_->bike())) return;
    EngineProfile bike = editor_->bike();
    bike.name = BikeGearing::trimmedName(bike.name);
    if (onSave_) onSave_(bike);
    accept();
}

} // namespace vexa::app
