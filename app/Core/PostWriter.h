#pragma once

#include "Publish/PublishPost.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vexa::app {

// Writes the posts' files behind the main thread, one ordered writer per post
// folder: each write takes the newest files handed over for its folder only
// once the folder's previous write has ended, so older files never land after
// newer ones. A "post.json" that reads as the post handed over, however laid
// out, and a "post.txt" of the same text are not written (nor synced) again;
// keys this editor does not know stay in the post's file.
// A folder's failure is told once, not again while its writes fail alike.
class PostWriter : public QObject {
    Q_OBJECT

  public:
    struct Files {
        std::shared_ptr<const PublishPost> post; // "post.json"; none: left as it is
        // "post.txt", put in words on the writing thread: a long post's text
        // is megabytes.
        std::function<std::string()> text;
    };

    explicit PostWriter(QObject* parent = nullptr);
    // Writes what is still handed over, silently.
    ~PostWriter() override;

    // Hands the folder's newest files over and starts a write behind.
    void write(const QString& folder, Files files);
    // Writes every folder's files still handed over now, on the calling
    // thread, after the writes under way; failures are reported as usual.
    void flush();

  signals:
    // A write failed: why, in words.
    void writeFailed(QString reason);

  private:
    struct Folder;
    // The files handed over last, if a write has not taken them yet; none
    // when nothing waited, else the failure's text or an empty one.
    static std::optional<QString> writeNewest(const QString& path, Folder& folder);
    static QString writeFiles(const QString& path, const Files& files);
    // Says a write's failure unless it is the one the folder's last write told.
    void tell(Folder& folder, const std::optional<QString>& outcome);

    std::map<QString, std::shared_ptr<Folder>> folders_;
};

} // namespace vexa::app
