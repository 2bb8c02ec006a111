/*
 * Stacks the preview and the three sections in one scrolling column and fills them from the bound
 * post. The model signals connected in the constructor lead to refresh(), which takes the post and
 * its resolved form once and hands the same pair to the preview and the sections, so that they
 * agree with one another.
 */
#include "app/Publish/PostPanel.h"

#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/PostPreview.h"
#include "app/Publish/PostedSection.h"
#include "app/Publish/SettingsSection.h"
#include "app/Publish/UploadSection.h"
#include "app/Style/BarFirst.h"
#include "app/Style/InspectStyle.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vexa::app {

PostPanel::PostPanel(std::shared_ptr<PostBinding> post, QWidget* parent)
    : QWidget(parent), post_(std::move(post)), preview_(new PostPreview),
      settings_(new SettingsSection(post_)), upload_(new UploadSection(post_)),
      posted_(new PostedSection(post_)) {
    setObjectName(QStringLiteral("postPanel"));
    QVBoxLayout* column = InspectStyle::scrollingColumn(this);
    // Must come after scrollingColumn(), which puts the scroll area under this panel; findChild()
    // would find none before.
    decideBarFirst(*findChild<QScrollArea*>());
    column->setSpacing(16);
    column->addWidget(InspectStyle::heading(tr("Preview"), this));
    column->addWidget(preview_);
    for (PostSection* section : std::initializer_list<PostSection*>{settings_, upload_, posted_})
        column->addWidget(section);
    column->addStretch(1);
    PostsModel& model = post_->model();
    for (auto signal :
         {&PostsModel::postsChanged, &PostsModel::postFactsChanged, &PostsModel::postFoldersChanged,
          &PostsModel::sourcesChanged, &PostsModel::resolvedChanged})
        connect(&model, signal, this, &PostPanel::refresh);
    // Fills the widgets at once, as no signal need come after construction.
    refresh();
}

// Fields that commit as they go away change the post once more: no redraw then.
PostPanel::~PostPanel() {
    // Runs before the base destructor deletes the child widgets, whose late commits would
    // otherwise reach refresh() on a half-destroyed panel.
    disconnect(&post_->model(), nullptr, this, nullptr);
}

void PostPanel::refresh() {
    const std::shared_ptr<const PublishPost> post = post_->shared();
    PostsModel& model = post_->model();
    const std::shared_ptr<const ResolvedPost> resolved = model.resolvedToShow(*post);
    preview_->show(*post, *resolved, videoPath(model, *post));
    for (PostSection* section : std::initializer_list<PostSection*>{settings_, upload_, posted_})
        section->refresh(*post, *resolved);
}

} // namespace vexa::app
