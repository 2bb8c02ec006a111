/*
 * Builds the list rows for media and exported files, together with their texts and context menus.
 * Both row types get their layout from one helper, which hands back the lower label for them to
 * fill. A media row can read its file's size and place again at any time, while an export row
 * fills its text once, when built. Menu actions go through the current Desktop object.
 */
#include "app/Files/FileRows.h"

#include "app/Core/SafeFiles.h"
#include "app/Files/Desktop.h"
#include "app/Files/FileText.h"
#include "app/Style/SymbolIcon.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

const QString separator = QStringLiteral(" · ");

// Never below 7 points: 10 less 2 gives 8, but 8 less 3 gives 7, not 5. A font sized in pixels
// reports -1 and so ends at 7 as well.
QFont captionFont(const QWidget* widget, int smaller) {
    QFont font = widget->font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - smaller));
    return font;
}

QLabel* iconLabel(const QString& symbol, QWidget* parent) {
    auto* icon = new QLabel(parent);
    const QColor color = parent->palette().color(QPalette::PlaceholderText);
    icon->setPixmap(symbolIcon(symbol, color).pixmap(12, 12));
    // Slightly wider than the 12 pixel symbol, so the names of all rows start at the same place.
    icon->setFixedWidth(14);
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

// The icon beside a name over a detail line.
ElidedLabel* buildRow(QWidget* row, const QString& symbol, const QString& name,
                      Qt::TextElideMode detailMode) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(6);
    layout->addWidget(iconLabel(symbol, row));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto* title = new ElidedLabel(row);
    title->setFont(captionFont(row, 2));
    title->setFullText(name);
    auto* detail = new ElidedLabel(row, detailMode);
    detail->setFont(captionFont(row, 3));
    lines->addWidget(title);
    lines->addWidget(detail);
    // The texts take all the width the icon leaves over.
    layout->addLayout(lines, 1);
    // Only the detail line is handed out, as the title stays as set here.
    return detail;
}

void popUpFileActions(QWidget* row, const QString& file, bool canOpen, const QPoint& at) {
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself on closing.
    auto* menu = new QMenu(row);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addFileActions(*menu, file, canOpen);
    menu->popup(at);
}

void setTextColor(QWidget* label, QPalette::ColorRole role) {
    QPalette palette = label->palette();
    // Only WindowText is overwritten. The roles the colours are read from stay intact, so a label
    // can switch between them on each refresh.
    palette.setColor(QPalette::WindowText, label->palette().color(role));
    label->setPalette(palette);
}

} // namespace

QString mediaDetail(int64_t size, const FileLocation& location) {
    // A size of 0 or less reads as "missing".
    QString text = size >= 1 ? byteCountText(size) : QStringLiteral("missing");
    text += separator;
    switch (location.kind) {
    case FileLocation::Kind::removable:
        return text + QStringLiteral("On “") + location.text + QStringLiteral("”");
    case FileLocation::Kind::folder:
        return text + location.text;
    case FileLocation::Kind::inProject:
        return text + QStringLiteral("In project");
    }
    return text;
}

QString exportDetail(const QString& file) {
    const QFileInfo info(file);
    const bool exists = info.exists();
    // A file that is gone gives "0 bytes · ", with nothing after the separator.
    return byteCountText(exists ? info.size() : 0) + separator +
           (exists ? dateAndTimeText(info.lastModified()) : QString());
}

void addFileActions(QMenu& menu, const QString& file, bool canOpen) {
    // The actions hold their own copy of the path, since they run after this function has
    // returned.
    if (canOpen) menu.addAction(QStringLiteral("Open"), &menu, [file] { Desktop::current().open(file); });
    menu.addAction(QStringLiteral("Show in File Manager"), &menu,
                   [file] { Desktop::current().showInFileManager(file); });
    addShareActions(*menu.addMenu(QStringLiteral("Share…")), file);
}

void addShareActions(QMenu& menu, const QString& file) {
    menu.addAction(QStringLiteral("Copy File"), &menu, [file] { Desktop::current().copyFile(file); });
    menu.addAction(QStringLiteral("Copy Path"), &menu, [file] { Desktop::current().copyPath(file); });
}

FileRow::FileRow(QString file, const QString& symbol, Locate locate, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), locate_(std::move(locate)) {
    // The middle is cut when room is short, which keeps the size at the front and the last folder
    // at the end. The label must exist before refresh() writes to it.
    detail_ = buildRow(this, symbol, QFileInfo(file_).fileName(), Qt::ElideMiddle);
    setToolTip(file_);
    refresh();
}

void FileRow::refresh() {
    // Asked anew each time, also from the constructor, so `locate_` must hold a callable.
    const FileLocation location = locate_(file_);
    detail_->setFullText(mediaDetail(fileSize(file_), location));
    setTextColor(detail_,
                 location.kind == FileLocation::Kind::inProject ? QPalette::Link : QPalette::PlaceholderText);
}

void FileRow::contextMenuEvent(QContextMenuEvent* event) {
    // Media rows offer no "Open"; export rows do.
    popUpFileActions(this, file_, false, event->globalPos());
}

ExportRow::ExportRow(QString file, QWidget* parent) : QWidget(parent), file_(std::move(file)) {
    // Only the last extension is dropped: "Ride.final.mp4" is shown as "Ride.final".
    detail_ = buildRow(this, symbolFor(file_), QFileInfo(file_).completeBaseName(), Qt::ElideRight);
    setTextColor(detail_, QPalette::PlaceholderText);
    detail_->setFullText(exportDetail(file_));
    setToolTip(file_);
}

QString ExportRow::symbolFor(const QString& file) {
    // Lower-cased first, so "Map.PNG" counts as a picture too.
    return QFileInfo(file).suffix().toLower() == QStringLiteral("png") ? QStringLiteral("photo")
                                                                       : QStringLiteral("film");
}

void ExportRow::contextMenuEvent(QContextMenuEvent* event) {
    popUpFileActions(this, file_, true, event->globalPos());
}

void ExportRow::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    Desktop::current().open(file_);
}

} // namespace vexa::app
