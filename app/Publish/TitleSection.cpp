/*
 * Edits the template of a post's title and shows the finished title below it. Typing and "Insert
 * Field" both change titleTemplate through binding()->edit; refresh then brings the field, the
 * finished title and the warning in line with the post it is given. The two helpers for the
 * unknown-fields warning are shared with the text section.
 */
#include "app/Publish/TitleSection.h"

#include "Core/TextCap.h"
#include "app/Core/QtText.h"
#include "app/Publish/CopyableText.h"
#include "app/Publish/InsertFieldMenu.h"
#include "app/Publish/PostBinding.h"
#include "app/Style/ElidingLineEdit.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace vexa::app {

// Created hidden, so that no empty warning shows before showUnknownFields has checked a template.
SymbolLabel* unknownFieldsLabel(QWidget* parent) {
    auto* label =
        new SymbolLabel(QStringLiteral("questionmark.circle"), InspectStyle::warningColor(), parent);
    label->setSmall();
    label->setVisible(false);
    return label;
}

void showUnknownFields(SymbolLabel& label, std::string_view templateText) {
    const QString warning = unknownFieldsWarning(templateText);
    label.setText(warning);
    label.setVisible(!warning.isEmpty());
}

TitleSection::TitleSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(post, qText(info(post->get().platform).titleName), parent),
      template_(new ElidingLineEdit(this)), insert_(new InsertFieldMenu(this)),
      finished_(new CopyableText(false, true, this)), unknown_(unknownFieldsLabel(this)) {
    template_->setObjectName(QStringLiteral("titleTemplate"));
    template_->setAccessibleName(tr("Template"));
    limitCharacters(*template_, longestLine);
    template_->setPlaceholderText(
        QString::fromStdString(info(binding()->get().platform).defaultTitleTemplate));
    auto* row = new QHBoxLayout;
    row->addWidget(template_, 1);
    row->addWidget(insert_);
    rows()->addLayout(row);
    rows()->addWidget(finished_);
    rows()->addWidget(unknown_);
    // textEdited, unlike textChanged, is not emitted by setText, so refresh can fill the field
    // without causing an edit.
    connect(template_, &QLineEdit::textEdited, this, [this](const QString& text) {
        binding()->edit([&](PublishPost& p) { p.titleTemplate = text.toStdString(); });
    });
    // The user's cursor or selection, not the moves of a redraw.
    auto note = [this] {
        if (showing_) return;
        // selectionStart() is -1 when nothing is selected, hence the cursor position instead. A
        // cursor at 4 gives {4, 4}; five characters selected from 2 give {2, 7}.
        const int start =
            template_->hasSelectedText() ? template_->selectionStart() : template_->cursorPosition();
        selection_ = TextRange{start, start + static_cast<int>(template_->selectedText().size())};
    };
    connect(template_, &QLineEdit::cursorPositionChanged, this, note);
    connect(template_, &QLineEdit::selectionChanged, this, note);
    connect(insert_, &InsertFieldMenu::chosen, this, &TitleSection::insert);
}

// Replaces the stored template, not the field's text; the conversion to QString makes its
// positions match those in selection_.
void TitleSection::insert(PublishField field) {
    binding()->edit([&](PublishPost& p) {
        p.titleTemplate =
            insertField(QString::fromStdString(p.titleTemplate), field, selection_).toStdString();
    });
}

void TitleSection::refresh(const PublishPost& post, const ResolvedPost& resolved) {
    const QString text = QString::fromStdString(post.titleTemplate);
    // setText moves the cursor to the end and clears the undo history, so it is skipped when the
    // text already matches, as it does after the user's own typing.
    if (template_->text() != text) {
        showing_ = true;
        template_->setText(text);
        showing_ = false;
    }
    const PublishPlatformInfo& about = info(post.platform);
    finished_->setText(resolved.shared(&ResolvedPost::title), about.titleLimit, about.forbiddenCharacters);
    showUnknownFields(*unknown_, post.titleTemplate);
}

} // namespace vexa::app
