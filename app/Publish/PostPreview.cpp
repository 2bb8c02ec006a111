/*
 * Draws a post's preview: a box with the video's still on top, and labels under it that are filled
 * and hidden by platform. PostPreview::show() starts a load when the video's location differs from
 * the last one, then passes the still it has, perhaps none, to the thumbnail. A still read later
 * goes in through setStill(), followed by stillShown(). The thumbnail compares what it is given
 * with what it holds, and asks for layout or painting only on a difference.
 */
#include "app/Publish/PostPreview.h"

#include "Publish/PublishPost.h"
#include "app/Core/PostStills.h"
#include "app/Files/ElidedLabel.h"
#include "app/Publish/PlatformText.h"
#include "app/Publish/PostTexts.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/LineLimitedLabel.h"
#include "app/Style/LongWordWrap.h"
#include "app/Style/SymbolIcon.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace vexa::app {

namespace {

constexpr int maxBoxHeight = 220;
constexpr int youtubeTitleLines = 2;
constexpr int stravaTextLines = 6;

// The folded text in the secondary colour and a bold "more" in the text colour.
QString foldedHTML(const FoldedText& text, const QColor& secondary, const QColor& normal) {
    // The order matters: breaks go in while the text is still plain, so they cannot split an
    // escaped character, and newlines become line-break tags only after escaping, which would
    // otherwise turn those tags into visible text.
    const QString shown =
        withBreaksInLongWords(text.shown).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QString html = QStringLiteral("<span style=\"color: %1\">%2</span>").arg(secondary.name(), shown);
    if (text.cut) html += QStringLiteral("<span style=\"color: %1\">… <b>more</b></span>").arg(normal.name());
    return html;
}

} // namespace

PostThumbnail::PostThumbnail(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Changes the picture alone: the box's shape comes from the post's preset, so a repaint is enough.
void PostThumbnail::setStill(std::optional<QImage> still) {
    still_ = std::move(still);
    update();
}

void PostThumbnail::show(const PublishPost& post, const std::optional<QImage>& still) {
    const std::optional<ExportPreset> preset = post.preset();
    // A preset of 1080 by 1920 gives 0.5625; a height of zero falls back to 16:9 and so never
    // divides.
    const double aspect =
        preset && preset->height > 0 ? double(preset->width) / double(preset->height) : 16.0 / 9.0;
    // At most one of the two is filled. paintEvent() tries the still first, then the symbol, then
    // the text.
    QString symbol = preset ? QString() : platformSymbol(post.platform);
    QString text = preset ? tr("Render the video to see it here") : QString();
    // The panel is shown again at every change of the post and its sources: a
    // box that keeps its shape lays nothing out again, and one that keeps its
    // picture is not drawn again.
    const bool reshaped = aspect != aspect_;
    // Worked out before the members are overwritten and the strings moved from. Images that share
    // their data compare equal at once, so getting the same still again is cheap.
    const bool redrawn = reshaped || still != still_ || symbol != symbol_ || text != text_;
    aspect_ = aspect;
    still_ = still;
    symbol_ = std::move(symbol);
    text_ = std::move(text);
    if (reshaped) updateGeometry();
    if (redrawn) update();
}

// At a width of 300, 16:9 gives 168 (168.75 cut down), while 0.5625 would give 533 and is held to
// 220.
int PostThumbnail::heightForWidth(int width) const {
    return std::min(maxBoxHeight, static_cast<int>(width / aspect_));
}

QSize PostThumbnail::sizeHint() const {
    return {300, heightForWidth(300)};
}

void PostThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The box keeps its shape inside the space it is given, centred.
    QSizeF box(width(), width() / aspect_);
    // When the height limit makes the full-width box too tall, the height decides instead: at 300
    // by 220 with aspect 0.5625 the box becomes 123.75 by 220, starting 88.125 from the left.
    if (box.height() > height()) box = QSizeF(height() * aspect_, height());
    const QRectF frame(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, 8, 8);
    // Set before the still is drawn, so that its corners are rounded too and its overflow stays
    // inside the box.
    painter.setClipPath(rounded);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.08f);
    painter.fillPath(rounded, fill);
    if (still_) {
        // Fills the box; what overflows is cut off.
        const QSizeF scaled = QSizeF(still_->size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        // A 1920 by 1080 still in a 123.75 by 220 frame grows to about 391 by 220; centring it
        // cuts the same amount from both sides.
        const QRectF target(frame.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, *still_);
    } else if (!symbol_.isEmpty()) {
        const int side = std::min(48, static_cast<int>(frame.height() * 0.5));
        const QPixmap icon =
            symbolIcon(symbol_, palette().color(QPalette::PlaceholderText)).pixmap(side, side);
        painter.drawPixmap(frame.center() - QPointF(side / 2.0, side / 2.0), icon);
    } else {
        painter.setPen(InspectStyle::secondaryColor(this));
        painter.setFont(InspectStyle::captionFont(this));
        painter.drawText(frame, Qt::AlignCenter | Qt::TextWordWrap, text_);
    }
}

