/*
 * Shows what a post's video is made from and where its rendering stands. refresh derives the whole
 * display from the post and from PostsModel, which holds render progress and errors by post id;
 * the widgets keep no render state of their own. Format and In–Out changes go to the post through
 * binding()->edit, while rendering and cancelling are requested from the model. A platform without
 * presets counts as text only, which hides the format picker and the render rows.
 */
#include "app/Publish/VideoSection.h"

#include "Core/TimeFormat.h"
#include "app/Core/PostsModel.h"
#include "app/Core/RideItem.h"
#include "app/Files/Desktop.h"
#include "app/Files/ElidedLabel.h"
#include "app/Files/MediaCopier.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/PostTexts.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"
#include "app/Style/SymbolLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {

namespace {

// Drops the default margins so that nested rows line up with the section's other content. The
// layout is installed on the given widget, which owns it.
QHBoxLayout* bareRow(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The ride of a clip post whose In–Out moved by more than 0.05 s since.
RideItem* movedRide(const PostsModel& model, const PublishPost::Source& source) {
    // Null means "nothing to take over": the post is not a clip, its ride can't be found, or
    // neither end has moved enough.
    if (source.kind != PublishPost::Source::Kind::clip) return nullptr;
    RideItem* ride = model.rideOf(source);
    if (!ride) return nullptr;
    // Moving one end is enough. With a stored start of 12.00, a ride at 12.04 counts as unmoved
    // and one at 12.10 as moved.
    const bool moved =
        std::abs(ride->clipStart() - source.start) > 0.05 || std::abs(ride->clipEnd() - source.end) > 0.05;
    return moved ? ride : nullptr;
}

QString clockText(double seconds) {
    return QString::fromStdString(TimeFormat::clock(seconds, false));
}

} // namespace

// The pointer is moved into the base class, so the body and the handlers use binding() and not
// post. The row widgets are declared before their contents in the header, because they are passed
// as parents here.
VideoSection::VideoSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), tr("Video"), parent), shows_(new QLabel(this)),
      useInOut_(new QPushButton(tr("Use Current In–Out"), this)),
      textOnly_(InspectStyle::note(
          tr("Text only. A short clip can be added to the activity in the Strava app."), this)),
      formatRow_(new QWidget(this)), format_(new QComboBox(formatRow_)),
      lengthWarning_(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                     InspectStyle::warningColor(), this)),
      renderingRow_(new QWidget(this)), progress_(new QProgressBar(renderingRow_)),
      percent_(new QLabel(renderingRow_)), cancel_(new QPushButton(tr("Cancel"), renderingRow_)),
      renderedRow_(new QWidget(this)), file_(new ElidedLabel(renderedRow_, Qt::ElideRight)),
      showFile_(new QPushButton(tr("Show in File Manager"), renderedRow_)),
      renderAgain_(new QPushButton(tr("Render Again"), renderedRow_)), notRenderedRow_(new QWidget(this)),
      notRendered_(new QLabel(tr("Not rendered yet"), notRenderedRow_)),
      render_(new QPushButton(tr("Render Video"), notRenderedRow_)),
      error_(new SymbolLabel(QStringLiteral("xmark.octagon.fill"), InspectStyle::errorColor(), this)),
      outOfDate_(new SymbolLabel(QStringLiteral("exclamationmark.arrow.circlepath"),
                                 InspectStyle::warningColor(), this)) {
    auto* showsContent = new QWidget(this);
    auto* showsLayout = bareRow(showsContent);
    showsLayout->setSpacing(6);
    shows_->setTextFormat(Qt::PlainText);
    showsLayout->addWidget(shows_, 1);
    showsLayout->addWidget(useInOut_);
    rows()->addWidget(labelledRow(tr("Shows"), showsContent, this));
    connect(useInOut_, &QPushButton::clicked, this, &VideoSection::useCurrentInOut);

    rows()->addWidget(textOnly_);

    auto* formatLayout = bareRow(formatRow_);
    formatLayout->addWidget(new QLabel(tr("Format"), formatRow_));
    formatLayout->addWidget(format_, 1);
    format_->setObjectName(QStringLiteral("formatPicker"));
    rows()->addWidget(formatRow_);
    // activated reports a choice by the user and not setCurrentIndex, so refresh can set the
    // picker without editing the post. The preset's id travels as the item's data.
    connect(format_, &QComboBox::activated, this, [this](int index) {
        const std::string id = format_->itemData(index).toString().toStdString();
        binding()->edit([&](PublishPost& post) { post.presetID = id; });
    });
    rows()->addWidget(lengthWarning_);

    auto* renderingLayout = bareRow(renderingRow_);
    // A scale of 1000 lets the bar move in tenths of a percent.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    percent_->setForegroundRole(QPalette::PlaceholderText);
    // Room for the widest value is reserved from the start, so the bar doesn't shrink as the
    // number grows from "9%" to "100%".
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    renderingLayout->addWidget(progress_, 1);
    renderingLayout->addWidget(percent_);
    renderingLayout->addWidget(cancel_);
    rows()->addWidget(renderingRow_);
    connect(cancel_, &QPushButton::clicked, this, [this] { model().cancelRender(binding()->id()); });

    // The file, its size and its date on a line of their own, the buttons below:
    // side by side they left the date no room in a narrow column.
    auto* rendered = new QVBoxLayout(renderedRow_);
    rendered->setContentsMargins(0, 0, 0, 0);
    rendered->setSpacing(6);
    auto* fileLine = new QHBoxLayout;
    auto* film = new QLabel(renderedRow_);
    film->setPixmap(symbolIcon(QStringLiteral("film")).pixmap(16, 16));
    file_->setTextFormat(Qt::PlainText);
    fileLine->addWidget(film);
    fileLine->addWidget(file_, 1);
    rendered->addLayout(fileLine);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(showFile_);
    buttons->addWidget(renderAgain_);
    rendered->addLayout(buttons);
    rows()->addWidget(renderedRow_);
    connect(showFile_, &QPushButton::clicked, this,
            [this] { Desktop::current().showInFileManager(videoPath(model(), binding()->get())); });

    auto* notRenderedLayout = bareRow(notRenderedRow_);
    notRendered_->setForegroundRole(QPalette::PlaceholderText);
    render_->setDefault(true);
    notRenderedLayout->addWidget(notRendered_, 1);
    notRenderedLayout->addWidget(render_);
    rows()->addWidget(notRenderedRow_);
    // A first render and a repeated one are the same request to the model.
    for (QPushButton* button : {render_, renderAgain_})
        connect(button, &QPushButton::clicked, this, [this] { model().renderVideo(binding()->id()); });

    rows()->addWidget(error_);
    rows()->addWidget(outOfDate_);
}

