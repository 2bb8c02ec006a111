#include "app/Publish/PostList.h"

#include "app/Core/PostsModel.h"
#include "app/Files/Desktop.h"
#include "app/Publish/PostRow.h"
#include "app/Style/ReadableInk.h"
#include "app/Style/SelectedRowInk.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

namespace vexa::app {

namespace {

// A light veil over the list marks the selected post.
const QColor selectionFill(255, 255, 255, 28);

PostRow* newPostListRow(const PublishPost& post, bool outOfDate) {
    auto* row = new PostRow(post, outOfDate);
    row->setContentsMargins(8, 2, 8, 2);
    return row;
}

} // namespace

// Draws the rows under their widgets and gives their size. The selected row
// lies under the veil, drawn by the style as a selection in the highlight
// colour set here: a style sheet on the list would send every row widget in it
// through the style-sheet style, and a screenful of rows cost three times as
// much to make and show. Every row is as wide as the list (the row shortens its
// name to keep its badge in view) and as tall as the rest, so the items hold
// nothing and thousands of them go in at once.
class PostList::Rows : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setHeight(int height) { height_ = height; }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, height_}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem veiled(option);
        if (veiled.state & QStyle::State_Selected)
            for (const QPalette::ColorGroup group :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                veiled.palette.setBrush(group, QPalette::Highlight, selectionFill);
        QStyledItemDelegate::paint(painter, veiled, index);
    }

  private:
    int height_ = 0;
};

PostList::PostList(PostsModel& model, QWidget* parent)
    : QWidget(parent), model_(model), list_(new QListWidget(this)), note_(new QLabel(this)),
      rows_(new Rows(list_)) {
    setObjectName(QStringLiteral("postList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSpacing(1);
    list_->setUniformItemSizes(true);
    list_->viewport()->installEventFilter(this);
    list_->setItemDelegate(rows_);
    column->addWidget(list_);
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    note_->setForegroundRole(QPalette::PlaceholderText);
    note_->setMargin(16);

    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (const auto id = idOf(item)) model_.setSelectedPostID(id);
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const auto id = idOf(list_->itemAt(at));
        if (!id) return;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr("Show in File Manager"), this, [this, id = *id] { showInFileManager(id); });
        menu->addAction(tr("Delete Post…"), this, [this, id = *id] { confirmDelete(id); });
        menu->popup(list_->viewport()->mapToGlobal(at));
    });
    for (auto signal : {&PostsModel::postsChanged, &PostsModel::outOfDateChanged})
        connect(&model_, signal, this, &PostList::rebuild);
    connect(&model_, &PostsModel::selectedPostIDChanged, this, &PostList::showSelection);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PostList::fillView);
    rebuild();
}

void PostList::rebuild() {
    const std::vector<PublishPost>& posts = model_.list();
    const QSignalBlocker quiet(list_);
    // The same posts in the same order (a render ending, a rename) keep their
    // rows; the rows in view whose post shows otherwise are made anew.
    const bool sameOrder = std::equal(posts.begin(), posts.end(), ids_.begin(), ids_.end(),
                                      [](const PublishPost& post, const UUID& id) { return post.id == id; });
    if (!sameOrder) {
        list_->clear();
        rowsWithWidgets_.clear();
        ids_.clear();
        ids_.reserve(posts.size());
        for (const PublishPost& post : posts)
            ids_.push_back(post.id);
        rows_->setHeight(rowHeight());
        // Items of no text, put in together: the list takes them in one insertion.
        list_->addItems(QStringList(static_cast<qsizetype>(posts.size())));
    }
    fillView();
    note_->setText(model_.hasProject() ? tr("No posts yet.") : tr("Save the project to make posts."));
    note_->setVisible(posts.empty());
    placeNote();
    showSelection();
}

int PostList::rowHeight() const {
    // Every row is as tall: one line for the platform, one for the name, which
    // is measured with words as an empty line is lower.
    const std::unique_ptr<PostRow> sample(
        newPostListRow(PublishPost(" ", PublishPlatform::youtube, PublishPost::Source::timeline()), false));
    return sample->sizeHint().height();
}

