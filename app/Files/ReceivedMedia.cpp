#include "app/Files/ReceivedMedia.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/SafeFiles.h"
#include "app/Core/Task.h"
#include "app/Files/PhotosCopies.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <memory>

namespace vexa::app {
namespace {

const QString nothingUsable = QStringLiteral("Vexa Editor can import videos, photos, GPX tracks and songs.");

bool isMediaType(const QString& format) {
    return format.startsWith(QStringLiteral("video/")) || format.startsWith(QStringLiteral("image/"));
}

// Writes received data as a new file in `folder`, then keeps it among the copies.
QString keepData(const MediaData& data, const QString& folder) {
    const QString file = folder + QLatin1Char('/') + receivedFileName(data);
    QFile output(file);
    if (!output.open(QIODevice::NewOnly | QIODevice::WriteOnly) ||
        output.write(data.bytes) != data.bytes.size() || !output.flush())
        throw FileError(output.errorString().toStdString());
    output.close();
    return PhotosCopies::keep(file, false);
}

// Runs `fetch` for each item off the main thread, one after another, counting
// them in photosCopying; then imports what arrived, with copying allowed.
template <typename Item> struct Reception {
    std::vector<Item> items;
    QStringList files;
    std::function<QString(const Item&)> fetch;
    QString failure;
    std::function<void()> cleanUp; // off the main thread, after the last fetch
    bool reportProgress = false;
    size_t next = 0;
};

template <typename Item> void receiveNext(AppModel& model, std::shared_ptr<Reception<Item>> reception) {
    const size_t index = reception->next++;
    const bool last = reception->next == reception->items.size();
    runTask(
        &model, {.pool = TaskPool::longIO},
        [reception, index, last] {
            std::exception_ptr failed;
            QString kept;
            try {
                kept = reception->fetch(reception->items[index]);
            } catch (...) {
                failed = std::current_exception();
            }
            if (last && reception->cleanUp) reception->cleanUp();
            if (failed) std::rethrow_exception(failed);
            return kept;
        },
        [&model, reception, last](TaskOutcome<QString> outcome) {
            if (!outcome.error.isEmpty()) model.setErrorMessage(reception->failure + outcome.error);
            if (outcome.value && !outcome.value->isEmpty()) reception->files.append(*outcome.value);
            const double progress = double(reception->next) / double(reception->items.size());
            if (reception->reportProgress) model.setPhotosProgress(progress);
            model.setPhotosCopying(model.photosCopying() - 1);
            if (!last) return receiveNext(model, reception);
            if (reception->reportProgress) model.setPhotosProgress(std::nullopt);
            if (!reception->files.isEmpty()) model.importURLs(reception->files, true);
        });
}

template <typename Item>
void receiveEach(AppModel& model, std::vector<Item> items, QStringList files,
                 std::function<QString(const Item&)> fetch, QString failure, std::function<void()> cleanUp,
                 bool reportProgress) {
    if (items.empty()) return;
    model.setPhotosCopying(model.photosCopying() + int64_t(items.size()));
    receiveNext(model, std::make_shared<Reception<Item>>(
                           Reception<Item>{std::move(items), std::move(files), std::move(fetch),
                                           std::move(failure), std::move(cleanUp), reportProgress}));
}

} // namespace

QString receivedFileName(const MediaData& data) {
    const QString suggested = QFileInfo(data.name).fileName();
    if (!suggested.trimmed().isEmpty()) return AppSettings::safeName(suggested);
    const QString suffix = QMimeDatabase().mimeTypeForName(data.mimeType).preferredSuffix();
    return suffix.isEmpty() ? QStringLiteral("Dropped") : QStringLiteral("Dropped.") + suffix;
}

DropContents dropContents(const QMimeData& data) {
    DropContents contents;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            contents.files.append(url.toLocalFile());
        else
            contents.other = true;
    }
    if (!contents.files.isEmpty()) return contents;
    // No files: the data itself, a movie before a picture, one of each kind.
    const QString name = QString::fromUtf8(data.data(QStringLiteral("application/x-kde-suggestedfilename")));
    for (const QString& prefix : {QStringLiteral("video/"), QStringLiteral("image/")}) {
        for (const QString& format : data.formats()) {
            if (!format.startsWith(prefix)) continue;
            contents.media.push_back({name, format, data.data(format)});
            break;
        }
        if (!contents.media.empty()) break;
    }
    if (contents.media.empty() && !data.formats().isEmpty()) contents.other = true;
    return contents;
}

bool canImportDrop(const QMimeData& data) {
    if (data.hasUrls()) return true;
    const QStringList formats = data.formats();
    return std::any_of(formats.begin(), formats.end(), isMediaType);
}

void importDrop(AppModel& model, const QMimeData& data) {
    importDrop(model, dropContents(data));
}

void importDrop(AppModel& model, DropContents contents) {
    if (!contents.promises.empty()) {
        QPointer<AppModel> owner(&model);
        FilePromises promises = std::exchange(contents.promises, {});
        receivePromisedFiles(model, std::move(promises), [owner, contents](QStringList received) mutable {
            if (!owner) return;
            // What arrived as promised files is not loaded again as data.
            if (!received.isEmpty()) contents.media.clear();
            if (received.isEmpty() && contents.media.empty()) contents.other = true;
            contents.files += received;
            importDrop(*owner, std::move(contents));
        });
        return;
    }
    if (contents.media.empty()) {
        if (!contents.files.isEmpty())
            model.importURLs(contents.files, true);
        else if (contents.other)
            model.setErrorMessage(nothingUsable);
        return;
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/VexaEditor-drop-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(folder);
    receiveEach<MediaData>(
        model, std::move(contents.media), contents.files,
        [folder](const MediaData& data) { return keepData(data, folder); },
        QStringLiteral("Couldn't get what was dropped: "), [folder] { QDir(folder).removeRecursively(); },
        false);
}

void importFromPhotos(AppModel& model, QWidget* window) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto* picker = new QFileDialog(window, QStringLiteral("Import from Photos"), pictures);
    picker->setObjectName(QStringLiteral("photosPicker"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(QFileDialog::ExistingFiles);
    picker->setNameFilters(
        {QStringLiteral("Photos and videos (*.jpg *.jpeg *.heic *.heif *.png *.tif *.tiff *.dng "
                        "*.webp *.mp4 *.mov *.m4v *.MP4 *.MOV *.JPG *.JPEG *.HEIC *.DNG)"),
         QStringLiteral("All files (*)")});
    picker->setOption(QFileDialog::DontUseNativeDialog, QGuiApplication::platformName() == "offscreen");
    QPointer<AppModel> owner(&model);
    QObject::connect(picker, &QFileDialog::filesSelected, picker, [owner](const QStringList& files) {
        if (owner) importPicked(*owner, files);
    });
    picker->open();
}

void importPicked(AppModel& model, QStringList picked) {
    if (picked.isEmpty()) return;
    std::vector<QString> items(picked.begin(), picked.end());
    receiveEach<QString>(
        model, std::move(items), {}, [](const QString& file) { return PhotosCopies::keep(file, true); },
        QStringLiteral("Couldn't get that from Photos: "), {}, true);
}

} // namespace vexa::app
