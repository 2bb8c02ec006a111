/*
 * Draws one timeline clip as a card and turns clicks, drags, drops and menu choices into calls on
 * the model or the given actions. setInputs() is the way in: it either moves just the progress bar
 * or takes the new clip, watches its source, sizes the card and loads a picture. The picture is
 * prepared by a task and comes back through takeThumbnail(), which keeps it only if no newer load
 * was begun. Badges are worked out from the model at each paint and tooltip, not stored.
 */
#include "app/Timeline/ClipCard.h"

#include "app/Core/AppModel.h"
#include "app/Core/QtImage.h"
#include "app/Core/Task.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"
#include "app/Timeline/TimelineBuildKey.h"
#include "app/Timeline/TimelineText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vexa::app {

namespace {

constexpr int cardHeight = 96;
constexpr int thumbHeight = 62;
constexpr int progressHeight = 3;
constexpr int thumbPixels = 320;
constexpr int badgeSide = 12;

QPainterPath cardShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, 8, 8);
    return path;
}

} // namespace

// Scales the picture to cover the area in device pixels, so painting need not scale it. An area of
// 100 by 62 at ratio 2 asks for 200 by 124; a 320 by 180 image becomes 220 by 124, shown as 110 by
// 62 with the sides cut. A null image, an empty area or a ratio not above 0 (NaN too) gives the
// image back as it is.
QImage ClipCard::cardPicture(QImage image, Fill fill) {
    if (image.isNull() || fill.area.isEmpty() || !(fill.pixelRatio > 0)) return image;
    const QSize pixels = (QSizeF(fill.area) * fill.pixelRatio).toSize();
    QImage picture = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(fill.pixelRatio);
    return picture;
}

// Reckoned from the inputs with the rounding setInputs() uses for the card's width, so inputs_
// must be current before this is called.
QRect ClipCard::pictureArea() const {
    return {0, 0, static_cast<int>(std::lround(timeline::cardWidth(inputs_.plays))), thumbHeight};
}

ClipCard::ClipCard(AppModel& model, CardActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(cardHeight);
}

QMenu* ClipCard::menu() {
    // Made on first use: a strip of an hour's clips would otherwise build a menu per card as it opens.
    if (menu_) return menu_;
    menu_ = new QMenu(this);
    // Read when an action runs, not when the menu is built, as the card may show another clip by
    // then. It returns a copy of the id, which stays good even if the action leads to new inputs.
    auto clipID = [this] { return inputs_.clip.id; };
    menu_->addAction(tr("Move Left"), this, [this, clipID] { model_.moveClip(clipID(), int64_t{-1}); });
    menu_->addAction(tr("Move Right"), this, [this, clipID] { model_.moveClip(clipID(), int64_t{1}); });
    menu_->addAction(tr("Duplicate"), this, [this, clipID] { model_.duplicateClip(clipID()); });
    menu_->addAction(tr("Open in Edit"), this, [this, clipID] {
        if (actions_.openInEdit) actions_.openInEdit(clipID());
    });
    menu_->addSeparator();
    QAction* remove = menu_->addAction(tr("Delete"), this, [this, clipID] { model_.deleteClip(clipID()); });
    remove->setIcon(symbolIcon(QStringLiteral("trash"), InspectStyle::errorColor()));
    return menu_;
}