void PostList::fillView() {
    const std::vector<PublishPost>& posts = model_.list();
    const int count = list_->count();
    if (count == 0 || count != static_cast<int>(posts.size())) return;
    // Rows are all as tall, so the rows in view follow from the first's place.
    const QRect first = list_->visualItemRect(list_->item(0));
    const int pitch =
        std::max(1, count > 1 ? list_->visualItemRect(list_->item(1)).top() - first.top() : first.height());
    const int from = std::clamp(-first.top() / pitch, 0, count - 1);
    const int to = std::clamp((list_->viewport()->height() - first.top()) / pitch, from, count - 1);
    for (auto it = rowsWithWidgets_.begin(); it != rowsWithWidgets_.end();) {
        if (*it >= from && *it <= to) {
            ++it;
            continue;
        }
        list_->removeItemWidget(list_->item(*it));
        it = rowsWithWidgets_.erase(it);
    }
    for (int i = from; i <= to; ++i) {
        const PublishPost& post = posts[static_cast<size_t>(i)];
        const bool outOfDate = model_.isOutOfDate(post);
        const auto* row = qobject_cast<PostRow*>(list_->itemWidget(list_->item(i)));
        if (row && row->shows(post, outOfDate)) continue;
        PostRow* made = newPostListRow(post, outOfDate);
        inkRow(*made, i == list_->currentRow());
        list_->setItemWidget(list_->item(i), made); // the row it replaces goes
        rowsWithWidgets_.insert(i);
    }
}

std::optional<UUID> PostList::idOf(const QListWidgetItem* item) const {
    const int row = item ? list_->row(item) : -1;
    if (row < 0 || row >= static_cast<int>(ids_.size())) return std::nullopt;
    return ids_[static_cast<size_t>(row)];
}

void PostList::inkRow(QWidget& row, bool selected) const {
    // The selected row's name and badge read on the selection's fill.
    SelectedRowInk::apply(row, selected ? std::optional(ReadableInk::over(
                                              selectionFill, list_->palette().color(QPalette::Base)))
                                        : std::nullopt);
}

void PostList::showSelection() {
    const QSignalBlocker quiet(list_);
    const std::optional<UUID> selected = model_.selectedPostID();
    const auto found = std::find_if(ids_.begin(), ids_.end(), [&](const UUID& id) { return id == selected; });
    const int current = found == ids_.end() ? -1 : static_cast<int>(found - ids_.begin());
    list_->setCurrentRow(current);
    if (current < 0) list_->clearSelection();
    for (int i : rowsWithWidgets_)
        if (QWidget* row = list_->itemWidget(list_->item(i))) inkRow(*row, i == current);
}

bool PostList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize) fillView();
    return QWidget::eventFilter(watched, event);
}

void PostList::showInFileManager(const UUID& id) {
    for (const PublishPost& post : model_.list())
        if (post.id == id) Desktop::current().showInFileManager(model_.folder(post));
}

void PostList::confirmDelete(const UUID& id) {
    pendingDelete_ = id;
    if (confirm_) confirm_->close();
    confirm_ = new QMessageBox(QMessageBox::Warning, tr("Delete Post"), tr("Delete this post?"),
                               QMessageBox::Cancel, this);
    confirm_->setInformativeText(tr("Its folder, with the rendered video, goes to the Trash."));
    confirm_->setObjectName(QStringLiteral("deletePost"));
    confirm_->setAttribute(Qt::WA_DeleteOnClose);
    confirm_->setTextFormat(Qt::PlainText);
    QPushButton* trash = confirm_->addButton(tr("Move to Trash"), QMessageBox::DestructiveRole);
    connect(confirm_, &QMessageBox::finished, this, [this, trash] {
        const std::optional<UUID> id = std::exchange(pendingDelete_, std::nullopt);
        if (id && confirm_->clickedButton() == trash) model_.deletePost(*id);
        confirm_ = nullptr;
    });
    confirm_->open();
}

void PostList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNote();
}

void PostList::placeNote() {
    note_->setGeometry(rect());
    note_->raise();
}

} // namespace vexa::app
