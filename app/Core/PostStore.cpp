// The posts on disk: one folder a post in the project's "Publish" folder,
// read back when the project changes, written half a second after the last
// change, moved to the Trash when deleted.
#include "Core/ErrorText.h"
#include "Publish/StoredPost.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "platform/format/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>

namespace vexa::app {

namespace {

// Ties each post's id to its folder through one map: loading fills it from the folders that can be
// read, the first write of a new post adds to it, and deletion takes the entry out. Loading
// flushes the pending saves before it clears that map, because the flush writes only posts that
// still have an entry. A save that falls due and a flush both end in the same write, which
// compares the new files with the last ones written. Lists and maps are changed as copies and then
// handed to the setters whole.
struct LoadedPost {
    PublishPost post;
    Path folder;
};

std::optional<PublishPost> readPostFolder(const QString& folder) {
    try {
        const std::filesystem::path file = (folder + QStringLiteral("/post.json")).toStdString();
        PublishPost post = readStoredPost(format::readWholeFile(file, maxStoredPostBytes));
        // A video that is gone is dropped from the post in memory only; post.json still names it
        // until the post is next written.
        if (post.videoFile && !QFileInfo::exists(folder + '/' + QString::fromStdString(*post.videoFile)))
            post.videoFile.reset();
        return post;
    } catch (const std::exception&) {
        return std::nullopt; // not a post: skipped without a word
    }
}

// What this run last wrote into each post folder: the same files again (a facts
// refresh that found nothing new) are not written, and not synced, once more.
std::map<QString, std::pair<std::string, std::string>>& lastWritten() {
    static std::map<QString, std::pair<std::string, std::string>> written;
    return written;
}

// A platform not in the list gets the list's length as its rank, so it sorts last.
size_t platformRank(PublishPlatform platform) {
    return static_cast<size_t>(std::find(allPublishPlatforms.begin(), allPublishPlatforms.end(), platform) -
                               allPublishPlatforms.begin());
}

QString publishFolderOf(const AppSettings& settings, const std::optional<Path>& projectURL) {
    return settings.projectFolder(projectURL.value_or(QString())) + QStringLiteral("/Publish");
}

} // namespace

void AppModel::loadPosts() {
    // Must come first: it looks up the posts and folders that the next lines empty.
    flushPendingSaves();
    cancelRenders();
    setPosts({});
    setPostFolders({});
    setPostFacts({});
    if (!projectURL()) {
        setSelectedPostID(std::nullopt);
        return;
    }
    const QDir publish(publishFolderOf(*settings_, projectURL()));
    std::vector<LoadedPost> loaded;
    std::set<UUID> ids;
    for (const QString& name : publish.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = publish.filePath(name);
        std::optional<PublishPost> post = readPostFolder(folder);
        if (!post) continue;
        // Two folders can hold the same id, as when one is a copy of the other. Folders come in
        // name order, so the first keeps the id and the later one gets a random one, which keeps
        // the folder map one to one.
        if (!ids.insert(post->id).second) {
            post->id = UUID::random();
            ids.insert(post->id);
        }
        loaded.push_back({std::move(*post), folder});
    }
    // Oldest first, then by platform; posts equal in both stay in folder name order.
    std::stable_sort(loaded.begin(), loaded.end(), [](const LoadedPost& a, const LoadedPost& b) {
        if (a.post.created != b.post.created) return a.post.created < b.post.created;
        return platformRank(a.post.platform) < platformRank(b.post.platform);
    });
    std::vector<PublishPost> posts;
    PostFolders folders;
    for (LoadedPost& entry : loaded) {
        // The id is read before the next line moves the post away.
        folders[entry.post.id] = entry.folder;
        posts.push_back(std::move(entry.post));
    }
    // Worked out before posts is moved from below. A selected id that was loaded again stays
    // selected; otherwise the first post is, or none when the list is empty.
    const bool keepSelection =
        publish_.selectedPostID && std::any_of(posts.begin(), posts.end(), [&](const PublishPost& post) {
            return post.id == *publish_.selectedPostID;
        });
    const std::optional<UUID> selection =
        keepSelection ? publish_.selectedPostID
                      : (posts.empty() ? std::nullopt : std::optional(posts.front().id));
    setPosts(std::move(posts));
    setPostFolders(std::move(folders));
    setSelectedPostID(selection);
}

// Settles the folder's name once and records it, so a later change to what folderName gives does
// not move the post. Nothing is made on disk here.
Path AppModel::folder(const PublishPost& post) {
    if (const auto found = publish_.postFolders.find(post.id); found != publish_.postFolders.end())
        return found->second;
    const QString publish = publishFolderOf(*settings_, projectURL()) + '/';
    Path location = publish + QString::fromStdString(post.folderName());
    // exists() follows links and is false for a broken one, so links are checked apart. If the
    // plain name is taken, " 2" is tried, then " 3", until one is free.
    for (int number = 2; QFileInfo::exists(location) || QFileInfo(location).isSymLink(); ++number)
        location = publish + QString::fromStdString(post.folderName(" " + std::to_string(number)));
    PostFolders folders = publish_.postFolders;
    folders[post.id] = location;
    setPostFolders(std::move(folders));
    return location;
}

void AppModel::writePost(const PublishPost& post) {
    const Path location = AppSettings::prepare(folder(post));
    const std::filesystem::path base = location.toStdString();
    try {
        std::string json = post.encoded();
        const ResolvedPost resolved = this->resolved(post);
        std::string text = post.plainText(resolved.title, resolved.text, resolved.values);
        auto& last = lastWritten()[location];
        // The check on disk has post.json written again if it was removed since, even when the
        // content is unchanged.
        if (last.first == json && last.second == text &&
            QFileInfo::exists(location + QStringLiteral("/post.json")))
            return;
        format::writeFileAtomically(base / "post.json", json);
        format::writeFileAtomically(base / "post.txt", text);
        // Recorded only after both writes succeed: after a failure the old pair stays, so the next
        // save tries again.
        last = {std::move(json), std::move(text)};
    } catch (...) {
        setErrorMessage(QStringLiteral("Couldn't save the post: ") +
                        QString::fromStdString(describe(std::current_exception()).value_or("unknown error")));
    }
}

void AppModel::scheduleSave(const UUID& id) {
    publishing_->scheduleSave(id);
}

void AppModel::saveDue(const UUID& id) {
    publishing_->dropSave(id);
    const auto post = std::find_if(publish_.posts.begin(), publish_.posts.end(),
                                   [&](const PublishPost& p) { return p.id == id; });
    if (post != publish_.posts.end()) writePost(*post);
}

void AppModel::flushPendingSaves() {
    for (const UUID& id : publishing_->pendingSaves()) {
        publishing_->dropSave(id);
        const auto post = std::find_if(publish_.posts.begin(), publish_.posts.end(),
                                       [&](const PublishPost& p) { return p.id == id; });
        // Only to the folder the post already has: the project may be changing.
        if (post != publish_.posts.end() && publish_.postFolders.contains(id)) writePost(*post);
    }
}

// Only asks the tasks to stop; their entries stay in the map, and an empty one is passed over.
void AppModel::cancelRenders() {
    for (const auto& [id, task] : publish_.renderTasks)
        if (task) task->cancel();
}

// The folder goes first and the lists after it, so a failed move leaves the post listed with its
// folder.
void AppModel::deletePost(const UUID& id) {
    if (const auto task = publish_.renderTasks.find(id); task != publish_.renderTasks.end() && task->second)
        task->second->cancel();
    // Asked before the save is dropped, so that a failed move can schedule it again.
    const bool savePending = publishing_->isSavePending(id);
    publishing_->dropSave(id);
    if (const auto found = publish_.postFolders.find(id); found != publish_.postFolders.end()) {
        if (auto failure = publishing_->trash().moveToTrash(found->second)) {
            // The post stays, and so does its last edit.
            if (savePending) scheduleSave(id);
            setErrorMessage(QStringLiteral("Couldn't move the post to the Trash: ") + *failure);
            return;
        }
    }
    const auto first = std::find_if(publish_.posts.begin(), publish_.posts.end(),
                                    [&](const PublishPost& p) { return p.id == id; });
    if (first == publish_.posts.end()) return;
    const auto index = static_cast<size_t>(first - publish_.posts.begin());
    std::vector<PublishPost> posts = publish_.posts;
    std::erase_if(posts, [&](const PublishPost& p) { return p.id == id; });
    PostFolders folders = publish_.postFolders;
    folders.erase(id);
    PostFacts facts = publish_.postFacts;
    facts.erase(id);
    const bool wasSelected = publish_.selectedPostID == id;
    setPosts(std::move(posts));
    setPostFolders(std::move(folders));
    setPostFacts(std::move(facts));
    if (!wasSelected) return;
    // The empty list is handled apart because size() - 1 would wrap around. Otherwise the post
    // that took the deleted one's place is selected: of three posts, deleting index 1 selects the
    // former third, now at 1, and deleting index 2 gives min(2, 1) = 1, the new last.
    if (publish_.posts.empty())
        setSelectedPostID(std::nullopt);
    else
        setSelectedPostID(publish_.posts[std::min(index, publish_.posts.size() - 1)].id);
}

} // namespace vexa::app