void ClipCard::setInputs(Inputs inputs) {
    if (hasInputs_ && inputs.index == inputs_.index && inputs.clip == inputs_.clip &&
        timeline::sameNumber(inputs.plays, inputs_.plays) && inputs.selected == inputs_.selected) {
        // While it plays only the bar along the picture's foot moves: that strip is
        // painted again, and only when the bar's end moves a pixel.
        const bool moved = progressEnd(inputs.progress) != progressEnd(inputs_.progress);
        // Kept even when no pixel moves, so the next full paint has the latest progress. On a card
        // 200 px wide, 0.501 and 0.502 both end at 100, and 0.503 moves the bar to 101.
        inputs_.progress = inputs.progress;
        if (moved) update(0, thumbHeight - progressHeight, width(), progressHeight);
        return;
    }
    // Both are compared before inputs_ is replaced below. The first call counts as a change of
    // size and source, whatever the default inputs_ holds.
    const bool resized = !(inputs.plays == inputs_.plays) || !hasInputs_;
    const bool otherSource = inputs.clip.sourceID != inputs_.clip.sourceID || !hasInputs_;
    inputs_ = std::move(inputs);
    hasInputs_ = true;
    if (otherSource) watchSource();
    if (resized) setFixedWidth(static_cast<int>(std::lround(timeline::cardWidth(inputs_.plays))));
    loadThumbnail();
    update();
}

// No progress stays apart from a progress of 0, so setInputs() sees the bar appear and go. Values
// outside 0 to 1 are clamped to the card's edges.
std::optional<int> ClipCard::progressEnd(std::optional<double> progress) const {
    if (!progress) return std::nullopt;
    return static_cast<int>(std::lround(width() * std::clamp(*progress, 0.0, 1.0)));
}

// While held, loadThumbnail() leaves thumbKey_ alone, so letting go loads the picture for the
// inputs as they are then, or nothing if the key is still the same.
void ClipCard::setPictureHeld(bool held) {
    pictureHeld_ = held;
    if (!held && hasInputs_) loadThumbnail();
}

void ClipCard::watchSource() {
    disconnect(sourceWatch_);
    // The adjusted badge reads the source's own adjustments when painted.
    const auto repaint = [this] { update(); };
    if (PhotoItem* photo = model_.photo(inputs_.clip.sourceID))
        sourceWatch_ = connect(photo, &PhotoItem::adjustChanged, this, repaint);
    else if (RideItem* ride = model_.item(inputs_.clip.sourceID))
        sourceWatch_ = connect(ride, &RideItem::adjustChanged, this, repaint);
}

QSize ClipCard::sizeHint() const {
    return {static_cast<int>(std::lround(timeline::cardWidth(inputs_.plays))), cardHeight};
}

QList<QAction*> ClipCard::menuActions() {
    return menu()->actions();
}

// Asks for a picture only when the source or the whole second of the clip's start changes: a start
// moved from 12.2 to 12.9 keeps key 12 and its picture. The key is stored before the task runs, so
// repeated calls start no second load, and a failed one is not tried again until the key changes.
void ClipCard::loadThumbnail() {
    const TimelineClip& clip = inputs_.clip;
    const double startSecond = std::isfinite(clip.start) ? std::trunc(clip.start) : 0;
    const ThumbKey key{clip.sourceID, static_cast<int64_t>(std::clamp(startSecond, -1e15, 1e15))};
    if (pictureHeld_ || thumbKey_ == key) return;
    thumbKey_ = key;
    // A new number puts an earlier load out of date, even if its task is still running.
    const uint64_t load = ++load_;
    // Size and pixel ratio are read here, so the task works from copies and needs nothing of the
    // widget.
    const Fill fill{pictureArea().size(), devicePixelRatioF()};
    if (const PhotoItem* photo = model_.photo(clip.sourceID)) {
        ++loads_;
        runTask(
            this,
            [picture = photo->photo(), fill]() -> std::optional<QImage> {
                try {
                    const auto image = picture ? picture->image(thumbPixels) : nullptr;
                    if (image) return cardPicture(toQImage(*image), fill);
                } catch (...) {
                    // An unreadable photo shows the placeholder.
                }
                return std::nullopt;
            },
            [this, load](TaskOutcome<std::optional<QImage>> outcome) {
                takeThumbnail(load, outcome.value.value_or(std::nullopt));
            });
    } else if (const RideItem* ride = model_.item(clip.sourceID)) {
        ++loads_;
        // The frame is taken 1 s into the clip, or at the middle of one shorter than 2 s: 10 to 30
        // gives 11, 10 to 11 gives 10.5. A length that is negative or not finite counts as 0, so
        // the start itself is used.
        const double length =
            std::isfinite(clip.end - clip.start) ? std::max(clip.end - clip.start, 0.0) : 0.0;
        runTask(
            this,
            [ride = ride->ride(), at = clip.start + std::min(length * 0.5, 1.0),
             fill]() -> std::optional<QImage> {
                auto image = AppModel::thumbnail(*ride, at);
                if (image) return cardPicture(std::move(*image), fill);
                return std::nullopt;
            },
            [this, load](TaskOutcome<std::optional<QImage>> outcome) {
                takeThumbnail(load, outcome.value.value_or(std::nullopt));
            });
    }
}

