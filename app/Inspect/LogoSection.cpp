/*
 * Lets the user choose, place, size, fade and remove the project's logo. The model holds the logo:
 * the controls write to it through setLogo(), and overlayChanged brings refresh() to copy its
 * state back into the widgets. Pictures are decoded in background tasks, and previewRequest_
 * numbers those loads so that a late result cannot replace a newer preview. previewPath_ names the
 * file that preview_ belongs to, which keeps slider moves from decoding it again.
 */
#include "app/Inspect/LogoSection.h"

#include "Core/Bookmark.h"
#include "Widgets/LogoPainter.h"
#include "app/Core/AppModel.h"
#include "app/Core/QtImage.h"
#include "app/Core/Task.h"
#include "app/Inspect/OverlayText.h"
#include "app/Style/InspectStyle.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {
namespace {

// Sliders hold whole numbers, so fractions are stored in thousandths: 0.25 is tick 250.
constexpr int sliderTicks = 1000;
constexpr QSize thumbnailSize(64, 40);

// The logo's picture through the renderer's cache; null when it cannot be read.
QImage readLogo(const LogoOverlay& logo) {
    const auto picture = LogoPainter::load(logo.url());
    // A failed load and an empty picture both become a null QImage, the one sign of failure the
    // callers test.
    return picture && !picture->isEmpty() ? toQImage(*picture) : QImage();
}

// The checkerboard behind a transparent logo, with the picture fitted over it.
QPixmap thumbnail(const QImage& picture) {
    // A QPixmap belongs to the GUI thread, so this is called from refresh() and the task
    // callbacks, while the background work yields a QImage.
    QPixmap result(thumbnailSize);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(thumbnailSize)), 5, 5);
    painter.setClipPath(clip);
    painter.fillRect(result.rect(), Qt::white);
    // The <= adds the partly visible last squares: 64 / 6 is 10, and columns 0 to 10 cover 66
    // pixels.
    for (int row = 0; row <= thumbnailSize.height() / 6; ++row)
        for (int column = 0; column <= thumbnailSize.width() / 6; ++column)
            if ((row + column) % 2 == 0)
                painter.fillRect(QRect(6 * column, 6 * row, 6, 6), QColor(128, 128, 128, 89));
    if (!picture.isNull()) {
        const QRectF room = QRectF(QPointF(0, 0), QSizeF(thumbnailSize)).adjusted(3, 3, -3, -3);
        // The room is 58×34 after the 3 pixel inset. A 200×100 picture becomes 58×29 and is
        // centred, leaving 2.5 pixels above and below within it. Smaller pictures are scaled up.
        QSizeF fitted = QSizeF(picture.size()).scaled(room.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(room.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
    return result;
}

int ticks(double value) {
    // Rounds to the nearest tick, so 0.1234 becomes 123; a value that is not finite becomes 0.
    return static_cast<int>(std::lround((std::isfinite(value) ? value : 0) * sliderTicks));
}

} // namespace

LogoSection::LogoSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // One of two alternative halves: refresh() shows this one without a logo and chosen_ with one.
    empty_ = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    auto* chooseButton = new QPushButton(QStringLiteral("Choose Image…"));
    connect(chooseButton, &QPushButton::clicked, this, &LogoSection::openChooser);
    emptyLayout->addWidget(chooseButton, 0, Qt::AlignLeft);
    emptyLayout->addWidget(
        InspectStyle::note(QStringLiteral("A logo or watermark on every clip and photo. PNG or HEIC "
                                          "with transparency shows the video through it."),
                           this));
    layout->addWidget(empty_);

    chosen_ = new QWidget;
    auto* form = new QFormLayout(chosen_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(10);
    thumbnail_ = new QLabel;
    thumbnail_->setFixedSize(thumbnailSize);
    fileRow->addWidget(thumbnail_);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    fileName_ = new QLabel;
    // An explicit minimum replaces the one QLabel takes from its text, so a long file name cannot
    // force the panel wider.
    fileName_->setMinimumWidth(40);
    names->addWidget(fileName_);
    // Wraps the icon and its text so that one setVisible() call switches both.
    missing_ = new QWidget;
    auto* missingLayout = new QHBoxLayout(missing_);
    missingLayout->setContentsMargins(0, 0, 0, 0);
    missingLayout->setSpacing(4);
    auto* warning = new QLabel;
    warning->setPixmap(InspectStyle::icon("dialog-warning", QStyle::SP_MessageBoxWarning).pixmap(12, 12));
    missingLayout->addWidget(warning);
    auto* missingText = new QLabel(QStringLiteral("File not found"));
    missingText->setFont(InspectStyle::captionFont(this));
    InspectStyle::setTextColor(missingText, InspectStyle::warningColor());
    missingLayout->addWidget(missingText);
    missingLayout->addStretch();
    names->addWidget(missing_);
    fileRow->addLayout(names, 1);
    auto* replace = new QToolButton;
    replace->setIcon(InspectStyle::icon("folder-open", QStyle::SP_DirOpenIcon));
    replace->setToolTip(QStringLiteral("Choose a different image…"));
    replace->setAutoRaise(true);
    connect(replace, &QToolButton::clicked, this, &LogoSection::openChooser);
    fileRow->addWidget(replace);
    auto* remove = new QToolButton;
    remove->setIcon(InspectStyle::icon("user-trash", QStyle::SP_TrashIcon));
    remove->setToolTip(QStringLiteral("Remove the logo"));
    remove->setAutoRaise(true);
    // Changes only the model; the widgets switch over in refresh().
    connect(remove, &QToolButton::clicked, this, [this] { model_.setLogo(std::nullopt); });
    fileRow->addWidget(remove);
    form->addRow(fileRow);

    position_ = new QComboBox;
    for (auto position :
         {LogoOverlay::Position::topLeft, LogoOverlay::Position::topRight, LogoOverlay::Position::bottomLeft,
          LogoOverlay::Position::bottomRight, LogoOverlay::Position::center})
        position_->addItem(OverlayText::text(title(position)), static_cast<int>(position));
    form->addRow(QStringLiteral("Position"), position_);
    size_ = new QSlider(Qt::Horizontal);
    size_->setRange(ticks(LogoOverlay::minSize), ticks(LogoOverlay::maxSize));
    size_->setAccessibleName(QStringLiteral("Size"));
    form->addRow(QStringLiteral("Size"), size_);
    opacity_ = new QSlider(Qt::Horizontal);
    // Raising the minimum moves the slider from 0 to 100 and emits valueChanged. The ranges are
    // therefore set before the sliders are connected below; otherwise building the panel would
    // write an opacity of 0.1 into an existing logo.
    opacity_->setRange(ticks(0.1), ticks(1.0));
    opacity_->setAccessibleName(QStringLiteral("Opacity"));
    form->addRow(QStringLiteral("Opacity"), opacity_);
    layout->addWidget(chosen_);

    // Edits a copy of the logo and hands it to the model; nothing without a logo.
    auto edit = [this](const std::function<void(LogoOverlay&)>& change) {
        if (!model_.overlay().logo) return;
        // Starts from the model's logo at the moment of the edit, so the fields this control does
        // not touch keep their current values.
        LogoOverlay logo = *model_.overlay().logo;
        change(logo);
        model_.setLogo(logo);
    };
    // activated fires only for a choice by the user, not when refresh() sets the index. The
    // position is read from the item's data, so the order of the list carries no meaning.
    connect(position_, &QComboBox::activated, this, [this, edit](int index) {
        edit([&](LogoOverlay& logo) {
            logo.position = static_cast<LogoOverlay::Position>(position_->itemData(index).toInt());
        });
    });
    // valueChanged also fires for setValue(), which is why refresh() blocks the slider's signals.
    connect(size_, &QSlider::valueChanged, this, [edit](int value) {
        edit([&](LogoOverlay& logo) { logo.size = static_cast<double>(value) / sliderTicks; });
    });
    connect(opacity_, &QSlider::valueChanged, this, [edit](int value) {
        edit([&](LogoOverlay& logo) { logo.opacity = static_cast<double>(value) / sliderTicks; });
    });

    connect(&model_, &AppModel::overlayChanged, this, &LogoSection::refresh);
    // Shows the logo the model may already hold, before any change is signalled.
    refresh();
}

void LogoSection::openChooser() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose a Logo"),
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("Images (*.png *.heic *.heif *.tif *.tiff *.jpg *.jpeg *.webp)"),
                            QStringLiteral("All files (*)")});
    connect(dialog, &QFileDialog::fileSelected, this, &LogoSection::choose);
    // Returns at once; the chosen file arrives later through fileSelected, and the dialog deletes
    // itself when closed.
    dialog->open();
}

