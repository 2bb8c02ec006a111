#pragma once

#include "Publish/PublishPost.h"
#include "app/Publish/PostSection.h"

#include <QRgb>
#include <optional>

class QLineEdit;

namespace vexa::app {

class StatusBadge;
class WholeTextEdit;

// The editor's top row: the platform's symbol, the post's name (edited in
// place), "YouTube · made <date>" and the status badge.
class PostHeader : public PostSection {
    Q_OBJECT

  public:
    explicit PostHeader(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    QLineEdit* nameField() const { return name_; }
    QLabel* caption() const { return caption_; }
    StatusBadge* badge() const { return badge_; }

  private:
    QLabel* icon_;
    QLineEdit* name_;
    QLabel* caption_;
    StatusBadge* badge_;
    // What the icon shows: the platform's symbol in a colour at a pixel ratio.
    struct Icon {
        PublishPlatform platform;
        QRgb color;
        qreal ratio;
        bool operator==(const Icon&) const = default;
    };
    std::optional<Icon> shownIcon_;
};

// "Notes": free text kept with the post, two to six lines high.
class NotesSection : public PostSection {
    Q_OBJECT

  public:
    explicit NotesSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    WholeTextEdit* field() const { return field_; }

  private:
    void fitHeight();

    WholeTextEdit* field_;
};

} // namespace vexa::app
