#include "app/Publish/PublishView.h"

#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/FactsRequests.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/PostList.h"
#include "app/Publish/PostPanel.h"
#include "app/Publish/PublishEmptyState.h"
#include "app/Style/SymbolIcon.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

QToolButton* toolbarButton(QWidget* parent, const QString& text, const QString& symbol, const QString& help) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(help);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("QFrame { background: palette(dark); border: none; }"));
    return line;
}

} // namespace

PublishView::PublishView(PostsModel& model, QWidget* parent)
    : QWidget(parent), model_(model), facts_(std::make_shared<FactsRequests>(model)) {
    setObjectName(QStringLiteral("publishView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    column->addLayout(row, 1);

    list_ = new PostList(model_, this);
    list_->setFixedWidth(250);
    row->addWidget(list_);
    row->addWidget(divider(this));
    auto* middle = new QWidget(this);
    middle_ = new QStackedLayout(middle);
    empty_ = new PublishEmptyState(model_, middle);
    middle_->addWidget(empty_);
    row->addWidget(middle, 1);

    inspector_ = new QWidget(this);
    inspector_->setObjectName(QStringLiteral("publishInspector"));
    inspector_->setFixedWidth(330);
    side_ = new QStackedLayout(inspector_);
    selectNote_ = new QLabel(tr("Select a post"), inspector_);
    selectNote_->setAlignment(Qt::AlignCenter);
    selectNote_->setForegroundRole(QPalette::PlaceholderText);
    side_->addWidget(selectNote_);
    QFrame* inspectorEdge = divider(this);
    row->addWidget(inspectorEdge);
    row->addWidget(inspector_, 0);
    connect(preview_, &QToolButton::toggled, this, [this, inspectorEdge](bool on) {
        inspector_->setVisible(on);
        inspectorEdge->setVisible(on);
    });

    presenting_ = new QTimer(this);
    presenting_->setSingleShot(true);
    presenting_->setInterval(0);
    connect(presenting_, &QTimer::timeout, this, &PublishView::present);
    connect(&model_, &PostsModel::selectedPostIDChanged, this, &PublishView::follow);
    connect(&model_, &PostsModel::postsChanged, this, &PublishView::follow);
    follow();
}

QWidget* PublishView::makeToolbar() {
    auto* toolbar = new QWidget(this);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    auto* title = new QLabel(tr("Publish"), toolbar);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    row->addWidget(title);
    row->addStretch(1);
    newPost_ = toolbarButton(toolbar, tr("New Post"), QStringLiteral("plus"),
                             tr("Make posts for YouTube, Instagram, Facebook or Strava"));
    newPost_->setObjectName(QStringLiteral("newPost"));
    connect(newPost_, &QToolButton::clicked, this, [this] { requestNewPost(model_); });
    preview_ = toolbarButton(toolbar, tr("Preview"), QStringLiteral("sidebar.right"),
                             tr("Preview and the settings to pick on the platform"));
    preview_->setObjectName(QStringLiteral("togglePreview"));
    preview_->setCheckable(true);
    preview_->setChecked(true);
    row->addWidget(newPost_);
    row->addWidget(preview_);
    return toolbar;
}

void PublishView::follow() {
    const std::optional<UUID> selected = model_.selectedPostID();
    std::shared_ptr<PostBinding> binding = selected ? PostBinding::make(model_, *selected) : nullptr;
    const std::optional<UUID> shown = binding ? selected : std::nullopt;
    if (shown == shownID_ && (editor_ != nullptr) == binding.operator bool()) return;
    shownID_ = shown;
    // An edit still in a field belongs to the post it was typed for: handed over now.
    QWidget* focused = QApplication::focusWidget();
    if (focused &&
        (middle_->currentWidget()->isAncestorOf(focused) || side_->currentWidget()->isAncestorOf(focused)))
        focused->clearFocus();
    // Those made for a post selected before and not shown yet go unseen.
    if (editor_ && middle_->currentWidget() != editor_) {
        editor_->deleteLater();
        panel_->deleteLater();
    }
    editor_ = nullptr;
    panel_ = nullptr;
    if (binding) {
        // Out of their stacks, hidden and not laid out, until presented.
        editor_ = new PostEditor(binding, facts_, middle_->parentWidget());
        panel_ = new PostPanel(binding, side_->parentWidget());
    }
    // Shown on the next turn, also in place of the empty state: making a long
    // post's editor and laying it out are then two turns, not one. A timer
    // rather than a posted call (which a zero single shot becomes): the loop
    // takes input and its other timers in between.
    if (binding && isVisible())
        presenting_->start();
    else
        present();
}

void PublishView::present() {
    // `kept` stands for no post and stays; the rest go once replaced.
    auto putInPlace = [](QStackedLayout* stack, QWidget* next, QWidget* kept) {
        QWidget* before = stack->currentWidget();
        if (before == next) return;
        if (stack->indexOf(next) < 0) stack->addWidget(next);
        stack->setCurrentWidget(next);
        if (before != kept) before->deleteLater();
    };
    putInPlace(middle_, editor_ ? static_cast<QWidget*>(editor_) : empty_, empty_);
    putInPlace(side_, panel_ ? static_cast<QWidget*>(panel_) : selectNote_, selectNote_);
}

void PublishView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The inspector takes a share of the room, so the editor keeps enough for its rows.
    inspector_->setFixedWidth(std::clamp(width() * 3 / 10, 280, 440));
    // The layout placed the columns before this resize reached the view, by
    // the inspector's width before: placed again now, not on the next turn, the
    // editor and the panel of a view still hidden take their sizes once, the
    // ones they keep, rather than laying their forms out twice as they show.
    layout()->activate();
}

void PublishView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Read once a run, before the first look: a file that fails is not tried again.
    if (!model_.publishLibraryLoaded()) model_.loadPublishLibrary();
}

} // namespace vexa::app
