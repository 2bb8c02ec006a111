#include "app/Core/PostStills.h"

#include "app/Core/QtImage.h"
#include "platform/format/AtomicFile.h"
#include "platform/format/CacheFolder.h"
#include "platform/media/FrameGrabber.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <deque>
#include <mutex>

namespace vexa::app::PostStills {

namespace {

constexpr int stillSide = 640;
// Kept in memory: at most 640×640 each, some 40 MB.
constexpr size_t stillsInMemory = 24;
// Kept in the cache folder, the oldest going first: some 60 KB each.
constexpr qsizetype stillsOnDisk = 400;
// No kept still is larger: one that is was not written here.
constexpr qint64 largestKept = 2 << 20;

// A video as it is on disk: a render that replaces it changes the key.
struct VideoKey {
    QString path;
    qint64 size = 0;
    qint64 modified = 0; // ms since the epoch
    bool operator==(const VideoKey&) const = default;
};

std::optional<VideoKey> keyOf(const QString& video) {
    const QFileInfo file(video);
    if (!file.isFile()) return std::nullopt;
    return VideoKey{file.absoluteFilePath(), file.size(), file.lastModified().toMSecsSinceEpoch()};
}

class MemoryStills {
  public:
    std::optional<QImage> find(const VideoKey& key) const {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(stills_.begin(), stills_.end(),
                                        [&](const auto& entry) { return entry.first == key; });
        if (found == stills_.end()) return std::nullopt;
        return found->second;
    }

    void keep(const VideoKey& key, const QImage& still) {
        const std::lock_guard lock(mutex_);
        std::erase_if(stills_, [&](const auto& entry) { return entry.first.path == key.path; });
        stills_.emplace_front(key, still);
        if (stills_.size() > stillsInMemory) stills_.pop_back();
    }

  private:
    mutable std::mutex mutex_;
    std::deque<std::pair<VideoKey, QImage>> stills_;
};

MemoryStills& memoryStills() {
    static MemoryStills stills;
    return stills;
}

QString stillsFolder() {
    return QString::fromStdString((format::cacheFolder() / "stills").string());
}

QString stillFile(const VideoKey& key) {
    const QByteArray name =
        key.path.toUtf8() + '\n' + QByteArray::number(key.size) + '\n' + QByteArray::number(key.modified);
    return stillsFolder() + '/' +
           QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha256).left(16).toHex()) +
           QStringLiteral(".jpg");
}

std::optional<QImage> readKept(const VideoKey& key) {
    // Only a whole picture of the size this writes; anything else (cut short,
    // grown, replaced) is made again. A JPEG cut short still decodes, its
    // lower part grey: it must end with the format's end marker.
    QFile file(stillFile(key));
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestKept) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (!bytes.endsWith("\xff\xd9")) return std::nullopt;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpg");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > stillSide || size.height() > stillSide) return std::nullopt;
    QImage still = reader.read();
    if (still.isNull()) return std::nullopt;
    return still;
}

// A cache: a still that cannot be kept is made again next time.
void keepOnDisk(const VideoKey& key, const QImage& still) {
    try {
        format::makePrivateFolder(stillsFolder().toStdString());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!still.save(&buffer, "jpg", 90)) return;
        format::writeFileAtomically(stillFile(key).toStdString(),
                                    std::string_view(bytes.constData(), bytes.size()));
        QDir folder(stillsFolder(), QStringLiteral("*.jpg"), QDir::Time, QDir::Files);
        const QFileInfoList kept = folder.entryInfoList();
        for (qsizetype old = stillsOnDisk; old < kept.size(); ++old)
            QFile::remove(kept[old].filePath());
    } catch (const std::exception&) {
    }
}

} // namespace

std::optional<QImage> decode(const QString& video) {
    try {
        // The key frame at or before 2 s: a thumbnail need not be frame-exact,
        // and an exact seek into 4K footage costs seconds.
        media::FrameGrabber grabber(video.toStdString(), {stillSide, media::SeekAccuracy::keyFrame});
        QImage image = toQImage(grabber.imageAt(media::MediaTime(1200, 600)).image);
        if (image.isNull()) return std::nullopt;
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QImage> read(const QString& video) {
    const std::optional<VideoKey> key = keyOf(video);
    if (!key) return std::nullopt;
    if (std::optional<QImage> still = memoryStills().find(*key)) return still;
    std::optional<QImage> still = readKept(*key);
    if (!still) {
        still = decode(video);
        if (!still) return std::nullopt;
        keepOnDisk(*key, *still);
    }
    try {
        memoryStills().keep(*key, *still);
    } catch (const std::bad_alloc&) {
        // Shown without being kept: a render that made the video still succeeded.
    }
    return still;
}

std::optional<QString> keptFile(const QString& video) {
    const std::optional<VideoKey> key = keyOf(video);
    return key ? std::optional(stillFile(*key)) : std::nullopt;
}

std::optional<QImage> known(const QString& video) {
    const std::optional<VideoKey> key = keyOf(video);
    return key ? memoryStills().find(*key) : std::nullopt;
}

} // namespace vexa::app::PostStills