// Takes a new file in two steps: the path and bookmark are prepared here, then the picture is
// decoded in a task. The model gets the logo only if decoding succeeds, so an unreadable file
// leaves the current one in place.
void LogoSection::choose(const QString& file) {
    if (file.isEmpty()) return;
    LogoOverlay chosen;
    chosen.path = QFileInfo(file).absoluteFilePath().toStdString();
    const BookmarkData bookmark = Bookmark::make(chosen.path);
    // An empty bookmark is not stored, which leaves the field as a new LogoOverlay has it.
    if (!bookmark.empty()) chosen.bookmark = bookmark;
    // Decoding a large picture takes longer than a frame: it is checked off the main thread.
    runTask(
        this, [chosen] { return readLogo(chosen); },
        [this, chosen, name = QFileInfo(file).fileName()](TaskOutcome<QImage> outcome) {
            // A task that ended without a value is treated like a picture that cannot be read.
            const QImage picture = outcome.value.value_or(QImage());
            if (picture.isNull()) {
                model_.setErrorMessage(name + QStringLiteral(" isn't an image Vexa Editor can read."));
                return;
            }
            // Place, size and fade stay as the current logo has them at this moment.
            LogoOverlay logo = model_.overlay().logo.value_or(LogoOverlay{});
            logo.path = chosen.path;
            logo.bookmark = chosen.bookmark;
            // Outdates a loadPreview() still running: if that one holds number 4, this makes it 5
            // and its result is dropped.
            ++previewRequest_;
            preview_ = picture;
            // Set together with preview_ before setLogo(), so that a refresh() caused by the model
            // finds the path already loaded and does not decode the file a second time.
            previewPath_ = logo.path;
            model_.setLogo(logo);
            // Draws the new picture even if the path is unchanged, without relying on a signal
            // from setLogo().
            refresh();
        });
}

