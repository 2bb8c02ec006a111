#include "app/Publish/PostEditor.h"

#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/ChaptersSection.h"
#include "app/Publish/FactsRequests.h"
#include "app/Publish/FactsSection.h"
#include "app/Publish/HashtagsSection.h"
#include "app/Publish/LinksSection.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/PostHeader.h"
#include "app/Publish/TagsSection.h"
#include "app/Publish/TextSection.h"
#include "app/Publish/TitleSection.h"
#include "app/Publish/VideoSection.h"
#include "app/Style/BarFirst.h"
#include "app/Style/InspectStyle.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace vexa::app {

PostEditor::PostEditor(std::shared_ptr<PostBinding> post, std::shared_ptr<FactsRequests> facts,
                       QWidget* parent)
    : QWidget(parent), post_(std::move(post)),
      facts_(facts ? std::move(facts) : std::make_shared<FactsRequests>(post_->model())) {
    setObjectName(QStringLiteral("postEditor"));
    QVBoxLayout* column = InspectStyle::scrollingColumn(this);
    column->setContentsMargins(14, 12, 14, 18);
    column->setSpacing(16);
    // On a wide window the form keeps a readable width, centred, rather than
    // stretching its fields across the screen.
    column->parentWidget()->setMaximumWidth(maxFormWidth);
    if (auto* scroll = findChild<QScrollArea*>()) {
        scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        decideBarFirst(*scroll);
    }
    const PublishPost& shown = post_->get();
    const PublishPlatform platform = shown.platform;
    const PublishPlatformInfo& about = info(platform);
    auto place = [&](PostSection* section) {
        column->addWidget(section);
        add(section);
    };
    place(new PostHeader(post_));
    place(new VideoSection(post_));
    place(new FactsSection(post_));
    if (about.hasTitle) place(new TitleSection(post_));
    place(new TextSection(post_));
    if (platform == PublishPlatform::youtube && shown.source.kind == PublishPost::Source::Kind::timeline)
        place(new ChaptersSection(post_));
    place(new HashtagsSection(post_));
    if (about.hasTags) place(new TagsSection(post_));
    place(new LinksSection(post_));
    place(new NotesSection(post_));
    column->addStretch(1);

    PostsModel& model = post_->model();
    // The library shows only in the sections' menus, filled as they open: a change of it redraws nothing.
    for (auto signal :
         {&PostsModel::postsChanged, &PostsModel::postFactsChanged, &PostsModel::postFactsLoadingChanged,
          &PostsModel::renderProgressChanged, &PostsModel::renderErrorsChanged,
          &PostsModel::postFoldersChanged, &PostsModel::sourcesChanged, &PostsModel::outOfDateChanged,
          &PostsModel::resolvedChanged})
        connect(&model, signal, this, &PostEditor::refresh);
    refresh();
}

void PostEditor::add(PostSection* section) {
    sections_.push_back(section);
}

// Fields that commit as they go away change the post once more: no redraw then.
PostEditor::~PostEditor() {
    disconnect(&post_->model(), nullptr, this, nullptr);
}

void PostEditor::refresh() {
    // A change made while the sections redraw (a refresh starting) redraws once more after.
    if (refreshing_) {
        again_ = true;
        return;
    }
    refreshing_ = true;
    do {
        // Asking for facts announces that they are loading: drawn here, not in a second pass.
        keepFactsFresh(post_->get());
        again_ = false;
        // Shared, not copied: a change a section makes while redrawing leaves it standing.
        const std::shared_ptr<const PublishPost> post = post_->shared();
        const std::shared_ptr<const ResolvedPost> resolved = post_->model().resolvedToShow(*post);
        for (PostSection* section : sections_)
            section->refresh(*post, *resolved);
    } while (again_);
    refreshing_ = false;
}

void PostEditor::keepFactsFresh(const PublishPost& post) {
    if (facts_->refreshIfStale(post)) ++factRefreshes_;
}

} // namespace vexa::app
