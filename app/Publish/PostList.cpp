#include "app/Publish/PostList.h"

#include "app/Core/PostsModel.h"
#include "app/Files/Desktop.h"
#include "app/Publish/PostRow.h"
#include "app/Style/ReadableInk.h"
#include "app/Style/SelectedRowInk.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace vexa::app {

namespace {

constexpr int idRole = Qt::UserRole + 1;
// A light veil over the list marks the selected post.
const QColor selectionFill(255, 255, 255, 28);

std::optional<UUID> idOf(const QListWidgetItem* item) {
    if (!item) return std::nullopt;
    return UUID::parse(item->data(idRole).toString().toStdString());
}

} // namespace

PostList::PostList(PostsModel& model, QWidget* parent)
    : QWidget(parent), model_(model), list_(new QListWidget(this)), note_(new QLabel(this)) {
    setObjectName(QStringLiteral("postList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSpacing(1);
    list_->setStyleSheet(QStringLiteral("QListWidget::item:selected { background: rgba(%1, %2, %3, %4); }")
                             .arg(selectionFill.red())
                             .arg(selectionFill.green())
                             .arg(selectionFill.blue())
                             .arg(selectionFill.alpha()));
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
    rebuild();
}

// What a row shows: a post's text edits leave the list alone.
QStringList PostList::rowTexts() const {
    QStringList rows;
    for (const PublishPost& post : model_.list())
        rows << QString::fromStdString(post.id.text()) + QString::number(int(post.platform)) +
                    QString::number(int(post.status())) + QString::number(int(model_.isOutOfDate(post))) +
                    QString::fromStdString(post.name);
    rows << (model_.hasProject() ? QStringLiteral("saved") : QString());
    return rows;
}

void PostList::rebuild() {
    QStringList rows = rowTexts();
    if (rows == shownRows_) return;
    const QStringList shown = std::exchange(shownRows_, std::move(rows));
    const std::vector<PublishPost>& posts = model_.list();
    const QSignalBlocker quiet(list_);
    // The same posts in the same order (a render ending, a rename): only the
    // rows that changed are made anew, and the rest keep their widgets.
    const bool sameOrder = shown.size() == shownRows_.size() && shown.back() == shownRows_.back() &&
                           list_->count() == static_cast<int>(posts.size()) &&
                           std::equal(posts.begin(), posts.end(), ids_.begin(), ids_.end(),
                                      [](const PublishPost& post, const UUID& id) { return post.id == id; });
    if (!sameOrder) {
        list_->clear();
        ids_.clear();
        // Every row first, then their widgets: a widget set while rows are
        // still being added is placed again with each row after it.
        for (const PublishPost& post : posts) {
            auto* item = new QListWidgetItem(list_);
            item->setData(idRole, QString::fromStdString(post.id.text()));
            ids_.push_back(post.id);
        }
    }
    for (size_t i = 0; i < posts.size(); ++i)
        if (!sameOrder || shown[static_cast<qsizetype>(i)] != shownRows_[static_cast<qsizetype>(i)])
            showRow(list_->item(static_cast<int>(i)), posts[i]);
    note_->setText(model_.hasProject() ? tr("No posts yet.") : tr("Save the project to make posts."));
    note_->setVisible(posts.empty());
    placeNote();
    showSelection();
}

void PostList::showRow(QListWidgetItem* item, const PublishPost& post) {
    auto* row = new PostRow(post, model_.isOutOfDate(post));
    row->setContentsMargins(8, 2, 8, 2);
    // As wide as the list: the row shortens its name to keep its badge in view.
    item->setSizeHint(QSize(0, row->sizeHint().height()));
    list_->setItemWidget(item, row); // the row it replaces goes
}

void PostList::showSelection() {
    const QSignalBlocker quiet(list_);
    int current = -1;
    for (int i = 0; i < list_->count() && current < 0; ++i)
        if (idOf(list_->item(i)) == model_.selectedPostID()) current = i;
    list_->setCurrentRow(current);
    if (current < 0) list_->clearSelection();
    // The selected row's name and badge read on the selection's fill.
    for (int i = 0; i < list_->count(); ++i)
        if (QWidget* row = list_->itemWidget(list_->item(i)))
            SelectedRowInk::apply(*row, i == current
                                            ? std::optional(ReadableInk::over(
                                                  selectionFill, list_->palette().color(QPalette::Base)))
                                            : std::nullopt);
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
