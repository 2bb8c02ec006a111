#include "app/Window/PostColumn.h"

#include "app/Core/PostsModel.h"
#include "app/Publish/PostRow.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <memory>

namespace vexa::app {

namespace {

constexpr int postSpacing = 1;
// Before the window is first laid out its view is still tiny; rows for at least
// this much are made at once, so a list shown straight away has its rows.
constexpr int leastPostsView = 480;

} // namespace

PostColumn::PostColumn(QScrollArea& scroll, const PostsModel& posts, MakeRow makeRow, QWidget* parent)
    : QWidget(parent), scroll_(scroll), posts_(posts), makeRow_(std::move(makeRow)) {
    setObjectName(QStringLiteral("postColumn"));
    connect(scroll_.verticalScrollBar(), &QScrollBar::valueChanged, this, &PostColumn::fill);
    scroll_.viewport()->installEventFilter(this);
}

int PostColumn::count() const {
    return int(posts_.list().size());
}

int PostColumn::indexOf(const UUID& id) const {
    const PublishPost* post = posts_.find(id);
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
        if (shownCount_ > 0) rowHeight();
        updateGeometry();
    }
    for (const auto& [id, row] : rows_.widgets())
        place(row, indexOf(id));
    fill();
}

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
    row->setGeometry(0, index * (rowHeight_ + postSpacing), width(), rowHeight_);
}

void PostColumn::fill() {
    if (filling_ || count() == 0) return;
    filling_ = true;
    const int pitch = rowHeight() + postSpacing;
    const QWidget* viewport = scroll_.viewport();
    const int viewHeight = std::max(viewport->height(), leastPostsView);
    // Half a view more on each side, so a scroll by wheel or key finds its rows made.
    const int top = mapFrom(viewport, QPoint(0, 0)).y() - viewHeight / 2;
    const IndexRange range = itemsReaching(
        size_t(count()), top, top + viewHeight * 2, [pitch](size_t i) { return int(i) * pitch; },
        [this, pitch](size_t i) { return int(i) * pitch + rowHeight_; });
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
    return {0, shownCount_ == 0 ? 0 : shownCount_ * (rowHeight_ + postSpacing) - postSpacing};
}

QSize PostColumn::minimumSizeHint() const {
    return sizeHint();
}

bool PostColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_.viewport() && event->type() == QEvent::Resize) fill();
    return QWidget::eventFilter(watched, event);
}

void PostColumn::moveEvent(QMoveEvent*) {
    fill();
}

void PostColumn::resizeEvent(QResizeEvent*) {
    for (const auto& [id, row] : rows_.widgets())
        place(row, indexOf(id));
    fill();
}

} // namespace vexa::app
