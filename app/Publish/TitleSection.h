#pragma once

#include "app/Publish/PostSection.h"
#include "app/Publish/PostTexts.h"

#include <optional>

class QLineEdit;

namespace vexa::app {

class CopyableText;
class InsertFieldMenu;
class SymbolLabel;

// The post's title: its {field} template with "Insert Field", the finished
// title with its count and copy button, and the names that are no field.
class TitleSection : public PostSection {
    Q_OBJECT

  public:
    explicit TitleSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    QLineEdit* templateField() const { return template_; }
    InsertFieldMenu* insertMenu() const { return insert_; }
    CopyableText* finished() const { return finished_; }
    SymbolLabel* unknownWarning() const { return unknown_; }
    const std::optional<TextRange>& selection() const { return selection_; }
    void insert(PublishField field);

  private:
    QLineEdit* template_;
    InsertFieldMenu* insert_;
    CopyableText* finished_;
    SymbolLabel* unknown_;
    std::optional<TextRange> selection_;
    bool showing_ = false;
};

// The unknown-fields line of a template: hidden when every name is a field.
void showUnknownFields(SymbolLabel& label, std::string_view templateText);
SymbolLabel* unknownFieldsLabel(QWidget* parent);

} // namespace vexa::app
