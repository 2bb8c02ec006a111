#include "app/Core/AppSettings.h"

#include "Core/Bookmark.h"
#include "Core/CountCap.h"
#include "Core/KnownKeys.h"
#include "Core/TextCap.h"
#include "app/Core/ListCutText.h"
#include "app/Core/ListLimit.h"
#include "app/Core/RecentProjects.h"
#include "app/Core/SafeFiles.h"
#include "platform/geo/TileSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>

namespace vexa::app {
namespace {

constexpr std::string_view projectsFolderKey = "projectsFolder";
constexpr std::string_view exportsFolderKey = "exportsFolder";
constexpr std::array<MapStyle, 3> pictureStyles{MapStyle::standard, MapStyle::satellite, MapStyle::hybrid};

std::string mapTilesKey(MapStyle style) {
    return "mapTiles." + std::string(rawValue(style));
}

std::string keyWith(std::string_view key, std::string_view suffix) {
    return std::string(key) + std::string(suffix);
}

// What reading the stored lists cut: whether a name was, each list read to its
// most, and the records so read, as they were stored under their list's key.
struct Cuts {
    bool names = false;
    ListCuts lists;
    std::vector<std::pair<std::string, JSON>> records;
    std::size_t notShown = 0; // of the last list read: carried whole past its most
};

// The records of a stored list that decode, names capped and their lists read
// to their most (each such record noted in `cuts`); each one that does not,
// and each entry beyond the most a rider keeps, decoded or not, is kept as it
// was, to be written back unchanged (a value that is no list at all is kept
// as one). Those are carried through whole, so they are no cut, unless the
// parser read the list past them.
template <typename T>
std::vector<T> readRecords(const UserDefaults& defaults, std::string_view key, std::vector<JSON>& undecodable,
                           Cuts& cuts) {
    undecodable.clear();
    cuts.notShown = 0;
    const JSON* stored = defaults.value(key);
    if (!stored) return {};
    if (!stored->is_array()) {
        undecodable.push_back(*stored);
        return {};
    }
    if (stored->size() > mostSaved) {
        if (defaults.wasReadPast(key))
            cuts.lists.add(ListCut{std::string(key), mostSaved});
        else
            cuts.notShown = stored->size() - mostSaved;
    }
    std::vector<T> records;
    for (size_t i = 0; i < stored->size(); ++i) {
        const JSON& element = (*stored)[i];
        if (i >= mostSaved) {
            undecodable.push_back(element);
            continue;
        }
        try {
            const ListCutting lists;
            T record = T::fromJSON(element, std::string(key) + "[" + std::to_string(i) + "]");
            // A bike's reader cuts its name already; the stored one tells.
            const auto name = element.find("name");
            const bool nameCut = name != element.end() && name->is_string() &&
                                 characterCount(name->get_ref<const std::string&>()) > longestName;
            cuts.lists.add(lists.cuts());
            if (nameCut || !lists.cuts().empty()) cuts.records.emplace_back(key, element);
            cuts.names = cuts.names || nameCut;
            record.name = cappedText(record.name, longestName);
            records.push_back(std::move(record));
        } catch (const std::exception&) {
            undecodable.push_back(element);
        }
    }
    return records;
}

// What the parser read past within the bikes and looks: a record written back
// loses it. Any other setting not changed is written back as the file's own
// text, so what it read past there is no cut.
ReadPast recordsReadPast(const UserDefaults& defaults) {
    ReadPast past;
    for (const std::string_view key : {"bikes", "savedLooks"}) {
        const ReadPast within = defaults.readPastWithin(key);
        past.lists += within.lists;
        past.objects += within.objects;
    }
    return past;
}

// Whether a copy beside the file keeps every record that was cut, as it was
// stored. The same records cut again at a later start are kept by the copy
// made then, whatever else in the file changed since (another setting, say),
// so one cut makes one copy, told once. The copy is read as the file was,
// to the same most: whatever it holds costs no more than the file did.
bool keepsRecords(const std::filesystem::path& copy, const Cuts& cuts) {
    try {
        const JSON kept = parseJSONFile(copy, DefaultsWriter::largestFile, DefaultsWriter::mostEntries).value;
        return kept.is_object() &&
               std::all_of(cuts.records.begin(), cuts.records.end(), [&](const auto& record) {
                   const auto list = kept.find(record.first);
                   return list != kept.end() && list->is_array() &&
                          std::find(list->begin(), list->end(), record.second) != list->end();
               });
    } catch (const std::exception&) {
        return false;
    }
}

// The records, then the stored ones that could not be read, as they were;
// each record keeps what its stored form holds that this editor does not know.
template <typename T>
JSON writeRecords(const std::vector<T>& records, const std::vector<JSON>& undecodable, const JSON* stored) {
    JSON list = writeList(records, writeRecord);
    for (const JSON& element : undecodable)
        list.push_back(element);
    if (!stored || !stored->is_array()) return list;
    return keepingUnknown(*stored, std::move(list), [](const JSON& storedList) {
        for (const JSON& element : storedList) {
            try {
                T::fromJSON(element, "");
            } catch (const std::exception&) {
                // Kept whole among the undecodable ones.
            }
        }
    });
}

// An absolute path without NUL, as a folder; anything else is not a folder of ours.
std::optional<QString> folderPath(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) return std::nullopt;
    return QDir::cleanPath(path);
}

} // namespace