// Copies the model's logo into the widgets. It can run for each slider step, so it reads the file
// only when the path differs from previewPath_.
void LogoSection::refresh() {
    const auto& logo = model_.overlay().logo;
    empty_->setVisible(!logo);
    chosen_->setVisible(logo.has_value());
    if (!logo) {
        preview_ = QImage();
        previewPath_.clear();
        // Keeps a decode still under way from bringing back the removed logo's picture. With the
        // path cleared as well, choosing the same file through the model later loads it afresh.
        ++previewRequest_;
        return;
    }
    const QString name = QString::fromStdString(logo->name());
    // Cutting the middle keeps the start of the name and its extension; the tooltip has the full
    // path.
    fileName_->setText(fileName_->fontMetrics().elidedText(name, Qt::ElideMiddle, 150));
    fileName_->setToolTip(QString::fromStdString(logo->path));
    // Without the blockers, setValue() would send the rounded tick back as an edit: a size of
    // 0.1234 would become 0.123 in the model just by being shown.
    const QSignalBlocker blockPosition(position_), blockSize(size_), blockOpacity(opacity_);
    position_->setCurrentIndex(position_->findData(static_cast<int>(logo->position)));
    size_->setValue(ticks(logo->size));
    opacity_->setValue(ticks(logo->opacity));
    // Only another file is read again; place, size and fade changes are not.
    if (logo->path != previewPath_) loadPreview();
    // Right after loadPreview() the preview is null, so this draws the bare checkerboard until the
    // task's callback paints the picture.
    thumbnail_->setPixmap(thumbnail(preview_));
    missing_->setVisible(preview_.isNull());
}

void LogoSection::loadPreview() {
    const auto& logo = model_.overlay().logo;
    // Recorded before the decode starts, so further refreshes meanwhile do not start it again, and
    // a file that fails is not retried at each change.
    previewPath_ = logo ? logo->path : std::string();
    preview_ = QImage();
    // The callback keeps this number and compares it with the latest one. It is raised before the
    // return below, so a call without a logo also cancels earlier loads.
    const int request = ++previewRequest_;
    if (!logo) return;
    runTask(
        this, [logo = *logo] { return readLogo(logo); },
        [this, request](TaskOutcome<QImage> outcome) {
            // A later load, a newly chosen file or a removed logo has raised the counter, so this
            // picture is no longer wanted.
            if (request != previewRequest_) return;
            preview_ = outcome.value.value_or(QImage());
            thumbnail_->setPixmap(thumbnail(preview_));
            missing_->setVisible(preview_.isNull());
        });
}

} // namespace vexa::app
