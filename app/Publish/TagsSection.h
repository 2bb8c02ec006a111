#pragma once

#include "app/Publish/PostSection.h"

namespace vexa::app {

class CommitField;
class CopyButton;

// YouTube's tags field: the tags separated by commas, their length against
// the 500 characters the field takes, and a copy button.
class TagsSection : public PostSection {
    Q_OBJECT

  public:
    explicit TagsSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    CommitField* field() const { return field_; }
    QLabel* length() const { return length_; }
    bool lengthIsOver() const { return over_; }
    CopyButton* copyButton() const { return copy_; }

  private:
    CommitField* field_;
    QLabel* length_;
    CopyButton* copy_;
    bool over_ = false;
};

} // namespace vexa::app