PostPreview::PostPreview(QWidget* parent)
    : QWidget(parent), thumbnail_(new PostThumbnail(this)), hashtags_(new ElidedLabel(this, Qt::ElideRight)),
      title_(new LineLimitedLabel(this)), text_(new QLabel(this)), wholeText_(new LineLimitedLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(thumbnail_);
    // Hashtags are the post's own text and must not be read as markup.
    hashtags_->setTextFormat(Qt::PlainText);
    hashtags_->setFont(InspectStyle::captionFont(this));
    InspectStyle::setTextColor(hashtags_, InspectStyle::accentColor(this));
    column->addWidget(hashtags_);
    // The panel's width decides where lines end, never a long unbroken word in the
    // post; a hashtag line wider than the panel ends in an ellipsis.
    for (QLabel* label : std::initializer_list<QLabel*>{hashtags_, title_, text_, wholeText_})
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    QFont headline = title_->font();
    headline.setWeight(QFont::DemiBold);
    title_->setFont(headline);
    column->addWidget(title_);
    // Rich text only for the bold "more"; the post's own text is escaped.
    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(text_);
    // Strava shows the text whole, not folded, up to its lines.
    wholeText_->setMaximumLines(stravaTextLines);
    InspectStyle::setTextColor(wholeText_, InspectStyle::secondaryColor(this));
    column->addWidget(wholeText_);
}

void PostPreview::show(const PublishPost& post, const ResolvedPost& resolved, const QString& video) {
    // Comes before the thumbnail is shown, because it clears the previous video's still. video_
    // starts without a value, so the first call goes in even for an empty location.
    if (video_ != video) loadStill(video);
    thumbnail_->show(post, still_);
    const PublishPlatformInfo& about = info(post.platform);
    const bool youtube =
        post.platform == PublishPlatform::youtube || post.platform == PublishPlatform::youtubeShorts;
    const bool strava = post.platform == PublishPlatform::strava;
    QStringList firstTags;
    for (size_t i = 0; i < post.hashtags.size() && i < 3; ++i)
        firstTags << QString::fromStdString(post.hashtags[i]);
    hashtags_->setFullText(firstTags.join(QLatin1Char(' ')));
    hashtags_->setVisible(youtube && !firstTags.isEmpty());
    const QString title = QString::fromStdString(resolved.title);
    title_->setFullText(!title.isEmpty() ? title : strava ? tr("No name") : tr("No title"));
    title_->setMaximumLines(youtube ? youtubeTitleLines : 0);
    title_->setVisible(youtube || strava);
    const int fold = about.foldLength.value_or(0);
    text_->setVisible(!strava);
    wholeText_->setVisible(strava);
    if (strava) {
        wholeText_->setFullText(QString::fromStdString(resolved.text));
        // The folded label is hidden for Strava, so its text and tool tip need no update.
        return;
    }
    text_->setText(foldedHTML(folded(resolved.text, about.foldLength), InspectStyle::secondaryColor(this),
                              palette().color(QPalette::WindowText)));
    text_->setToolTip(tr("About the first %1 characters show before “more”: put the best part first")
                          .arg(QLocale().toString(fold)));
}

void PostPreview::loadStill(const QString& video) {
    // Kept before the outcome is known, so that further calls of show() with the same location do
    // not start the load again.
    video_ = video;
    loading_.stop();
    still_.reset();
    if (video.isEmpty()) return;
    // A still already known is shown within this call, without a task.
    if (std::optional<QImage> known = PostStills::known(video)) {
        still_ = std::move(known);
        thumbnail_->setStill(still_);
        emit stillShown();
        return;
    }
    // The reading part holds its own copy of the location and touches no member, since it runs off
    // the main thread; only the second function changes the widget.
    loading_ = runTask(
        this, TaskOptions{}, [video] { return PostStills::read(video); },
        [this](TaskOutcome<std::optional<QImage>> outcome) {
            // Without a value the placeholder stays and stillShown() is not emitted. video_ is
            // kept, so another try comes only after the location has changed.
            if (!outcome.value) return;
            still_ = std::move(*outcome.value);
            thumbnail_->setStill(still_);
            emit stillShown();
        });
}

} // namespace vexa::app