std::string_view rawValue(ImportCopy policy) {
    switch (policy) {
    case ImportCopy::never:
        return "never";
    case ImportCopy::removable:
        return "removable";
    case ImportCopy::always:
        return "always";
    }
    return "never";
}

std::optional<ImportCopy> importCopyNamed(std::string_view raw) {
    for (ImportCopy policy : allImportCopies)
        if (rawValue(policy) == raw) return policy;
    return std::nullopt;
}

AppSettings::AppSettings(QObject* parent) : AppSettings(UserDefaults::standardFile(), parent) {}

AppSettings::AppSettings(QString defaultsFile, QObject* parent)
    : QObject(parent), defaults_(std::move(defaultsFile)) {
    connect(&defaults_.writer(), &DefaultsWriter::writeFailed, this, &AppSettings::writeFailed);
    projectsFolder_ = loadFolder(projectsFolderKey).value_or(defaultFolder());
    exportsFolder_ = loadFolder(exportsFolderKey).value_or(defaultFolder());
    exportsPerProject_ = defaults_.boolean("exportsPerProject").value_or(true);
    const auto policy = defaults_.text("importCopy");
    importCopy_ = policy ? importCopyNamed(*policy).value_or(ImportCopy::never) : ImportCopy::never;
    Cuts cuts;
    savedLooks_ = readRecords<ImageLook>(defaults_, "savedLooks", undecodableLooks_, cuts);
    looksNotShown_ = cuts.notShown;
    bikes_ = readRecords<EngineProfile>(defaults_, "bikes", undecodableBikes_, cuts);
    bikesNotShown_ = cuts.notShown;
    // Lists and objects no reader names, cut by the parser, are told by their count.
    const ReadPast readPast = recordsReadPast(defaults_);
    cuts.lists.addParsed(readPast.lists, readPast.objects);
    namesCut_ = cuts.names;
    listsCut_ = cuts.lists;
    const bool parserCut = readPast.lists > 0 || readPast.objects > 0;
    if (!cuts.records.empty() || parserCut) {
        // A cut name or list written back would lose the whole one. Entries
        // the parser read past are in no record: only a copy of the same
        // bytes keeps them.
        format::KeepsAlready keeps;
        if (!parserCut) keeps = [&](const std::filesystem::path& copy) { return keepsRecords(copy, cuts); };
        try {
            const format::KeptCopy kept = keepWhole(defaults_.file(), keeps);
            if (kept.made) keptWhole_ = QFile::decodeName(kept.path.c_str());
        } catch (const format::CopyError& failure) {
            notKeptWhy_ = QString::fromStdString(failure.reason);
            defaults_.writer().hold(notKeptWhy_ + QStringLiteral(", so the file there is left as it is"));
        }
    }
    const QStringList recents = loadRecents(defaults_).value_or(listProjectFiles(projectsFolder_));
    // A file of another writer without the lists is not written only to add empty ones.
    if (!recents.isEmpty() || defaults_.value("recentProjectPaths") || !QFileInfo::exists(defaults_.file()))
        setRecentProjects(recents);
    for (MapStyle style : pictureStyles) {
        const QString stored = QString::fromStdString(defaults_.text(mapTilesKey(style)).value_or(""));
        if (isMapTilesTemplate(stored)) mapTiles_[style] = stored;
    }
}

QString AppSettings::mapTiles(MapStyle style) const {
    const auto found = mapTiles_.find(style);
    return found == mapTiles_.end() ? QString() : found->second;
}

bool AppSettings::isMapTilesTemplate(const QString& urlTemplate) {
    return urlTemplate.isEmpty() || geo::isTileTemplate(urlTemplate.toStdString());
}

bool AppSettings::setMapTiles(MapStyle style, const QString& urlTemplate) {
    const QString cleaned = urlTemplate.trimmed();
    if (style == MapStyle::route || !isMapTilesTemplate(cleaned)) return false;
    const bool changed = cleaned != mapTiles(style);
    if (cleaned.isEmpty()) {
        mapTiles_.erase(style);
        defaults_.remove(mapTilesKey(style));
    } else {
        mapTiles_[style] = cleaned;
        defaults_.set(mapTilesKey(style), cleaned.toStdString());
    }
    if (changed) emit mapTilesChanged();
    return true;
}

