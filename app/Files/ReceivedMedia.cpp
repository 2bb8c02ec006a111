/*
 * Turns drops and picked files into local paths and hands them to the model's importURLs. Dropped
 * local files go there directly, while dropped data and picks are first checked against the
 * project's room and then copied by receiveEach, which starts a chain of receiveNext calls with
 * one background task at a time. Promised files are received first, and the drop then goes through
 * importDrop again. The tasks of a chain share one Reception, and the model's photosCopying and
 * photosProgress show how far it has come.
 */
#include "app/Files/ReceivedMedia.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/SafeFiles.h"
#include "app/Core/Task.h"
#include "app/Files/PhotosCopies.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <numeric>

namespace vexa::app {
namespace {

const QString nothingUsable = QStringLiteral("Vexa Editor can import videos, photos, GPX tracks and songs.");

bool isMediaType(const QString& format) {
    return format.startsWith(QStringLiteral("video/")) || format.startsWith(QStringLiteral("image/"));
}

// Writes received data as a new file in `folder`, then keeps it among the copies.
QString keepData(const MediaData& data, const QString& folder) {
    // Opening with NewOnly makes a name already taken in the folder an error instead of
    // overwriting that file.
    const QString file = folder + QLatin1Char('/') + receivedFileName(data);
    QFile output(file);
    // A short write counts as a failure, and the flush is checked because buffered bytes may fail
    // only when they reach the disk.
    if (!output.open(QIODevice::NewOnly | QIODevice::WriteOnly) ||
        output.write(data.bytes) != data.bytes.size() || !output.flush())
        throw FileError(output.errorString().toStdString());
    // Closed before keep is given the path, so the file is complete by then.
    output.close();
    return PhotosCopies::keep(file, false);
}

// The dropped data the project has room for beside the drop's `files`, each
// counted by the name it would be kept under; what has none goes to `leftOut`
// and is never written.
std::vector<MediaData> admittedData(const AppModel& model, std::vector<MediaData> media,
                                    const QStringList& files, ImportLeftOut& leftOut) {
    QStringList names;
    for (const MediaData& data : media)
        names << PhotosCopies::folder() + QLatin1Char('/') + receivedFileName(data);
    // This tally is dropped on purpose of the split below: refused data is noted in leftOut one by
    // one, while the plain files go on to importURLs together with leftOut.
    ImportLeftOut counted;
    const QStringList kept = model.admitted(files + names, counted);
    std::vector<MediaData> admitted;
    // names[i] belongs to media[i], and the names were worked out beforehand, so moving an item
    // out does not disturb the lookup.
    for (size_t i = 0; i < media.size(); ++i) {
        if (kept.contains(names[qsizetype(i)]))
            admitted.push_back(std::move(media[i]));
        else
            leftOut.addRefusedMedia(names[qsizetype(i)]);
    }
    return admitted;
}

// Runs `fetch` for each item off the main thread, one after another, counting
// them in photosCopying; then imports what arrived, with copying allowed.
template <typename Item> struct Reception {
    using Fetch = std::function<QString(const Item&, const CopyProgress&)>;
    std::vector<Item> items;
    // Starts with the paths that need no copying; each fetched path is appended as its task ends.
    QStringList files;
    // Runs on a worker thread and returns the path to import. An empty path adds nothing, and an
    // exception becomes an error message.
    Fetch fetch;
    QString failure;
    std::function<void()> cleanUp; // off the main thread, after the last fetch
    // Progress counts bytes when the items' sizes are known, else items.
    std::vector<int64_t> sizes;
    ImportLeftOut leftOut; // told with the import's message
    // Index of the next item to start. While an item's result is handled it already points past
    // that item.
    size_t next = 0;

    // Share of the work done when `index` items are finished and `bytes` of the following one are
    // copied. With sizes 100 and 300, index 1 and 150 bytes give (100 + 150) / 400 = 0.625. If the
    // sizes add up to zero it counts items instead, which also avoids dividing by zero. An index
    // equal to the item count is valid and gives 1 when bytes is 0.
    double fractionBefore(size_t index, int64_t bytes) const {
        if (sizes.empty()) return double(index) / double(items.size());
        const int64_t total = std::accumulate(sizes.begin(), sizes.end(), int64_t(0));
        const int64_t before = std::accumulate(sizes.begin(), sizes.begin() + std::ptrdiff_t(index), bytes);
        return total > 0 ? double(before) / double(total) : double(index) / double(items.size());
    }
};

// A copy's bytes reach the bar a few times a second, not at every chunk.
constexpr qint64 bytesReportMilliseconds = 250;

// Starts one item's task and, from its completion, calls itself for the next, so fetches never
// overlap within a reception. The shared pointer in the lambdas keeps the reception alive between
// tasks. It needs at least one item left.
template <typename Item> void receiveNext(AppModel& model, std::shared_ptr<Reception<Item>> reception) {
    const size_t index = reception->next++;
    const bool last = reception->next == reception->items.size();
    QPointer<AppModel> owner(&model);
    runTask(
        &model,
        {.pool = TaskPool::longIO,
         .progress =
             [owner, reception](double fraction) {
                 if (owner && !reception->sizes.empty()) owner->setPhotosProgress(fraction);
             }},
        [reception, index, last](std::stop_token, const Progress& progress) {
            std::exception_ptr failed;
            QString kept;
            QElapsedTimer sinceReport;
            // The first call always reports, as the timer is not yet valid. With chunks at 0, 100,
            // 200 and 260 ms, only those at 0 and 260 get through. A final chunk may be skipped,
            // which the completion makes up for by setting the fraction itself.
            const CopyProgress copied = [&](int64_t bytes) {
                if (sinceReport.isValid() && sinceReport.elapsed() < bytesReportMilliseconds) return;
                sinceReport.start();
                progress(reception->fractionBefore(index, bytes));
            };
            try {
                // An exception is held back here so that the clean-up still runs when the last
                // fetch fails; it is rethrown afterwards to reach the outcome.
                kept = reception->fetch(reception->items[index], copied);
            } catch (...) {
                failed = std::current_exception();
            }
            if (last && reception->cleanUp) reception->cleanUp();
            if (failed) std::rethrow_exception(failed);
            return kept;
        },
        [&model, reception, last](TaskOutcome<QString> outcome) {
            // A failed item is reported but does not stop the chain; the remaining items are still
            // fetched and imported.
            if (!outcome.error.isEmpty())
                model.setErrorMessage(reception->failure + outcome.error, ErrorHeading::import);
            if (outcome.value && !outcome.value->isEmpty()) reception->files.append(*outcome.value);
            const bool reports = !reception->sizes.empty();
            // next has already moved on, so this counts the finished item in full, whether or not
            // it succeeded.
            if (reports) model.setPhotosProgress(reception->fractionBefore(reception->next, 0));
            model.setPhotosCopying(model.photosCopying() - 1);
            if (!last) return receiveNext(model, reception);
            // Clears the progress before the import. The import runs even if every fetch failed,
            // so files that needed no copying and the left-out notes still get through.
            if (reports) model.setPhotosProgress(std::nullopt);
            model.importURLs(reception->files, true, {}, reception->leftOut);
        });
}

template <typename Item>
void receiveEach(AppModel& model, std::vector<Item> items, QStringList files,
                 typename Reception<Item>::Fetch fetch, QString failure, std::function<void()> cleanUp,
                 std::vector<int64_t> sizes, ImportLeftOut leftOut = {}) {
    // Callers deal with an empty list themselves, since returning here neither imports `files` nor
    // runs cleanUp.
    if (items.empty()) return;
    // The whole batch is added at once and taken off item by item, so receptions running side by
    // side can share the counter.
    model.setPhotosCopying(model.photosCopying() + int64_t(items.size()));
    receiveNext(model, std::make_shared<Reception<Item>>(Reception<Item>{
                           std::move(items), std::move(files), std::move(fetch), std::move(failure),
                           std::move(cleanUp), std::move(sizes), std::move(leftOut)}));
}

} // namespace

// Only the last part of the suggested name is used, so "../a/b.jpg" is treated as "b.jpg" and
// cannot lead out of the target folder. A blank name falls back on the data's type: "image/png"
// gives "Dropped.png", and a type without a known suffix gives "Dropped".
QString receivedFileName(const MediaData& data) {
    const QString suggested = QFileInfo(data.name).fileName();
    if (!suggested.trimmed().isEmpty()) return AppSettings::safeName(suggested);
    const QString suffix = QMimeDatabase().mimeTypeForName(data.mimeType).preferredSuffix();
    return suffix.isEmpty() ? QStringLiteral("Dropped") : QStringLiteral("Dropped.") + suffix;
}

// Local files win: once there is one, the data is not loaded, and links beside it only set
// `other`, which importDrop ignores when it has files.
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
    // The first format found ends the search. With image/png, image/jpeg and video/mp4 on offer,
    // only the video/mp4 data is loaded.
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

// Looks at the format names without loading data. Any URL is accepted, even a link that is not a
// local file; importDrop then answers that with a message.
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
        // Emptied before the handler copies `contents`, so the second pass finds no promises and
        // goes on to the files and data.
        FilePromises promises = std::exchange(contents.promises, {});
        receivePromisedFiles(model, std::move(promises),
                             [owner, contents](QStringList received, const ImportLeftOut& refused) mutable {
                                 if (!owner) return;
                                 // What arrived as promised files is not loaded again as data.
                                 if (!received.isEmpty() || refused.anyListFull()) contents.media.clear();
                                 // Makes the second pass say that nothing was usable, unless it
                                 // has files or a full left-out list, which it checks first.
                                 if (received.isEmpty() && contents.media.empty()) contents.other = true;
                                 contents.files += received;
                                 contents.leftOut.add(refused);
                                 importDrop(*owner, std::move(contents));
                             });
        return;
    }
    // Without data to copy, files or left-out notes go straight to the import. A drop with nothing
    // in it at all ends silently.
    if (contents.media.empty()) {
        if (!contents.files.isEmpty() || contents.leftOut.anyListFull())
            model.importURLs(contents.files, true, {}, contents.leftOut);
        else if (contents.other)
            model.setErrorMessage(nothingUsable, ErrorHeading::import);
        return;
    }
    ImportLeftOut leftOut = contents.leftOut;
    std::vector<MediaData> admitted = admittedData(model, std::move(contents.media), contents.files, leftOut);
    // Nothing has to be written, but the plain files and the refusals must still reach the model.
    if (admitted.empty()) return model.importURLs(contents.files, true, {}, leftOut);
    // Readable by the user alone while the dropped data waits there.
    auto folder =
        std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/VexaEditor-drop-XXXXXX"));
    if (!folder->isValid()) {
        model.setErrorMessage(QStringLiteral("Couldn't get what was dropped: ") + folder->errorString(),
                              ErrorHeading::import);
        return;
    }
    // Both lambdas share the folder, so it lasts through the last fetch and is then removed on the
    // worker thread. The empty sizes mean that no progress fraction is set for drops.
    receiveEach<MediaData>(
        model, std::move(admitted), contents.files,
        [folder](const MediaData& data, const CopyProgress&) { return keepData(data, folder->path()); },
        QStringLiteral("Couldn't get what was dropped: "), [folder] { folder->remove(); }, {},
        std::move(leftOut));
}