void ClipCard::takeThumbnail(uint64_t load, std::optional<QImage> image) {
    if (load != load_) return; // a newer key asked for another picture
    thumb_ = image ? std::move(*image) : QImage();
    update();
}

ClipCard::Badges ClipCard::badges() const {
    Badges badges;
    const TimelineClip& clip = inputs_.clip;
    const ImageAdjustments* own = nullptr;
    if (const PhotoItem* photo = model_.photo(clip.sourceID)) {
        badges.photo = true;
        own = &photo->adjust();
    } else if (const RideItem* ride = model_.item(clip.sourceID)) {
        own = &ride->adjust();
    }
    if (own && !own->isIdentity())
        badges.adjusted = tr("Picture adjusted: ") + QString::fromStdString(own->summary());
    if (timeline::playsOffTheTrim(inputs_.plays, clip.start, clip.end))
        badges.beat = timeline::beatTooltip(inputs_.plays, clip.start, clip.end);
    return badges;
}

// Slots count leftwards from the length text, 16 px apart. On a card 160 px wide with a length 30
// px wide, right is 120, slot 0 starts at 104 and slot 1 at 88; slot -1 gives 120, the edge
// paintEvent() uses when there is no badge.
QRect ClipCard::badgeRect(int slot) const {
    const int lengthWidth = fontMetrics().horizontalAdvance(timeline::clockText(inputs_.plays, false));
    const int right = width() - 6 - lengthWidth - 4;
    const int x = right - (slot + 1) * (badgeSide + 4);
    return {x, thumbHeight + 3 + (cardHeight - thumbHeight - 3 - badgeSide) / 2, badgeSide, badgeSide};
}

QString ClipCard::helpAt(QPoint point) const {
    const Badges b = badges();
    int slot = 0;
    // slot moves on only if there is a beat badge, matching paintEvent(): the adjusted badge is in
    // slot 1 beside a beat, else in slot 0. Growing each 12 px square by 2 px makes neighbours
    // meet without overlapping.
    if (b.beat && badgeRect(slot++).adjusted(-2, -2, 2, 2).contains(point)) return *b.beat;
    if (b.adjusted && badgeRect(slot).adjusted(-2, -2, 2, 2).contains(point)) return *b.adjusted;
    return {};
}