void AppSettings::setProjectsFolder(const QString& folder) {
    const QString cleaned = QDir::cleanPath(folder);
    const bool changed = cleaned != projectsFolder_;
    projectsFolder_ = cleaned;
    storeFolder(projectsFolder_, projectsFolderKey);
    if (changed) emit projectsFolderChanged();
}

void AppSettings::setExportsPerProject(bool perProject) {
    const bool changed = perProject != exportsPerProject_;
    exportsPerProject_ = perProject;
    defaults_.set("exportsPerProject", perProject);
    if (changed) emit exportsPerProjectChanged();
}

void AppSettings::setExportsFolder(const QString& folder) {
    const QString cleaned = QDir::cleanPath(folder);
    const bool changed = cleaned != exportsFolder_;
    exportsFolder_ = cleaned;
    storeFolder(exportsFolder_, exportsFolderKey);
    if (changed) emit exportsFolderChanged();
}

void AppSettings::setImportCopy(ImportCopy policy) {
    const bool changed = policy != importCopy_;
    importCopy_ = policy;
    defaults_.set("importCopy", std::string(rawValue(policy)));
    if (changed) emit importCopyChanged();
}

void AppSettings::setSavedLooks(std::vector<ImageLook> looks) {
    const bool changed = looks != savedLooks_;
    savedLooks_ = std::move(looks);
    storeLooks();
    if (changed) emit savedLooksChanged();
}

void AppSettings::setBikes(std::vector<EngineProfile> bikes) {
    const bool changed = bikes != bikes_;
    bikes_ = std::move(bikes);
    storeBikes();
    if (changed) emit bikesChanged();
}

void AppSettings::setRecentProjects(QStringList projects) {
    const bool changed = projects != recentProjects_;
    recentProjects_ = std::move(projects);
    storeRecents(defaults_, recentProjects_);
    if (changed) emit recentProjectsChanged();
}

QString AppSettings::defaultFolder() {
    // The XDG variable first: Qt reads only user-dirs.dirs.
    QString videos = qEnvironmentVariable("XDG_VIDEOS_DIR");
    if (!QDir::isAbsolutePath(videos))
        videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!QDir::isAbsolutePath(videos)) {
        const QString home = QDir::homePath();
        videos =
            QFileInfo(home + QStringLiteral("/Videos")).isDir() ? home + QStringLiteral("/Videos") : home;
    }
    return QDir::cleanPath(videos + QStringLiteral("/Vexa Editor"));
}

QString AppSettings::projectFolder(const QString& projectFile) const {
    if (projectFile.isEmpty()) return projectsFolder_ + QStringLiteral("/Untitled");
    const QFileInfo file(QDir::cleanPath(projectFile));
    const QString parent = file.absolutePath();
    const QString name = file.completeBaseName();
    if (QFileInfo(parent).fileName() == name) return parent;
    return QDir::cleanPath(parent + QLatin1Char('/') + name);
}

QString AppSettings::exportsFolderOfProject(const QString& projectFile) const {
    if (!exportsPerProject_) return exportsFolder_;
    return projectFolder(projectFile) + QStringLiteral("/exports");
}

QString AppSettings::prepare(const QString& folder) {
    QDir().mkpath(folder);
    return folder;
}

QString AppSettings::saveBike(const EngineProfile& bike) {
    const auto found =
        std::find_if(bikes_.begin(), bikes_.end(), [&](const EngineProfile& b) { return b.id == bike.id; });
    if (found != bikes_.end())
        *found = bike;
    else if (bikes_.size() >= mostSaved)
        return listLimitText(QStringLiteral("The editor"), mostSaved, QStringLiteral("bikes"), 1,
                             QStringLiteral("added"));
    else
        bikes_.push_back(bike);
    storeBikes();
    emit bikesChanged();
    return {};
}

QString AppSettings::addLook(ImageLook look) {
    if (savedLooks_.size() >= mostSaved)
        return listLimitText(QStringLiteral("The editor"), mostSaved, QStringLiteral("saved looks"), 1,
                             QStringLiteral("saved"));
    std::vector<ImageLook> looks = savedLooks_;
    looks.push_back(std::move(look));
    setSavedLooks(std::move(looks));
    return {};
}

void AppSettings::removeBike(const UUID& id) {
    std::erase_if(bikes_, [&](const EngineProfile& bike) { return bike.id == id; });
    storeBikes();
    emit bikesChanged();
}

QString AppSettings::startNotice() const {
    const QString cut = cutNotice();
    const QString notShown = notShownNotice();
    return cut.isEmpty() || notShown.isEmpty() ? cut + notShown : cut + u' ' + notShown;
}

