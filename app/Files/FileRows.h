#pragma once

#include "app/Files/ElidedLabel.h"
#include "app/Files/FileLocation.h"

#include <QMenu>
#include <QString>
#include <QWidget>
#include <functional>

namespace vexa::app {

// "2.1 GB · On “GOPRO”", "missing · ~/Videos", "800 bytes · In project".
QString mediaDetail(int64_t size, const FileLocation& location);
// "2.1 GB · Mar 3, 2026, 9:05 AM"; a file that is gone shows its zero size and no date.
QString exportDetail(const QString& file);

// The context menu of a file row: "Open" (when it may), "Show in File Manager",
// and "Share…" with "Copy File" and "Copy Path".
void addFileActions(QMenu& menu, const QString& file, bool canOpen);
// "Copy File" and "Copy Path": what "Share…" holds wherever a file is offered.
void addShareActions(QMenu& menu, const QString& file);

// One media file of the project: its name and, below, its size and where it lies.
class FileRow : public QWidget {
    Q_OBJECT

  public:
    using Locate = std::function<FileLocation(const QString& file)>;
    FileRow(QString file, const QString& symbol, Locate locate, QWidget* parent = nullptr);

    const QString& file() const { return file_; }
    // Reads the size and place again.
    void refresh();
    QString detailText() const { return detail_->fullText(); }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    QString file_;
    Locate locate_;
    ElidedLabel* detail_;
};

// One exported file: its name, size and date; a double click opens it.
class ExportRow : public QWidget {
    Q_OBJECT

  public:
    explicit ExportRow(QString file, QWidget* parent = nullptr);

    const QString& file() const { return file_; }
    QString detailText() const { return detail_->fullText(); }
    // "photo" for PNG pictures, "film" for the rest.
    static QString symbolFor(const QString& file);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QString file_;
    ElidedLabel* detail_;
};

} // namespace vexa::app
