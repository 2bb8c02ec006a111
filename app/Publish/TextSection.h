#pragma once

#include "app/Publish/PostSection.h"
#include "app/Publish/PostTexts.h"

#include <optional>

class QPushButton;
class QToolButton;

namespace vexa::app {

class CopyableText;
class InsertFieldMenu;
class SymbolLabel;
class WholeTextEdit;

// The post's text: the finished text that follows the template (or the text
// edited by hand, with "Rebuild from Template"), and the "Template" group
// with "Insert Field", "Reset to Default" and the names that are no field.
class TextSection : public PostSection {
    Q_OBJECT

  public:
    explicit TextSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    CopyableText* finished() const { return finished_; }
    QPushButton* editTextButton() const { return editText_; }
    WholeTextEdit* handText() const { return handText_; }
    QPushButton* rebuildButton() const { return rebuild_; }
    CopyableText* handCount() const { return handCount_; }
    QToolButton* templateToggle() const { return templateToggle_; }
    WholeTextEdit* templateEditor() const { return template_; }
    InsertFieldMenu* insertMenu() const { return insert_; }
    QPushButton* resetButton() const { return reset_; }
    SymbolLabel* unknownWarning() const { return unknown_; }
    const std::optional<TextRange>& selection() const { return selection_; }
    void insert(PublishField field);

  private:
    CopyableText* finished_;
    QWidget* followRow_;
    QPushButton* editText_;
    QWidget* handForm_;
    WholeTextEdit* handText_;
    QPushButton* rebuild_;
    CopyableText* handCount_;
    QToolButton* templateToggle_;
    QWidget* templateGroup_;
    WholeTextEdit* template_;
    InsertFieldMenu* insert_;
    QPushButton* reset_;
    SymbolLabel* unknown_;
    std::optional<TextRange> selection_;
    // The finished text on screen, what "Edit Text" takes.
    std::shared_ptr<const std::string> shownText_ = std::make_shared<const std::string>();
    bool showing_ = false;
};

} // namespace vexa::app
