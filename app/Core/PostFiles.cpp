// The posts on disk: one folder a post in the project's "Publish" folder,
// read in a task when the project changes, written behind the main thread,
// moved to the Trash when deleted; and the library file all projects share.
#include "Publish/StoredPost.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/ListCutText.h"
#include "app/Core/PostWriter.h"
#include "app/Core/PostsModel.h"
#include "app/Core/PublishLibraryStore.h"
#include "app/Core/SafeFiles.h"
#include "app/Core/Task.h"
#include "platform/format/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <map>
#include <memory>

namespace vexa::app {

namespace {

struct LoadedPost {
    PublishPost post;
    QString folder;
    // The copy the model shares, made here rather than on the main thread.
    std::shared_ptr<const PublishPost> shared;
    std::size_t unknownBytes = 0; // what its file holds beyond it
};

// A "post.json" whose text or a list was cut on reading and that could not be
// kept whole.
struct NotKept {
    QString file;
    QString reason;
    ListCuts lists; // the lists cut, when they were
};

struct PublishFolder {
    std::vector<LoadedPost> posts;
    // The "post.json" files there that could not be read, left as they are.
    QStringList unreadable;
    // The copies made now of "post.json" files whose text or a list was cut on reading.
    QStringList keptWhole;
    // By copy, the lists of its post read to their most.
    std::map<QString, ListCuts> listsCut;
    // Files whose text was cut and that could not be kept whole, left as they are.
    std::vector<NotKept> notKept;
};

// The post of the folder; none for a folder without "post.json" (not a post)
// or with one that cannot be read, which `read.unreadable` then names. A
// post whose text was cut is shown only once its file is kept whole beside
// it, as saving it writes the cut text.
std::optional<PublishPost> readPostFolder(const QString& folder, PublishFolder& read,
                                          std::size_t& unknownBytes) {
    const QString json = folder + QStringLiteral("/post.json");
    if (!QFileInfo::exists(json) && !QFileInfo(json).isSymLink()) return std::nullopt;
    const ListCutting lists; // which lists, when some were cut
    try {
        bool cut = false;
        PublishPost post = readStoredPostFile(json.toStdString(), &cut, &unknownBytes);
        if (cut) {
            try {
                const format::KeptCopy kept = keepWhole(json);
                const QString copy = QFile::decodeName(kept.path.c_str());
                if (kept.made) read.keptWhole << copy;
                if (!lists.cuts().empty()) read.listsCut.emplace(copy, lists.cuts());
            } catch (const format::CopyError& failure) {
                read.notKept.push_back({json, QString::fromStdString(failure.reason), lists.cuts()});
                return std::nullopt;
            }
        }
        if (post.videoFile && !QFileInfo::exists(folder + '/' + QString::fromStdString(*post.videoFile)))
            post.videoFile.reset();
        return post;
    } catch (const std::exception&) {
        read.unreadable << json;
    }
    return std::nullopt;
}

size_t platformRank(PublishPlatform platform) {
    return static_cast<size_t>(std::find(allPublishPlatforms.begin(), allPublishPlatforms.end(), platform) -
                               allPublishPlatforms.begin());
}

// Every post of the folder, in the order they show.
PublishFolder readPublishFolder(const QString& path) {
    const QDir publish(path);
    PublishFolder read;
    std::vector<LoadedPost>& loaded = read.posts;
    std::set<UUID> ids;
    for (const QString& name : publish.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = publish.filePath(name);
        std::size_t unknownBytes = 0;
        std::optional<PublishPost> post = readPostFolder(folder, read, unknownBytes);
        if (!post) continue;
        if (!ids.insert(post->id).second) {
            post->id = UUID::random();
            ids.insert(post->id);
        }
        auto shared = std::make_shared<const PublishPost>(*post);
        loaded.push_back({std::move(*post), folder, std::move(shared), unknownBytes});
    }
    std::stable_sort(loaded.begin(), loaded.end(), [](const LoadedPost& a, const LoadedPost& b) {
        if (a.post.created != b.post.created) return a.post.created < b.post.created;
        return platformRank(a.post.platform) < platformRank(b.post.platform);
    });
    return read;
}

// The first file by its folder and name, then how many others.
QString firstAndOthers(const QStringList& files, const QString& other, const QString& others) {
    const QFileInfo first(files.front());
    QString text = QStringLiteral("“%1/%2”").arg(first.dir().dirName(), first.fileName());
    if (files.size() == 2) text += QStringLiteral(" and 1 ") + other;
    if (files.size() > 2)
        text += QStringLiteral(" and %1 ").arg(QLocale().toString(files.size() - 1)) + others;
    return text;
}

QString postFiles(const QStringList& files) {
    return firstAndOthers(files, QStringLiteral("other post's file"), QStringLiteral("other posts' files"));
}

QString leftAsTheyAre(qsizetype count) {
    return count == 1 ? QStringLiteral("that post isn't shown and its file was left as it is.")
                      : QStringLiteral("those posts aren't shown and their files were left as they are.");
}

QString unreadableText(const QStringList& files) {
    return postFiles(files) + QStringLiteral(" couldn't be read; ") + leftAsTheyAre(files.size());
}

// What a post's file held past what the editor takes, naming the file.
QString heldText(const QString& file, const ListCuts& lists) {
    return postFiles({file}) + (!lists.empty() ? u' ' + listOverText(lists)
                                               : QStringLiteral(" held text longer than its field takes"));
}

QString notKeptText(const std::vector<NotKept>& files) {
    QStringList each;
    for (const NotKept& file : files)
        each << heldText(file.file, file.lists) + QStringLiteral(", and ") + file.reason;
    return each.join(QStringLiteral("; ")) + QStringLiteral("; ") + leftAsTheyAre(qsizetype(files.size()));
}

QString keptWholeText(const QStringList& copies, const std::map<QString, ListCuts>& listsCut) {
    const auto lists = [&](const QString& copy) {
        const auto found = listsCut.find(copy);
        return found == listsCut.end() ? ListCuts() : found->second;
    };
    const QString kept = postFiles({copies.front()});
    if (copies.size() == 1)
        return !lists(copies.front()).empty()
                   ? QStringLiteral("A post ") + listCutText(lists(copies.front())) +
                         QStringLiteral(", and its whole file was kept as ") + kept + QStringLiteral(".")
                   : QStringLiteral("A post held text longer than its field takes; it shows shortened, and "
                                    "its whole file was kept as ") +
                         kept + QStringLiteral(".");
    QStringList each;
    for (const QString& copy : copies)
        each << heldText(QFileInfo(copy).dir().filePath(QStringLiteral("post.json")), lists(copy)) +
                    QStringLiteral(" (kept as ") + postFiles({copy}) + u')';
    return QStringLiteral("Some posts show shortened, and their whole files were kept: ") +
           each.join(QStringLiteral("; ")) + QStringLiteral(".");
}

QString publishFolderOf(const AppSettings& settings, const std::optional<QString>& projectURL) {
    return settings.projectFolder(projectURL.value_or(QString())) + QStringLiteral("/Publish");
}

std::filesystem::path libraryPath(const AppSettings& settings) {
    return std::filesystem::path(settings.projectsFolder().toStdString()) /
           std::string(PublishLibraryFile::fileName);
}

} // namespace

void PostsModel::loadPosts() {
    flush();
    cancelRenders();
    for (const UUID& id : pendingSaves())
        dropSave(id);
    const uint64_t load = ++loads_;
    movedWhileLoading_.reset();
    state_.posts.clear();
    postIndex_.rebuild(state_.posts);
    asRead_.clear();
    emit postsChanged();
    setPostFolders({});
    setPostFacts({});
    if (!app_.projectURL()) {
        setSelectedPostID(std::nullopt);
        return;
    }
    beginWork();
    movedWhileLoading_.emplace();
    const QString path = publishFolderOf(app_.settings(), app_.projectURL());
    runTask(
        this, [path] { return readPublishFolder(path); },
        [this, load, path](TaskOutcome<PublishFolder> outcome) {
            QStringList said;
            if (load == loads_ && outcome.value && movedWhileLoading_) {
                // Posts made while the folder was read stay, after the ones read;
                // the posts read follow the media a copy moved meanwhile, and are
                // written so.
                std::vector<UUID> movedPosts;
                std::vector<PublishPost> posts;
                PostFolders folders = state_.postFolders;
                for (LoadedPost& entry : outcome.value->posts) {
                    if (find(entry.post.id)) continue;
                    const PublishPost::Source read = entry.post.source;
                    for (const PostRelocation& relocation : *movedWhileLoading_)
                        entry.post.source = relocation.moving(entry.post.source);
                    folders[entry.post.id] = entry.folder;
                    asRead_.insert(entry.post.id);
                    state_.unknownPostBytes[entry.post.id] = entry.unknownBytes;
                    if (entry.post.source == read)
                        shared_[entry.post.id] = std::move(entry.shared);
                    else
                        movedPosts.push_back(entry.post.id);
                    posts.push_back(std::move(entry.post));
                }
                posts.insert(posts.end(), state_.posts.begin(), state_.posts.end());
                const bool keepSelection =
                    state_.selectedPostID &&
                    std::any_of(posts.begin(), posts.end(),
                                [&](const PublishPost& post) { return post.id == *state_.selectedPostID; });
                const std::optional<UUID> selection =
                    keepSelection ? state_.selectedPostID
                                  : (posts.empty() ? std::nullopt : std::optional(posts.front().id));
                state_.posts = std::move(posts);
                postIndex_.rebuild(state_.posts);
                emit postsChanged();
                setPostFolders(std::move(folders));
                setSelectedPostID(selection);
                for (const UUID& id : movedPosts)
                    scheduleSave(id);
                // Said once a run for each file not shown: the rider would otherwise take the
                // post for lost.
                QStringList unsaid;
                for (const QString& file : outcome.value->unreadable)
                    if (reportedUnreadable_.insert(file).second) unsaid << file;
                if (!unsaid.isEmpty()) said << unreadableText(unsaid);
                std::vector<NotKept> notKept;
                for (const NotKept& file : outcome.value->notKept)
                    if (reportedUnreadable_.insert(file.file).second) notKept.push_back(file);
                if (!notKept.empty()) said << notKeptText(notKept);
            }
            // Posts not shown lead the heading; posts shown shortened have their own.
            const ErrorHeading heading = said.isEmpty() ? ErrorHeading::shortened : ErrorHeading::read;
            // A copy is said by the read that made it, also one overtaken by a later read of
            // the same folder, which finds the copy already there.
            if (outcome.value && !outcome.value->keptWhole.isEmpty() &&
                path == publishFolderOf(app_.settings(), app_.projectURL()))
                said << keptWholeText(outcome.value->keptWhole, outcome.value->listsCut);
            if (!said.isEmpty()) app_.setErrorMessage(said.join(u' '), heading);
            if (load == loads_) movedWhileLoading_.reset();
            endWork();
        });
}

QString PostsModel::folder(const PublishPost& post) {
    if (const auto found = state_.postFolders.find(post.id); found != state_.postFolders.end())
        return found->second;
    const QString publish = publishFolderOf(app_.settings(), app_.projectURL()) + '/';
    // Taken: on disk, or by a post whose files are still on their way there.
    auto taken = [&](const QString& location) {
        return QFileInfo::exists(location) || QFileInfo(location).isSymLink() ||
               std::any_of(state_.postFolders.begin(), state_.postFolders.end(),
                           [&](const auto& entry) { return entry.second == location; });
    };
    QString location = publish + QString::fromStdString(post.folderName());
    for (int number = 2; taken(location); ++number)
        location = publish + QString::fromStdString(post.folderName(" " + std::to_string(number)));
    PostFolders folders = state_.postFolders;
    folders[post.id] = location;
    setPostFolders(std::move(folders));
    return location;
}

void PostsModel::writePost(const PublishPost& post) {
    const QString location = folder(post);
    try {
        auto [kept, text] = toWrite(post);
        // A post as read differs from its file where reading filled in or left
        // out (an id, a date, a video no longer there): shown, it is not written.
        if (asRead_.contains(post.id)) kept.reset();
        writer_->write(location, {std::move(kept), std::move(text)});
    } catch (...) {
        tellSaveFailure(QString::fromStdString(describe(std::current_exception()).value_or("unknown error")));
    }
}

void PostsModel::loadPublishLibrary() {
    if (libraryLoading_) return;
    libraryLoading_ = true;
    librarySavedWhileLoading_ = false;
    beginWork();
    library_->read(libraryPath(app_.settings()), [this](std::optional<PublishLibraryStore::Read> read) {
        libraryLoading_ = false;
        // A library saved meanwhile was made without this one: it stays, the file read kept aside.
        if (read && !librarySavedWhileLoading_) {
            setPublishLibrary(std::move(read->library));
            state_.unknownLibraryBytes = read->unknownBytes;
            if (!read->said.isEmpty()) app_.setErrorMessage(read->said, read->heading);
        }
        if (read || librarySavedWhileLoading_) state_.publishLibraryLoaded = true;
        endWork();
    });
}

void PostsModel::savePublishLibrary() {
    AppSettings::prepare(app_.settings().projectsFolder());
    if (libraryLoading_) librarySavedWhileLoading_ = true;
    library_->write(libraryPath(app_.settings()), state_.publishLibrary,
                    state_.publishLibraryLoaded && !libraryLoading_);
}

std::optional<LibraryEntriesLeftOut> PostsModel::changePublishLibrary(PublishLibrary library) {
    // Its lists keep what their reader keeps.
    const LibraryEntriesLeftOut left = keepLibraryEntries(library, state_.publishLibrary);
    if (library == state_.publishLibrary) return left;
    try {
        // One read from a file laid out tighter may be past it already, and may still shrink.
        const std::size_t room =
            PublishLibraryFile::maxBytes -
            std::min<std::size_t>(state_.unknownLibraryBytes, PublishLibraryFile::maxBytes);
        if (!library.fits(room) && library.encodedSize() > state_.publishLibrary.encodedSize()) {
            app_.setErrorMessage(
                QStringLiteral(
                    "Couldn't save the hashtag sets and links: they would be larger than the 16 MB "
                    "the library holds; remove or shorten some of them."),
                ErrorHeading::save);
            return std::nullopt;
        }
    } catch (const JSONEncodeError&) {
        // Text that is not UTF-8: its write says why it isn't saved.
    }
    setPublishLibrary(std::move(library));
    savePublishLibrary();
    return left;
}

} // namespace vexa::app
