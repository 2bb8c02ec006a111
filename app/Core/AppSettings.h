#pragma once

#include "Core/CountCap.h"
#include "Core/TextCap.h"
#include "Core/UUID.h"
#include "Engine/EngineProfile.h"
#include "Render/ImageLook.h"
#include "Widgets/WidgetKind.h"
#include "app/Core/UserDefaults.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace vexa::app {

// When imported media is copied into the project.
enum class ImportCopy { never, removable, always };
inline constexpr std::array<ImportCopy, 3> allImportCopies{ImportCopy::never, ImportCopy::removable,
                                                           ImportCopy::always};
std::string_view rawValue(ImportCopy policy);
std::optional<ImportCopy> importCopyNamed(std::string_view raw);

// The preferences that outlive a project: folders, the import policy, saved
// looks, bikes and recent projects. Every change goes to the user's defaults,
// which write their file behind (flush() at the end); a change signal follows
// only when the value differs from the one held.
class AppSettings : public QObject {
    Q_OBJECT

  public:
    // The longest name of a bike or look, in characters: longer stored ones
    // are cut on reading, and the editors take no more.
    static constexpr qsizetype longestName = qsizetype(vexa::longestName);

    // Reads the defaults file of the XDG config folder.
    explicit AppSettings(QObject* parent = nullptr);
    explicit AppSettings(QString defaultsFile, QObject* parent = nullptr);

    // Also read and written by the model ("logo", "visibleLanes").
    UserDefaults& defaults() { return defaults_; }
    // Writes every change to the file now; false when that failed (reported
    // through writeFailed too, unless it was already).
    bool flush() { return defaults_.flush(); }
    // What the rider must hear once about the file read at the start: that it
    // could not be read and the settings are back to their defaults, or that
    // names or a list in it were cut, and where it was kept (said when the
    // copy is made) or why it could not be. Empty when it was read whole.
    QString startNotice() const;
    // Whether that notice is of names or lists shown shortened.
    bool wasShortened() const { return namesCut_ || !listsCut_.empty(); }

    // Folders are absolute directory paths without a trailing slash.
    const QString& projectsFolder() const { return projectsFolder_; }
    void setProjectsFolder(const QString& folder);
    bool exportsPerProject() const { return exportsPerProject_; }
    void setExportsPerProject(bool perProject);
    const QString& exportsFolder() const { return exportsFolder_; }
    void setExportsFolder(const QString& folder);
    ImportCopy importCopy() const { return importCopy_; }
    void setImportCopy(ImportCopy policy);
    const std::vector<ImageLook>& savedLooks() const { return savedLooks_; }
    void setSavedLooks(std::vector<ImageLook> looks);
    const std::vector<EngineProfile>& bikes() const { return bikes_; }
    void setBikes(std::vector<EngineProfile> bikes);
    // The tile-server URL template of each map style with pictures ("{z}",
    // "{x}" and "{y}" in an http or https URL); empty: that style draws the
    // plain panel and nothing is fetched. A template that could steer a fetch
    // elsewhere is refused: false, and the style keeps what it had.
    QString mapTiles(MapStyle style) const;
    bool setMapTiles(MapStyle style, const QString& urlTemplate);
    static bool isMapTilesTemplate(const QString& urlTemplate);

    // Project files, most recent first, at most ten, as they were noted.
    const QStringList& recentProjects() const { return recentProjects_; }
    void setRecentProjects(QStringList projects);

    // "Vexa Editor" in the user's Videos folder.
    static QString defaultFolder();
    // The folder that holds a project and what it writes: Trip/Trip.json lives
    // in Trip, Rides/Trip.json gets Rides/Trip. No file: "Untitled" in the
    // projects folder.
    QString projectFolder(const QString& projectFile) const;
    // Where the open project's exports go.
    QString exportsFolderOfProject(const QString& projectFile) const;
    // Creates the folder and its parents; a failure shows in the caller's own write.
    static QString prepare(const QString& folder);

    // A new bike or look is refused once the list holds the most it may; each
    // gives what was not saved, in words, or nothing.
    QString saveBike(const EngineProfile& bike);
    QString addLook(ImageLook look);
    void removeBike(const UUID& id);

    bool isDefault() const;
    void resetLocations();

    void noteRecent(const QString& projectFile);
    // The recent projects whose files exist now.
    QStringList existingRecents() const;
    static QStringList projectFiles(const QString& folder);
    static QString safeName(const QString& name);

  signals:
    void projectsFolderChanged();
    void exportsPerProjectChanged();
    void exportsFolderChanged();
    void importCopyChanged();
    void savedLooksChanged();
    void bikesChanged();
    void recentProjectsChanged();
    void mapTilesChanged();
    // A write of the defaults file failed; said once until one succeeds.
    void writeFailed(QString message);

  private:
    void storeFolder(const QString& folder, std::string_view key);
    std::optional<QString> loadFolder(std::string_view key) const;
    void storeLooks();
    void storeBikes();
    QString cutNotice() const;
    QString notShownNotice() const;

    UserDefaults defaults_;
    QString projectsFolder_;
    bool exportsPerProject_ = true;
    QString exportsFolder_;
    ImportCopy importCopy_ = ImportCopy::never;
    std::vector<ImageLook> savedLooks_;
    std::vector<EngineProfile> bikes_;
    // Stored records that could not be read: written back as they were.
    std::vector<JSON> undecodableLooks_;
    std::vector<JSON> undecodableBikes_;
    // Whether names were cut on reading; where the file was then kept whole,
    // when that copy was made now; why no copy could be kept, when it could
    // not (the file is then never written).
    bool namesCut_ = false;
    ListCuts listsCut_; // the lists read to their most
    // Stored bikes and looks past the most shown, carried through whole.
    std::size_t bikesNotShown_ = 0;
    std::size_t looksNotShown_ = 0;
    QString keptWhole_;
    QString notKeptWhy_;
    QStringList recentProjects_;
    std::map<MapStyle, QString> mapTiles_;
};

} // namespace vexa::app
