/*
 * Shows the model's posts with widgets just for the rows that reach the view. All rows share one
 * measured height, so a position is an index times a fixed step. After the posts change, sync
 * drops rows that no longer match, updates the size, moves the rows kept and fills the gaps, in
 * that order, since placing a row needs its post to be still listed.
 */
#include "app/Window/PostColumn.h"

#include "app/Core/PostsModel.h"
#include "app/Publish/PostRow.h"

#include <algorithm>
#include <memory>

namespace vexa::app {

namespace {

constexpr int postSpacing = 1;

} // namespace

PostColumn::PostColumn(QScrollArea& scroll, const PostsModel& posts, MakeRow makeRow, QWidget* parent)
    : ColumnInView(scroll, parent), posts_(posts), makeRow_(std::move(makeRow)) {
    setObjectName(QStringLiteral("postColumn"));
}

int PostColumn::count() const {
    return int(posts_.list().size());
}

int PostColumn::indexOf(const UUID& id) const {
    const PublishPost* post = posts_.find(id);
    // The subtraction holds because `find` has to point into the list's own storage; -1 stands for
    // a post not listed.
    return post ? int(post - posts_.list().data()) : -1;
}

void PostColumn::sync() {
    rows_.letGoUnless(
        [this](const UUID& id) {
            const PublishPost* post = posts_.find(id);
            return post && rows_.find(id)->shows(*post, posts_.isOutOfDate(*post));
        },
        [](const UUID&, PostRow* row) { letGoLater(row); });
    if (count() != shownCount_) {
        shownCount_ = count();
        // Measured before the layout is told, because sizeHint is const and reads the stored
        // height as it is.
        if (shownCount_ > 0) rowHeight();
        updateGeometry();
    }
    placeRows();
    fill();
}

// Zero means not yet measured; after the first call the height stays fixed for the column's life.
int PostColumn::rowHeight() {
    if (rowHeight_ == 0) {
        // Every row is as tall: one line for the platform, one for the name,
        // measured with words as an empty line is lower.
        const std::unique_ptr<PostRow> probe(makeRow_(
            PublishPost(" ", PublishPlatform::youtube, PublishPost::Source::timeline()), false, this));
        rowHeight_ = std::max(probe->sizeHint().height(), probe->minimumSizeHint().height());
    }
    return rowHeight_;
}

void PostColumn::place(QWidget* row, int index) const {
    // With rows 40 high, row 2 starts at 2 × 41 = 82.
    row->setGeometry(0, index * (rowHeight_ + postSpacing), width(), rowHeight_);
}

void PostColumn::fill() {
    // The flag stops a nested call, which could come from making or showing a row, from changing
    // the rows halfway.
    if (filling_ || count() == 0 || hiddenInWindow()) return;
    filling_ = true;
    const int pitch = rowHeight() + postSpacing;
    const IndexRange range = rowsReaching(
        size_t(count()), [pitch](size_t i) { return int(i) * pitch; },
        [this, pitch](size_t i) { return int(i) * pitch + rowHeight_; });
    // An index of -1 turns into the largest size_t, which lies past every real row.
    rows_.letGoUnless([this, &range](const UUID& id) { return range.contains(size_t(indexOf(id))); },
                      [](const UUID&, PostRow* row) { letGoLater(row); });
    const auto& posts = posts_.list();
    rows_.makeMissing(
        range, [&posts](size_t index) { return posts[index].id; },
        [this, &posts](size_t index) {
            return makeRow_(posts[index], posts_.isOutOfDate(posts[index]), this);
        },
        [this](size_t index, PostRow* row) {
            place(row, int(index));
            row->show();
        });
    filling_ = false;
}

QSize PostColumn::sizeHint() const {
    // Three rows 40 high need 3 × 41 - 1 = 122, as no spacing follows the last.
    return {0, shownCount_ == 0 ? 0 : shownCount_ * (rowHeight_ + postSpacing) - postSpacing};
}

void PostColumn::placeRows() {
    for (const auto& [id, row] : rows_.widgets())
        place(row, indexOf(id));
}

} // namespace vexa::app
