#pragma once

#include "app/Core/ImportLeftOut.h"
#include "app/Files/FilePromises.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QMimeData;
class QWidget;

namespace vexa::app {

class AppModel;

// Movie or picture data handed over by another application, not yet a file.
struct MediaData {
    QString name; // a suggested file name, may be empty or hostile
    QString mimeType;
    QByteArray bytes;
};

// One safe file name for received data: the suggestion made safe, else
// "Dropped" with the type's usual extension.
QString receivedFileName(const MediaData& data);

// What a drop on the sidebar brings: local files in drop order (other URLs are
// never fetched), media data, and whether anything else came.
struct DropContents {
    QStringList files;
    FilePromises promises;
    std::vector<MediaData> media;
    bool other = false;
    ImportLeftOut leftOut; // what the project had no room for, told with the import
};
DropContents dropContents(const QMimeData& data);
bool canImportDrop(const QMimeData& data);

// Imports a drop: files as they are, promised files received (when one
// arrives, the drop's media data is not read again), media data written to a temporary
// "VexaEditor-drop-<UUID>" folder off the main thread, kept in the folder of
// received copies and the temporary folder removed. Says so when nothing in
// the drop can be imported.
void importDrop(AppModel& model, const QMimeData& data);
void importDrop(AppModel& model, DropContents contents);

// "Import from Photos…": a file dialog on the Pictures folder for photos and
// videos; the picks are copied into the folder of received copies with
// progress, then imported.
void importFromPhotos(AppModel& model, QWidget* window);
void importPicked(AppModel& model, QStringList picked);
// The picks of a sender's own files the project has room for, in order, each
// counted as the copy it is kept as: one kept before that the project holds
// takes no place. What has no room goes to `leftOut`.
QStringList admittedPicks(const AppModel& model, const QStringList& picked, ImportLeftOut& leftOut);

} // namespace vexa::app
