/*
 * Offers the last steps of publishing by hand: copying the whole post, opening the platform's
 * upload page, and finding or sharing the video. The click handlers read the post from the binding
 * when they run, so they act on its current state and not on what refresh last saw. refresh itself
 * only decides whether the two video buttons are shown.
 */
#include "app/Publish/UploadSection.h"

#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Files/Desktop.h"
#include "app/Files/FileRows.h"
#include "app/Publish/CopyButton.h"
#include "app/Publish/PostBinding.h"
#include "app/Style/SymbolIcon.h"

#include <QMenu>
#include <QPushButton>

namespace vexa::app {

namespace {

QPushButton* wideButton(const QString& text, const QString& symbol, QWidget* parent) {
    return new QPushButton(symbolIcon(symbol), text, parent);
}

} // namespace

UploadSection::UploadSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(post, tr("Upload"), parent),
      copyAll_(wideButton(tr("Copy All"), QStringLiteral("doc.on.doc"), this)),
      open_(wideButton(QString::fromStdString(std::string(info(post->get().platform).uploadTitle)),
                       QStringLiteral("safari"), this)),
      showVideo_(wideButton(tr("Show Video in File Manager"), QStringLiteral("folder"), this)),
      share_(wideButton(tr("Share Video…"), QStringLiteral("square.and.arrow.up"), this)) {
    copyAll_->setObjectName(QStringLiteral("copyAll"));
    showVideo_->setToolTip(tr("Drag it from the file manager into the upload page"));
    for (QPushButton* button : {copyAll_, open_, showVideo_, share_})
        rows()->addWidget(button);
    connect(copyAll_, &QPushButton::clicked, this, &UploadSection::copyAll);
    connect(open_, &QPushButton::clicked, this, [this] {
        // uploadURL is a string_view, so its size is passed along instead of relying on a
        // terminating null.
        const std::string_view page = info(binding()->get().platform).uploadURL;
        Desktop::current().openURL(QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
    });
    connect(showVideo_, &QPushButton::clicked, this,
            [this] { Desktop::current().showInFileManager(videoPath(model(), binding()->get())); });
    auto* shareMenu = new QMenu(share_);
    // Rebuilt at each opening, because the post's video may have changed since the last one;
    // without clear() the actions would pile up. "Open" captures the path by value, as the local
    // is gone by the time it is chosen.
    connect(shareMenu, &QMenu::aboutToShow, this, [this, shareMenu] {
        shareMenu->clear();
        const QString file = videoPath(model(), binding()->get());
        addShareActions(*shareMenu, file);
        shareMenu->addAction(tr("Open"), shareMenu, [file] { Desktop::current().open(file); });
    });
    share_->setMenu(shareMenu);
}

// The shared pointers keep the post and its resolved form alive throughout, and title, text and
// values all come from that one resolved object.
void UploadSection::copyAll() {
    const std::shared_ptr<const PublishPost> post = binding()->shared();
    const std::shared_ptr<const ResolvedPost> resolved = model().resolved(*post);
    copyPlainText(QString::fromStdString(post->plainText(resolved->title, resolved->text, resolved->values)));
    model().showToast(tr("Copied everything"));
}

void UploadSection::refresh(const PublishPost& post, const ResolvedPost&) {
    // Without a video file there is nothing to show or share; copying and opening the page don't
    // depend on it.
    showVideo_->setVisible(post.videoFile.has_value());
    share_->setVisible(post.videoFile.has_value());
}

} // namespace vexa::app