// Looks the ride up again instead of relying on the last refresh, as its In–Out may have changed
// since the button appeared. If it no longer differs, the post is left alone. The source keeps its
// path and takes both new ends.
void VideoSection::useCurrentInOut() {
    RideItem* ride = movedRide(model(), binding()->get().source);
    if (!ride) return;
    const double start = ride->clipStart();
    const double end = ride->clipEnd();
    binding()->edit(
        [&](PublishPost& post) { post.source = PublishPost::Source::clip(post.source.path, start, end); });
}

void VideoSection::refresh(const PublishPost& post, const ResolvedPost&) {
    PostsModel& m = model();
    shows_->setText(m.sourceText(post.source));
    RideItem* moved = movedRide(m, post.source);
    useInOut_->setVisible(moved != nullptr);
    if (moved)
        useInOut_->setToolTip(tr("The ride's In–Out in Edit is now ") + clockText(moved->clipStart()) +
                              QStringLiteral("–") + clockText(moved->clipEnd()));

    const std::vector<ExportPreset> platformPresets = presets(post.platform);
    // Having at least one preset is what makes this a video platform; most of the rows below
    // depend on it.
    const bool video = !platformPresets.empty();
    textOnly_->setVisible(!video);
    formatRow_->setVisible(video);
    if (format_->count() != static_cast<int>(platformPresets.size())) {
        format_->clear();
        for (const ExportPreset& preset : platformPresets)
            format_->addItem(presetEntry(preset), QString::fromStdString(preset.id));
    }
    // Index -1 leaves the picker without a selection. It is used when the post has no preset, and
    // findData also returns it for an id that isn't in the list.
    format_->setCurrentIndex(post.presetID ? format_->findData(QString::fromStdString(*post.presetID)) : -1);
    // The qualified name is needed: inside this class, plain lengthWarning finds the accessor,
    // which hides the free function.
    const QString warning =
        video ? vexa::app::lengthWarning(post.presetID, m.videoLength(post.source)) : QString();
    lengthWarning_->setText(warning);
    lengthWarning_->setVisible(!warning.isEmpty());

    // Having an entry in the progress map is what marks a post as rendering.
    const auto progress = m.renderProgress().find(post.id);
    const bool rendering = video && progress != m.renderProgress().end();
    renderingRow_->setVisible(rendering);
    if (rendering) {
        // Clamped first so the value stays within the bar's range: 0.254 becomes 254, and 1.2
        // becomes 1000.
        progress_->setValue(static_cast<int>(std::clamp(progress->second, 0.0, 1.0) * 1000));
        percent_->setText(percentText(progress->second));
    }
    // For a video platform exactly one of the three rows is visible: rendering, rendered or not
    // rendered. For a text-only platform none is.
    const bool settled = video && !rendering;
    renderedRow_->setVisible(settled && post.videoFile);
    notRenderedRow_->setVisible(settled && !post.videoFile);
    // The file's path and size are looked up just when their row is shown.
    if (settled && post.videoFile) {
        const QString path = videoPath(m, post);
        file_->setFullText(videoFileText(path, MediaCopier::size(path), post.renderedAt));
    }
    const auto error = m.renderErrors().find(post.id);
    // An error from an earlier attempt stays hidden while a new render runs.
    const bool showError = settled && error != m.renderErrors().end();
    error_->setText(showError ? error->second : QString());
    error_->setVisible(showError);
    // isOutOfDate is asked only once no render is running, so the note disappears during "Render
    // Again".
    const bool outdated = settled && m.isOutOfDate(post);
    if (outdated)
        outOfDate_->setText(QStringLiteral("Out of date: the ") +
                            (post.source.kind == PublishPost::Source::Kind::timeline
                                 ? QStringLiteral("timeline")
                                 : QStringLiteral("video")) +
                            QStringLiteral(" or its settings changed since this was rendered."));
    // The text is left as it was when the note is hidden, and set again before it is next shown.
    outOfDate_->setVisible(outdated);
}

} // namespace vexa::app
