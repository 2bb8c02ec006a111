#pragma once

#include "app/Publish/PostSection.h"

class QPushButton;

namespace vexa::app {

// "Upload": copy the whole post, open the platform's page, and for a rendered
// post show the video in the file manager or share it.
class UploadSection : public PostSection {
    Q_OBJECT

  public:
    explicit UploadSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    QPushButton* copyAllButton() const { return copyAll_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* showVideoButton() const { return showVideo_; }
    QPushButton* shareButton() const { return share_; }
    void copyAll();

  private:
    QPushButton* copyAll_;
    QPushButton* open_;
    QPushButton* showVideo_;
    QPushButton* share_;
};

} // namespace vexa::app