void importFromPhotos(AppModel& model, QWidget* window) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto* picker = new QFileDialog(window, QStringLiteral("Import from Photos"), pictures);
    picker->setObjectName(QStringLiteral("photosPicker"));
    // The dialog is opened without blocking, so it outlives this function and deletes itself when
    // closed.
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

// Asks about each pick under the path of its existing copy, if it has one, and then maps the
// answer back by position. If b was kept earlier as c, picks a and b are checked as a and c, and
// room for c alone returns b.
QStringList admittedPicks(const AppModel& model, const QStringList& picked, ImportLeftOut& leftOut) {
    QStringList keptAs;
    for (const QString& file : picked)
        keptAs << PhotosCopies::existingCopy(file).value_or(file);
    const QStringList admitted = model.admitted(keptAs, leftOut);
    const QSet<QString> room(admitted.begin(), admitted.end());
    QStringList kept;
    for (qsizetype i = 0; i < picked.size(); ++i)
        if (room.contains(keptAs[i])) kept << picked[i];
    return kept;
}

// Admission comes first, then the sizes, then the copying. If no pick is admitted, an import
// without files still passes on what was left out.
void importPicked(AppModel& model, QStringList picked) {
    if (picked.isEmpty()) return;
    // Picks the project has no room for are not copied.
    ImportLeftOut leftOut;
    picked = admittedPicks(model, picked, leftOut);
    if (picked.isEmpty()) return model.importURLs({}, true, {}, leftOut);
    std::vector<QString> items(picked.begin(), picked.end());
    std::vector<int64_t> sizes;
    // A negative size is raised to zero so that it cannot pull the total down. Such a file adds
    // nothing to the byte count but is still copied.
    for (const QString& file : items)
        sizes.push_back(std::max<int64_t>(fileSize(file), 0));
    receiveEach<QString>(
        model, std::move(items), {},
        [](const QString& file, const CopyProgress& copied) {
            return PhotosCopies::keep(file, true, copied);
        },
        PhotosCopies::failurePrefix(), {}, std::move(sizes), std::move(leftOut));
}

} // namespace vexa::app