QString AppSettings::notShownNotice() const {
    QStringList held;
    const QLocale locale;
    if (bikesNotShown_ > 0)
        held << (bikesNotShown_ == 1 ? tr("1 bike")
                                     : tr("%1 bikes").arg(locale.toString(qulonglong(bikesNotShown_))));
    if (looksNotShown_ > 0)
        held << (looksNotShown_ == 1 ? tr("1 saved look")
                                     : tr("%1 saved looks").arg(locale.toString(qulonglong(looksNotShown_))));
    if (held.isEmpty()) return {};
    return tr("%1 holds %2 past the %3 the editor shows; they are kept in the file as they are.")
        .arg(QDir::toNativeSeparators(defaults_.file()), held.join(tr(" and ")),
             locale.toString(qulonglong(mostSaved)));
}

QString AppSettings::cutNotice() const {
    const QString file = QDir::toNativeSeparators(defaults_.file());
    const QString cut = !listsCut_.empty()
                            ? tr("%1 %2").arg(file, listCutText(listsCut_))
                            : tr("Some bike or look names in %1 were longer than %2 characters and show "
                                 "shortened")
                                  .arg(file, QString::number(longestName));
    // A list's words end in a clause of their own.
    const QString then = !listsCut_.empty() ? tr(", and") : tr(";");
    if (!keptWhole_.isEmpty())
        return tr("%1%2 the whole file is kept as %3.").arg(cut, then, QDir::toNativeSeparators(keptWhole_));
    if (!notKeptWhy_.isEmpty())
        return tr("%1%2 %3, so that file is left as it is and changes are not saved.")
            .arg(cut, then, notKeptWhy_);
    if (!defaults_.wasUnreadable()) return {};
    if (defaults_.keptAs().isEmpty())
        return tr("Couldn't read the settings in %1. Bikes, saved looks and folders are back to their "
                  "defaults for now; that file is left as it is and changes are not saved.")
            .arg(file);
    return tr("Couldn't read the settings in %1. Bikes, saved looks and folders are back to their defaults; "
              "the old file is kept as %2.")
        .arg(file, QDir::toNativeSeparators(defaults_.keptAs()));
}

bool AppSettings::isDefault() const {
    const QString standard = defaultFolder();
    return projectsFolder_ == standard && exportsFolder_ == standard && exportsPerProject_ &&
           importCopy_ == ImportCopy::never;
}

void AppSettings::resetLocations() {
    setProjectsFolder(defaultFolder());
    setExportsFolder(defaultFolder());
    setExportsPerProject(true);
    setImportCopy(ImportCopy::never);
}

void AppSettings::noteRecent(const QString& projectFile) {
    setRecentProjects(withRecent(recentProjects_, projectFile));
}

QStringList AppSettings::existingRecents() const {
    return existingEntries(recentProjects_);
}

QStringList AppSettings::projectFiles(const QString& folder) {
    return listProjectFiles(folder);
}

QString AppSettings::safeName(const QString& name) {
    return safeFileName(name);
}

void AppSettings::storeFolder(const QString& folder, std::string_view key) {
    const std::string pathKey = keyWith(key, "Path");
    const std::string bookmarkKey = keyWith(key, "Bookmark");
    if (folder == defaultFolder()) {
        defaults_.remove(pathKey);
        defaults_.remove(bookmarkKey);
        return;
    }
    defaults_.set(pathKey, folder.toStdString());
    // A bookmark of an earlier folder would win over this path at the next start.
    const BookmarkData bookmark = folderPath(folder) ? Bookmark::make(folder.toStdString()) : BookmarkData{};
    if (bookmark.empty() || !defaults_.setData(bookmarkKey, bookmark)) defaults_.remove(bookmarkKey);
}

std::optional<QString> AppSettings::loadFolder(std::string_view key) const {
    if (const auto bookmark = defaults_.data(keyWith(key, "Bookmark")))
        if (const auto resolved = Bookmark::resolve(*bookmark))
            if (auto folder = folderPath(QString::fromStdString(resolved->string()))) return folder;
    if (const auto path = defaults_.text(keyWith(key, "Path")))
        return folderPath(QString::fromStdString(*path));
    return std::nullopt;
}

// A look or bike that JSON cannot hold is refused by the defaults, which keep
// the stored list as it was.
void AppSettings::storeLooks() {
    defaults_.set("savedLooks", writeRecords(savedLooks_, undecodableLooks_, defaults_.value("savedLooks")));
}

void AppSettings::storeBikes() {
    defaults_.set("bikes", writeRecords(bikes_, undecodableBikes_, defaults_.value("bikes")));
}

} // namespace vexa::app