bool ClipCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void ClipCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const QPainterPath shape = cardShape(bounds);
    const QColor secondary = InspectStyle::secondaryColor(this);
    const QColor accent = InspectStyle::accentColor(this);
    QColor fill = secondary;
    fill.setAlphaF(0.12);
    painter.fillPath(shape, fill);
    painter.save();
    painter.setClipPath(shape);

    // The picture, filling its area with the overflow cut.
    const QRect thumbArea = pictureArea();
    if (!thumb_.isNull()) {
        // Made to cover the area as it was when loaded; a card resized since scales it.
        const QSizeF own = thumb_.deviceIndependentSize();
        // A picture 110 by 62 on a card grown to 140 wide no longer covers it and is drawn at
        // about 140 by 79.
        const bool covers = own.width() >= thumbArea.width() && own.height() >= thumbArea.height();
        const QSizeF shown =
            covers ? own : own.scaled(QSizeF(thumbArea.size()), Qt::KeepAspectRatioByExpanding);
        // At whole pixels, so a picture of the area's size is copied as it is.
        const QRectF target(QPoint(thumbArea.center().x() - qRound(shown.width() / 2) + 1,
                                   thumbArea.center().y() - qRound(shown.height() / 2) + 1),
                            shown);
        painter.save();
        painter.setClipRect(thumbArea);
        painter.drawImage(target, thumb_);
        painter.restore();
    } else {
        QColor placeholder = secondary;
        placeholder.setAlphaF(0.18);
        painter.fillRect(thumbArea, placeholder);
    }

    // The clip's number on a dark capsule in the corner.
    QFont numberFont = InspectStyle::captionFont(this);
    numberFont.setBold(true);
    painter.setFont(numberFont);
    const QString number = QString::number(inputs_.index + 1);
    const QFontMetrics numberMetrics(numberFont);
    const QRectF capsule(4, 4, numberMetrics.horizontalAdvance(number) + 12, numberMetrics.height() + 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 166));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter, number);

    if (const auto end = progressEnd(inputs_.progress))
        painter.fillRect(QRect(0, thumbHeight - progressHeight, *end, progressHeight), accent);

    // The title row: photo symbol, name, badges, length.
    const Badges b = badges();
    const int rowTop = thumbHeight + 3;
    const QRect row(6, rowTop, width() - 12, cardHeight - rowTop);
    int x = row.left();
    if (b.photo) {
        symbolIcon(QStringLiteral("photo"), secondary)
            .paint(&painter, QRect(x, row.center().y() - badgeSide / 2, badgeSide, badgeSide));
        x += badgeSide + 4;
    }
    int slot = 0;
    if (b.beat) symbolIcon(QStringLiteral("music.note"), accent).paint(&painter, badgeRect(slot++));
    if (b.adjusted)
        symbolIcon(QStringLiteral("slider.horizontal.3"), secondary).paint(&painter, badgeRect(slot++));
    const QFont caption = InspectStyle::captionFont(this);
    QFont nameFont = caption;
    nameFont.setWeight(QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    // The name stops 4 px short of the leftmost badge, which is in the last slot used.
    const int nameRight = badgeRect(slot - 1 < 0 ? -1 : slot - 1).left() - 4;
    const QString name = model_.sourceName(inputs_.clip).value_or(tr("Missing"));
    const QRect nameRect(x, row.top(), std::max(0, nameRight - x), row.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, nameRect.width()));
    QFont lengthFont = caption;
    painter.setFont(lengthFont);
    painter.setPen(secondary);
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, timeline::clockText(inputs_.plays, false));
    painter.restore();

    if (inputs_.selected) {
        // Drawn last and without the clip. The 2 px pen reaches 1 px to each side of its path, so
        // the path is drawn in by 1 to stay whole inside the card, with radius 8 - 1 = 7.
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 7, 7);
    }
}

void ClipCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void ClipCard::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
    // The distance is across plus down, so 6 and 5 make 11; shorter moves can still end as a
    // click.
    if ((event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag starts, so one press gives one drag and its release selects nothing.
    pressAt_.reset();
    if (actions_.drag) actions_.drag(inputs_.clip.id, grab());
}

// Selects on release, and only for a left press that began here, did not become a drag and ends
// inside the card.
void ClipCard::mouseReleaseEvent(QMouseEvent* event) {
    if (pressAt_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        actions_.select)
        actions_.select(inputs_.clip.id);
    pressAt_.reset();
}

void ClipCard::contextMenuEvent(QContextMenuEvent* event) {
    menu()->popup(event->globalPos());
}

void ClipCard::dragEnterEvent(QDragEnterEvent* event) {
    // Lets in any text; whether it can land here is settled by actions_.drop.
    if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void ClipCard::dropEvent(QDropEvent* event) {
    // A false answer, or no drop action, leaves the drop ignored.
    if (actions_.drop && actions_.drop(event->mimeData()->text(), inputs_.clip.id)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

} // namespace vexa::app
