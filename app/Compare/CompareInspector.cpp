/*
 * Binds a form of compare settings to the model in both directions. A user's edit goes straight to
 * the model, whose change signals call refresh(), and that writes the model's values back into the
 * controls. The loop ends there because the edit signals used here fire only for user input, and
 * refresh() blocks the controls' signals while it sets them. The overlay inspector below the form
 * is given the model directly.
 */
#include "app/Compare/CompareInspector.h"

#include "Core/TextCap.h"
#include "app/Compare/CompareText.h"
#include "app/Core/AppModel.h"
#include "app/Inspect/OverlayInspector.h"
#include "app/Style/ElidingLineEdit.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vexa::app {

CompareInspector::CompareInspector(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("compareInspector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* form = new QWidget(this);
    // The cap leaves the remaining height to the overlay inspector, which is added with the
    // stretch.
    form->setMaximumHeight(330);
    auto* section = new QVBoxLayout(form);
    section->setContentsMargins(12, 10, 12, 10);
    section->setSpacing(8);
    section->addWidget(InspectStyle::heading(tr("Comparison"), form));
    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    mode_ = new QComboBox(form);
    for (CompareMode mode : allCompareModes)
        mode_->addItem(QString::fromUtf8(title(mode)));
    // Items are added in the order of allCompareModes, so a row's index is also its index in that
    // array. The layout box works the same way.
    connect(mode_, &QComboBox::activated, this,
            [this](int index) { model_.setCompareMode(allCompareModes.at(size_t(index))); });
    fields->addRow(tr("Mode"), mode_);
    modeCaption_ = InspectStyle::note(QString(), form);
    fields->addRow(modeCaption_);
    layout_ = new QComboBox(form);
    for (LayoutChoice choice : allLayoutChoices)
        layout_->addItem(title(choice));
    connect(layout_, &QComboBox::activated, this,
            [this](int index) { model_.setCompareLayout(allLayoutChoices.at(size_t(index))); });
    fields->addRow(tr("Layout"), layout_);
    audio_ = new QComboBox(form);
    // These texts are written out by hand, so their order has to match allCompareAudios, which
    // turns the chosen index into a value.
    for (const QString& text : {tr("Ride A"), tr("Ride B"), tr("None")})
        audio_->addItem(text);
    connect(audio_, &QComboBox::activated, this,
            [this](int index) { model_.setCompareAudio(allCompareAudios.at(size_t(index))); });
    fields->addRow(tr("Audio"), audio_);
    // A long rider name shows shortened with "…" until it is typed in.
    nameA_ = new ElidingLineEdit(form);
    connect(nameA_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setNameA(text); });
    fields->addRow(tr("Name A"), nameA_);
    nameB_ = new ElidingLineEdit(form);
    connect(nameB_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setNameB(text); });
    fields->addRow(tr("Name B"), nameB_);
    for (QLineEdit* name : {nameA_, nameB_})
        limitCharacters(*name, longestName); // the document keeps no longer name
    section->addLayout(fields);
    column->addWidget(form);

    overlay_ = new OverlayInspector(model_, true, {}, this);
    column->addWidget(overlay_, 1);

    // Typing a name also comes back here through nameAChanged or nameBChanged, and refresh() then
    // finds the field already equal to the model.
    for (auto signal : {&AppModel::compareModeChanged, &AppModel::compareLayoutChanged,
                        &AppModel::compareAudioChanged, &AppModel::nameAChanged, &AppModel::nameBChanged})
        connect(&model_, signal, this, &CompareInspector::refresh);
    // The signals report only later changes, so the first values are filled in here.
    refresh();
}

void CompareInspector::refresh() {
    auto select = [](QComboBox* combo, const auto& all, auto value) {
        const QSignalBlocker block(combo);
        // The value is looked up by equality, so a value that is not in the list leaves the box's
        // selection as it was.
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == value) combo->setCurrentIndex(int(i));
    };
    select(mode_, allCompareModes, model_.compareMode());
    select(layout_, allLayoutChoices, model_.compareLayout());
    select(audio_, allCompareAudios, model_.compareAudio());
    modeCaption_->setText(compare::modeCaption(model_.compareMode()));
    // Typing writes the model on each keystroke; only a change from elsewhere is shown back.
    for (auto [field, name] : {std::pair{nameA_, model_.nameA()}, std::pair{nameB_, model_.nameB()}})
        if (field->text() != name) {
            // setText() moves the cursor to the end, so writing back an equal text would disturb
            // someone typing in the middle of a name.
            const QSignalBlocker block(field);
            field->setText(name);
        }
}

} // namespace vexa::app
