#pragma once

#include <QWidget>
#include <memory>
#include <vector>

namespace vexa::app {

class PostBinding;
class PostPreview;
class PostSection;
class PostedSection;
class SettingsSection;
class UploadSection;

// The inspector beside the post editor: the post previewed as its platform
// shows it, the settings to pick on the platform, copying and opening the
// upload page, and when and where the post went up. Made anew for every post.
class PostPanel : public QWidget {
    Q_OBJECT

  public:
    explicit PostPanel(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);
    ~PostPanel() override;

    PostPreview* preview() const { return preview_; }
    SettingsSection* settings() const { return settings_; }
    UploadSection* upload() const { return upload_; }
    PostedSection* posted() const { return posted_; }

    void refresh();

  private:
    std::shared_ptr<PostBinding> post_;
    PostPreview* preview_;
    SettingsSection* settings_;
    UploadSection* upload_;
    PostedSection* posted_;
};

} // namespace vexa::app
