/*
 * Takes in the files of one drop, one promise at a time, through a heap object that drives itself.
 * The promises share one temporary folder. Enough replies, or silence until the idle timer fires,
 * end a round; its files are then filtered, checked for room and kept, and the next promise is
 * asked. After the last one the folder is removed and the callback gets the result.
 */
#include "app/Files/FilePromises.h"

#include "app/Core/AppModel.h"
#include "app/Core/SafeFiles.h"
#include "app/Core/Task.h"
#include "app/Files/PhotosCopies.h"

#include <QDir>
#include <QMimeDatabase>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

namespace vexa::app {
namespace {

// Judged by the extension alone, without opening the file.
bool isMovieOrPicture(const QString& file) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    return type.name().startsWith(QStringLiteral("video/")) ||
           type.name().startsWith(QStringLiteral("image/"));
}

// The reception of all promises of one drop, on the main thread.
class Reception : public QObject {
  public:
    Reception(AppModel& model, FilePromises promises, PromisesDone done, std::chrono::milliseconds idle)
        : QObject(&model), model_(&model), promises_(std::move(promises)), done_(std::move(done)),
          folder_(QDir::tempPath() + QStringLiteral("/VexaEditor-drop-XXXXXX")) {
        idle_.setSingleShot(true);
        idle_.setInterval(int(idle.count()));
        connect(&idle_, &QTimer::timeout, this, &Reception::finishCurrent);
        // Raised by the number of promises here and lowered by the same number in finish(), so
        // promises_ must keep its size in between.
        model.setPhotosCopying(model.photosCopying() + int64_t(promises_.size()));
    }

    void receiveNext() {
        if (next_ == promises_.size()) return finish();
        const std::shared_ptr<FilePromise> promise = promises_[next_++];
        expected_ = std::max(1, promise->fileCount());
        count_ = 0;
        delivered_.clear();
        // Captured with the reply and compared when it arrives: the first promise runs as round 1,
        // finishCurrent() makes it 2, and the next promise runs as 3.
        const uint64_t round = ++round_;
        // Started before the sender is asked, so one that never answers still ends its round.
        idle_.start();
        promise->writeInto(folder_.path(),
                           [channel = ReplyChannel(this), this, round](std::optional<QString> file) {
                               channel.post([this, round, file] {
                                   if (round_ == round) deliver(file);
                               });
                           });
    }

  private:
    void deliver(const std::optional<QString>& file) {
        if (file) delivered_.append(*file);
        idle_.start();
        // A failed file counts too: of 3 expected, two files and one empty reply end the round
        // with two files.
        if (++count_ >= expected_) finishCurrent();
    }

    void finishCurrent() {
        idle_.stop();
        ++round_; // later deliveries of this promise are dropped
        for (const QString& file : std::exchange(delivered_, {})) {
            if (!isMovieOrPicture(file)) continue;
            if (!hasRoomFor(file)) {
                leftOut_.addRefusedMedia(file);
                continue;
            }
            try {
                kept_.append(PhotosCopies::keep(file, false));
            } catch (const std::exception& error) {
                if (model_)
                    model_->setErrorMessage(PhotosCopies::failurePrefix() +
                                                QString::fromStdString(error.what()),
                                            ErrorHeading::import);
            }
        }
        receiveNext();
    }

    // Whether the project takes `file` beside the files kept so far.
    bool hasRoomFor(const QString& file) const {
        if (!model_) return false;
        ImportLeftOut ignored;
        // With 2 files kept, this one has room only if all 3 come back admitted.
        return model_->admitted(kept_ + QStringList{file}, ignored).size() == kept_.size() + 1;
    }

    void finish() {
        folder_.remove();
        if (model_) model_->setPhotosCopying(model_->photosCopying() - int64_t(promises_.size()));
        // The callback and results become locals, so the call at the end needs no member of an
        // object already due for deletion.
        auto done = std::move(done_);
        const QStringList kept = kept_;
        const ImportLeftOut leftOut = leftOut_;
        deleteLater();
        if (done) done(kept, leftOut);
    }

    QPointer<AppModel> model_;
    FilePromises promises_;
    PromisesDone done_;
    QTemporaryDir folder_; // the user's alone (0700) while files arrive in it
    QTimer idle_;
    size_t next_ = 0;
    int expected_ = 1;
    int count_ = 0;
    uint64_t round_ = 0;
    QStringList delivered_;
    QStringList kept_;
    ImportLeftOut leftOut_;
};

} // namespace

void receivePromisedFiles(AppModel& model, FilePromises promises, PromisesDone done,
                          std::chrono::milliseconds idle) {
    // Nothing to wait for: `done` runs before this function returns.
    if (promises.empty()) {
        if (done) done({}, {});
        return;
    }
    (new Reception(model, std::move(promises), std::move(done), idle))->receiveNext();
}

} // namespace vexa::app
