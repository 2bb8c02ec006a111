#include "app/Publish/ChaptersSection.h"

#include "Publish/VideoChapter.h"
#include "Render/MontageTiming.h"
#include "app/Core/AppModel.h"
#include "app/Publish/PostBinding.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vexa::app {

ChaptersSection::ChaptersSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), tr("Chapters"), parent), grid_(new QGridLayout) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setColumnMinimumWidth(0, 56);
    grid_->setColumnStretch(1, 1);
    rows()->addLayout(grid_);
}

void ChaptersSection::setTitle(int row, const QString& text) {
    binding()->edit([&](PublishPost& post) {
        const std::string key = std::to_string(row + 1);
        if (text.isEmpty())
            post.chapterTitles.erase(key);
        else
            post.chapterTitles[key] = text.toStdString();
    });
}

void ChaptersSection::refresh(const PublishPost& post, const ResolvedPost& resolved) {
    setFooter(resolved.chapters
                  ? tr("From the timeline's clips; a clip shorter than 10 seconds joins the one "
                       "before. {chapters} puts them in the description.")
                  : tr("YouTube shows chapters only with at least 3 parts of 10 seconds or more, so "
                       "{chapters} is left out for now."));
    AppModel& m = model();
    const size_t clips = m.timeline().size();
    const MontageTiming timing(m.timelineDurations(), m.resolvedTransitions());
    while (titles_.size() < clips) {
        const int row = static_cast<int>(titles_.size());
        auto* start = new QLabel(this);
        start->setForegroundRole(QPalette::PlaceholderText);
        auto* title = new QLineEdit(this);
        title->setAccessibleName(tr("Chapter %1").arg(row + 1));
        connect(title, &QLineEdit::textEdited, this,
                [this, row](const QString& text) { setTitle(row, text); });
        grid_->addWidget(start, row, 0);
        grid_->addWidget(title, row, 1);
        starts_.push_back(start);
        titles_.push_back(title);
    }
    while (titles_.size() > clips) {
        delete titles_.back();
        delete starts_.back();
        titles_.pop_back();
        starts_.pop_back();
    }
    for (size_t i = 0; i < clips; ++i) {
        const double at = i == 0 ? 0 : i < timing.starts.size() ? timing.starts[i] : -1;
        starts_[i]->setText(at < 0 ? QString() : QString::fromStdString(YouTubeChapters::timestamp(at)));
        const auto typed = post.chapterTitles.find(std::to_string(i + 1));
        const QString text =
            typed == post.chapterTitles.end() ? QString() : QString::fromStdString(typed->second);
        if (titles_[i]->text() != text) titles_[i]->setText(text);
        titles_[i]->setPlaceholderText(m.defaultChapterTitle(static_cast<int64_t>(i), post.units));
    }
}

} // namespace vexa::app
