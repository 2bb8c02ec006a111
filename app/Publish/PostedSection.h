#pragma once

#include "app/Publish/PostSection.h"

class QDialog;
class QLineEdit;
class QPushButton;

namespace vexa::app {

class CopyButton;
class SymbolLabel;

// "Posted": "Mark as Posted…" asks for the post's link and records the date;
// a posted post shows when, its link (only one that reads as a web address)
// and "Not Posted Yet".
class PostedSection : public PostSection {
    Q_OBJECT

  public:
    explicit PostedSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    QPushButton* markButton() const { return mark_; }
    SymbolLabel* postedLabel() const { return posted_; }
    QWidget* linkRow() const { return linkRow_; }
    QPushButton* link() const { return link_; }
    CopyButton* copyLinkButton() const { return copyLink_; }
    QPushButton* notPostedButton() const { return notPosted_; }
    // The "Mark as Posted" dialog while it is up.
    QDialog* markDialog() const { return dialog_; }
    QLineEdit* linkField() const { return linkField_; }

    void askToMark();
    // Records now and the link, trimmed (none when nothing is left).
    void markPosted(const QString& link);

  private:
    QPushButton* mark_;
    SymbolLabel* posted_;
    QWidget* linkRow_;
    QPushButton* link_;
    CopyButton* copyLink_;
    QPushButton* notPosted_;
    QDialog* dialog_ = nullptr;
    QLineEdit* linkField_ = nullptr;
};

} // namespace vexa::app
