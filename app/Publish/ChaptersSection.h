#pragma once

#include "app/Publish/PostSection.h"

#include <vector>

class QGridLayout;
class QLineEdit;

namespace vexa::app {

// The chapters of a YouTube post of the timeline: one row per clip, its start
// in the montage and its title (the default title as the placeholder). A
// title belongs to the clip's place in the timeline; clearing it removes it.
class ChaptersSection : public PostSection {
    Q_OBJECT

  public:
    explicit ChaptersSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    int rowCount() const { return static_cast<int>(titles_.size()); }
    QLabel* start(int row) const { return starts_.at(static_cast<size_t>(row)); }
    QLineEdit* title(int row) const { return titles_.at(static_cast<size_t>(row)); }
    void setTitle(int row, const QString& text);

  private:
    QGridLayout* grid_;
    std::vector<QLabel*> starts_;
    std::vector<QLineEdit*> titles_;
};

} // namespace vexa::app
