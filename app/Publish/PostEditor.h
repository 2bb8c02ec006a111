#pragma once

#include "Publish/PublishPost.h"

#include <QWidget>
#include <memory>
#include <vector>

namespace vexa::app {

class FactsRequests;
class PostBinding;
class PostSection;

// The middle of the Publish workspace: a scrolling form of sections that edit
// one post through its binding. Made anew for every selected post. While it is
// shown it keeps the post's facts fresh: a refresh whenever the post's source
// or scope changes, or the data of its rides. The facts' requests may be
// shared between editors, so facts asked for by an earlier one stand.
class PostEditor : public QWidget {
    Q_OBJECT

  public:
    // The form's widest, margins included.
    static constexpr int maxFormWidth = 820;

    // Without shared requests the editor asks for the facts once at least.
    explicit PostEditor(std::shared_ptr<PostBinding> post, std::shared_ptr<FactsRequests> facts = nullptr,
                        QWidget* parent = nullptr);
    ~PostEditor() override;

    const std::shared_ptr<PostBinding>& binding() const { return post_; }
    // The sections, in order, by type.
    template <class Section> Section* section() const {
        for (PostSection* each : sections_)
            if (auto* found = dynamic_cast<Section*>(each)) return found;
        return nullptr;
    }
    // How many fact refreshes the editor has asked for.
    int factRefreshes() const { return factRefreshes_; }

    // Shows the post as the model holds it now.
    void refresh();

  private:
    void add(PostSection* section);
    void keepFactsFresh(const PublishPost& post);

    std::shared_ptr<PostBinding> post_;
    std::shared_ptr<FactsRequests> facts_;
    std::vector<PostSection*> sections_;
    int factRefreshes_ = 0;
    bool refreshing_ = false;
    bool again_ = false;
};

} // namespace vexa::app
