#pragma once

#include "app/Publish/PostSection.h"

class QLineEdit;
class QTableView;

namespace vexa::app {

// The chapters of a YouTube post of the timeline: one row per clip, its start
// in the montage and its title (the default title as the placeholder). A
// title belongs to the clip's place in the timeline; clearing it removes it.
// The rows are cells of one table, worked out as they are drawn, so a timeline
// of thousands of clips costs no more than the rows in sight, also as a title
// changes; a title's field opens where it is edited.
class ChaptersSection : public PostSection {
    Q_OBJECT

  public:
    explicit ChaptersSection(std::shared_ptr<PostBinding> post, QWidget* parent = nullptr);
    ~ChaptersSection() override;

    void refresh(const PublishPost& post, const ResolvedPost& resolved) override;

    int rowCount() const;
    QString startText(int row) const;
    QString titleText(int row) const;
    QString placeholder(int row) const;
    // Opens the row's title field, as a click or a key in the row does.
    QLineEdit* editTitle(int row);
    void setTitle(int row, const QString& text);
    // How many cells were worked out, drawn or read.
    int cellsMade() const;

  private:
    class Rows;

    void fitHeight();

    Rows* rows_;
    QTableView* table_;
};

} // namespace vexa::app
