/*
 * Builds the sidebar's sections and keeps them in step with the model. Model and settings signals
 * lead to the sync methods, which bring a section's rows up to date and then call syncVisibility
 * to show or hide the boxes and renew the folder watch. Clicks and arrow keys go the other way:
 * they change the model's selection, whose signal comes back to syncSelection. Which items are
 * open is remembered here by id, apart from the rows, so a row made again opens as before. The
 * constructor has to create the widgets and the watch before it runs the syncs, which use them
 * all.
 */
#include "app/Window/RideList.h"

#include "app/Activity/ActivityRow.h"
#include "app/Activity/RowText.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/JobList.h"
#include "app/Engine/EngineTexts.h"
#include "app/Files/FileRows.h"
#include "app/Files/PlaceWatch.h"
#include "app/Files/ProjectFiles.h"
#include "app/Files/ReceivedMedia.h"
#include "app/Publish/PostRow.h"
#include "app/Window/MissingRow.h"
#include "app/Window/PhotoColumn.h"
#include "app/Window/PhotoRow.h"
#include "app/Window/PostColumn.h"
#include "app/Window/ProgressRows.h"
#include "app/Window/RideRow.h"
#include "app/Window/RowStack.h"
#include "app/Window/TreeRow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <limits>
#include <utility>

namespace vexa::app {

// One titled block of the list. Its widgets belong to Qt's parent chain under content_, while the
// struct itself is held by sectionList_. The constructor sets `rows` to null for photos and posts,
// whose column widgets take its place, so code for those two must not touch it.
struct RideList::Section {
    QWidget* box = nullptr;
    QLabel* header = nullptr;
    RowStack* rows = nullptr;
};

namespace {

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Appends the entries' rows to `order`, an entry without a row yet getting one
// from `makeRow` while `mayMake` lasts (one less for each); the rows of entries
// no longer listed go. Whether entries were left without a row.
template <class Entries, class Row, class IdOf, class MakeRow>
bool listRows(const Entries& entries, IdOf idOf, std::map<UUID, Row*>& rows, MakeRow makeRow,
              std::vector<QWidget*>& order, size_t& mayMake) {
    // Ids seen in this pass, noted even for entries that get no row yet; whatever is in `rows` but
    // not in here is deleted below.
    std::set<UUID> listed;
    bool left = false;
    for (const auto& entry : entries) {
        const UUID id = std::invoke(idOf, entry);
        listed.insert(id);
        auto found = rows.find(id);
        if (found == rows.end()) {
            if (mayMake == 0) {
                // The loop goes on after the allowance is used up: later entries may already have
                // rows, which must be listed and ordered or they would be deleted as gone.
                left = true;
                continue;
            }
            // The count is the caller's own variable, so two calls in a row share one allowance.
            // With 3 left and 5 new entries, three rows are made, two entries wait and the result
            // is true.
            --mayMake;
            found = rows.emplace(id, makeRow(entry)).first;
        }
        order.push_back(found->second);
    }
    // Rows in `order` all belong to listed ids, so no pointer deleted here is left in it. Deleting
    // a widget also takes it out of its parent.
    std::erase_if(rows, [&listed](const auto& row) {
        if (listed.contains(row.first)) return false;
        delete row.second;
        return true;
    });
    return left;
}

// A file's row in a section is indented like an item's files.
void indentAsFile(QWidget* row) {
    row->setContentsMargins(20, 2, 6, 2);
}

void addFileRow(RowStack* rows, QWidget* row) {
    indentAsFile(row);
    rows->append(row);
}

} // namespace

// Members are initialised in the order they are declared, so content_ has to be declared before
// sections_, the layout built on it. content_ starts without a parent and is owned by the scroll
// area from setWidget on.
RideList::RideList(AppModel& model, const LaunchOptions& options, QWidget* parent)
    : QWidget(parent), model_(model), expandFiles_(options.flag(QStringLiteral("--expand-files"))),
      scroll_(new QScrollArea(this)), content_(new QWidget), sections_(new QVBoxLayout(content_)) {
    setObjectName(QStringLiteral("sidebar"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(content_);
    // The list itself takes the keyboard focus, so the arrow keys reach keyPressEvent and move the
    // selection instead of scrolling the area.
    scroll_->setFocusPolicy(Qt::NoFocus);
    content_->setObjectName(QStringLiteral("sidebarContent"));
    content_->setAutoFillBackground(true);
    content_->setBackgroundRole(QPalette::Base);
    sections_->setContentsMargins(6, 6, 6, 6);
    sections_->setSpacing(10);
    layout->addWidget(scroll_, 1);

    // The order of these calls is the order on screen and in sectionTitles. The references stay
    // good as sections are added, since the list holds pointers and not the structs.
    rides_ = &addSection(tr("Rides"));
    data_ = &addSection(tr("Data"));
    photos_ = &addSection(tr("Photos"));
    music_ = &addSection(tr("Music"));
    posts_ = &addSection(tr("Publish"));
    exports_ = &addSection(tr("Exports"));
    // Takes up the spare height so the sections stay at the top. A section added after this would
    // land below the stretch.
    sections_->addStretch(1);
    // An entry with a null photo stands for one that is not loaded: it gets a missing row, and no
    // thumbnail is requested or dropped for it.
    photoColumn_ = new PhotoColumn(
        *scroll_,
        [this](const PhotoColumn::Entry& entry, QWidget* parent) -> QWidget* {
            if (entry.photo) return makePhotoRow(*entry.photo, parent);
            return makeMissingRow(entry.id, entry.missingFile, parent);
        },
        [this](const UUID& id) { return isExpanded(id); },
        [this](const PhotoColumn::Entry& entry, bool shown) {
            if (!entry.photo) return;
            if (shown)
                model_.showPhotoThumbnail(*entry.photo);
            else
                model_.hidePhotoThumbnail(*entry.photo);
        },
        photos_->box);
    // The photos, loaded and missing, are the column's rows alone.
    delete std::exchange(photos_->rows, nullptr);
    photos_->box->layout()->addWidget(photoColumn_);
    // A post's row is made anew only when what it shows changed: a keystroke
    // in a post's text touches no row, one in its name touches that row alone.
    postColumn_ = new PostColumn(
        *scroll_, model_.posts(),
        [this](const PublishPost& post, bool outOfDate, QWidget* parent) {
            auto* row = new PostRow(post, outOfDate, parent);
            indentAsFile(row);
            connect(row, &PostRow::clicked, this, [this](const UUID& id) {
                // The post is chosen before the mode changes, so whatever reacts to the switch
                // already finds it selected.
                model_.posts().setSelectedPostID(id);
                if (model_.mode() != WorkspaceMode::publish) model_.setMode(WorkspaceMode::publish);
            });
            return row;
        },
        posts_->box);
    delete std::exchange(posts_->rows, nullptr);
    posts_->box->layout()->addWidget(postColumn_);

    // The progress rows live inside the rides' box and vanish with it, which is why syncVisibility
    // looks at running work before it hides that box.
    progress_ = new QWidget(rides_->box);
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(0);
    copyRow_ =
        new StopProgressRow(QStringLiteral("copyRow"), tr("Stop copying (nothing is imported)"), progress_);
    photosRow_ = new SpinnerRow(QString(), progress_);
    telemetryRow_ = new SpinnerRow(tr("Reading telemetry…"), progress_);
    lineUpRow_ = new SpinnerRow(tr("Lining up activity data…"), progress_);
    engineRow_ =
        new StopProgressRow(QStringLiteral("engineJobsRow"), tr("Stop reading the engine sound"), progress_);
    for (QWidget* row :
         std::initializer_list<QWidget*>{copyRow_, photosRow_, telemetryRow_, lineUpRow_, engineRow_})
        progressLayout->addWidget(row);
    rides_->box->layout()->addWidget(progress_);
    connect(copyRow_, &StopProgressRow::stopRequested, this, [this] {
        // The job is looked up at the click, since the row outlives any one copy; there is none if
        // the copy has just ended.
        if (Job* copy = model_.copyJob()) copy->cancel();
    });
    connect(engineRow_, &StopProgressRow::stopRequested, &model_, &AppModel::stopEngine);

    connect(&model_, &AppModel::ridesChanged, this, &RideList::syncRides);
    connect(&model_, &AppModel::activitiesChanged, this, &RideList::syncActivities);
    // With no interval the timer fires once control is back in the event loop, so input and
    // painting get their turn between two parts of a long activity list.
    activitiesLeft_.setSingleShot(true);
    activitiesLeft_.setInterval(0);
    connect(&activitiesLeft_, &QTimer::timeout, this, &RideList::syncActivities);
    connect(&model_, &AppModel::photosChanged, this, &RideList::syncPhotos);
    connect(&model_, &AppModel::musicChanged, this, &RideList::syncMusic);
    for (auto signal : {&PostsModel::postsChanged, &PostsModel::outOfDateChanged})
        connect(&model_.posts(), signal, this, &RideList::syncPosts);
    // The revision stands for a change in the exports, the other three signals for a possible
    // change of their folder. syncExports compares both, so a signal that changes neither makes no
    // rows.
    connect(&model_, &AppModel::exportsRevisionChanged, this, &RideList::syncExports);
    connect(&model_, &AppModel::projectURLChanged, this, &RideList::syncExports);
    connect(&model_.settings(), &AppSettings::exportsPerProjectChanged, this, &RideList::syncExports);
    connect(&model_.settings(), &AppSettings::exportsFolderChanged, this, &RideList::syncExports);
    for (auto signal :
         {&AppModel::photosCopyingChanged, &AppModel::photosProgressChanged, &AppModel::importingChanged,
          &AppModel::aligningChanged, &AppModel::engineJobsChanged})
        connect(&model_, signal, this, &RideList::syncProgress);
    connect(&model_.jobs(), &JobList::jobsChanged, this, &RideList::syncProgress);
    // A job's own change matters here only for a media copy; without the test every step of a
    // running export would go through all the progress rows.
    connect(&model_.jobs(), &JobList::jobChanged, this, [this](Job* job) {
        if (job->kind() == Job::Kind::mediaCopy) syncProgress();
    });
    // Has to exist before the first sync below, because syncVisibility hands it the files to
    // watch.
    places_ = new PlaceWatch(this);
    connect(places_, &PlaceWatch::changed, this, &RideList::refreshPlaces);
    connect(&model_, &AppModel::projectURLChanged, this, &RideList::refreshPlaces);
    connect(&model_.settings(), &AppSettings::projectsFolderChanged, this, &RideList::refreshPlaces);
    // Entries that are not loaded appear as missing rows among the rides, the activities and the
    // photos, so all three lists are brought up to date.
    connect(&model_, &AppModel::unloadedChanged, this, [this] {
        syncRides();
        syncActivities();
        syncPhotos();
    });
    connect(&model_, &AppModel::selectedRideIDChanged, this, &RideList::syncSelection);
    connect(&model_, &AppModel::selectedPhotoIDChanged, this, &RideList::syncSelection);
    connect(&model_, &AppModel::overlayChanged, this, [this] {
        // The cast holds because makeRideRow, the one source of rows for this map, puts a RideRow
        // in each. Missing rides are kept in another map and show no units.
        for (auto& [id, row] : rideRows_)
            static_cast<RideRow*>(row->label())->setUnits(model_.overlay().units);
    });
    // The signals tell of later changes only, so what the model already holds is taken over here.
    syncRides();
    syncActivities();
    syncPhotos();
    syncMusic();
    syncPosts();
    syncExports();
    syncProgress();
}

// Defined here and not in the header because destroying the section list needs the complete
// Section type.
RideList::~RideList() = default;

// Adds a section below those already there and returns it; sectionList_ keeps it alive as long as
// the list.
RideList::Section& RideList::addSection(const QString& title) {
    auto section = std::make_unique<Section>();
    section->box = new QWidget(content_);
    auto* layout = new QVBoxLayout(section->box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    section->header = new QLabel(title, section->box);
    section->header->setObjectName(QStringLiteral("sectionHeader"));
    QFont font = section->header->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    section->header->setFont(font);
    section->header->setForegroundRole(QPalette::PlaceholderText);
    section->header->setContentsMargins(6, 0, 0, 2);
    section->rows = new RowStack(1, section->box);
    layout->addWidget(section->header);
    layout->addWidget(section->rows);
    sections_->addWidget(section->box);
    sectionList_.push_back(std::move(section));
    return *sectionList_.back();
}

// Each pair is a file's path and the name of its symbol. The new widget belongs to `parent`.
QWidget* RideList::fileList(QWidget* parent, const std::vector<std::pair<QString, QString>>& files) const {
    auto* list = new QWidget(parent);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(4, 0, 0, 2);
    layout->setSpacing(3);
    for (const auto& [file, symbol] : files)
        layout->addWidget(new FileRow(file, symbol, locator(), list));
    return list;
}

// The project's folder is worked out at each call, so rows already made follow a changed project
// or projects folder on their next refresh. The function holds the model by reference and not this
// list, so it must not outlive the model.
std::function<FileLocation(const QString&)> RideList::locator() const {
    return [&model = model_](const QString& file) {
        return fileLocation(file, model.settings().projectFolder(model.projectURL().value_or(QString())),
                            VolumeProbe::system());
    };
}

// The launch flag wins over the remembered ids: with it an item stays open even after a request to
// close it.
bool RideList::isExpanded(const UUID& id) const {
    return expandFiles_ || expanded_.contains(id);
}

// The id is remembered even when no row exists for it now, as with a photo out of view; the photo
// column asks isExpanded through the callback it was given.
void RideList::setExpanded(const UUID& id, bool expanded) {
    if (expanded)
        expanded_.insert(id);
    else
        expanded_.erase(id);
    // The row is given isExpanded and not `expanded`, so that the launch flag keeps its say.
    for (auto* rows : {&rideRows_, &activityRows_})
        if (auto found = rows->find(id); found != rows->end()) found->second->setExpanded(isExpanded(id));
    if (TreeRow* photo = photoColumn_->row(id)) photo->setExpanded(isExpanded(id));
    // An opened or closed photo row changes height, so the photos below it have to move.
    photoColumn_->relayout();
    watchShownFolders();
}

// Works from the top down and compares each place with the wanted row. With A, B, C in place and
// A, X, B, C wanted, X goes in at 1, and B and C then already stand right. Rows past the end of
// `order` are not looked at, so those of removed entries must be deleted first, as listRows does.
void RideList::placeRows(Section& section, const std::vector<QWidget*>& order) {
    // Only rows out of place move: adding one item touches one row.
    for (int i = 0; i < int(order.size()); ++i)
        if (section.rows->at(i) != order[size_t(i)]) section.rows->insert(i, order[size_t(i)]);
}

void RideList::syncRides() {
    std::vector<QWidget*> order;
    size_t mayMake = std::numeric_limits<size_t>::max(); // the rides are few
    listRows(
        model_.rides(), &RideItem::id, rideRows_, [this](RideItem* ride) { return makeRideRow(*ride); },
        order, mayMake);
    // Appends to the same order as the call above, so missing rides stand below the loaded ones.
    listRows(
        model_.unloaded().rides, &UnloadedEntries::Ride::id, keptRideRows_,
        [this](const UnloadedEntries::Ride& kept) {
            // A ride may have several paths; the first stands for it, and an entry with none gets
            // an empty text.
            return makeMissingRow(kept.id,
                                  kept.entry.paths.empty() ? QString()
                                                           : QString::fromStdString(kept.entry.paths.front()),
                                  rides_->box);
        },
        order, mayMake);
    placeRows(*rides_, order);
    // Follows the placing of the rows, so a selected ride whose row was made just now can be
    // marked and scrolled to.
    syncSelection();
    syncVisibility();
}

void RideList::syncActivities() {
    // A thousand activity files listed at once made their rows in one turn and
    // held the window most of a second: a part is made each turn, in order.
    std::vector<QWidget*> order;
    // Loaded and missing activities draw on this one allowance. Were it 50 with 120 new files,
    // three turns would make 50, 50 and 20 rows, and the last would not start the timer again.
    size_t mayMake = activityRowsPerTurn;
    const bool loadedLeft = listRows(
        model_.activities(), &ActivityItem::id, activityRows_,
        [this](ActivityItem* activity) { return makeActivityRow(*activity); }, order, mayMake);
    const bool keptLeft = listRows(
        model_.unloaded().activities, &UnloadedEntries::Activity::id, keptActivityRows_,
        [this](const UnloadedEntries::Activity& kept) {
            return makeMissingRow(kept.id, QString::fromStdString(kept.entry.path), data_->box);
        },
        order, mayMake);
    placeRows(*data_, order);
    syncVisibility();
    // Each pass reads the model afresh, so changes between two turns are taken in. Starting a
    // timer that is already waiting restarts it, so several changes in one turn still lead to one
    // further pass.
    if (loadedLeft || keptLeft) activitiesLeft_.start();
}

void RideList::syncPhotos() {
    std::vector<PhotoColumn::Entry> entries;
    const auto& kept = model_.unloaded().photos;
    entries.reserve(size_t(model_.photos().size()) + kept.size());
    for (PhotoItem* photo : model_.photos())
        entries.push_back({photo->id(), photo, {}});
    // The null photo is what marks the entry as missing for the column's callbacks.
    for (const auto& photo : kept)
        entries.push_back({photo.id, nullptr, QString::fromStdString(photo.entry.path)});
    photoColumn_->setEntries(std::move(entries));
    // A selected photo can be scrolled to only once the column knows its entries, so this comes
    // after setEntries.
    syncSelection();
    syncVisibility();
}

void RideList::syncMusic() {
    // There is at most one music file, so its row is simply made anew instead of being matched by
    // id.
    music_->rows->clear();
    if (const auto& music = model_.music())
        addFileRow(music_->rows,
                   new FileRow(pathText(music->url), QStringLiteral("music.note"), locator(), music_->box));
    syncVisibility();
}

void RideList::syncPosts() {
    postColumn_->sync();
    syncVisibility();
}

void RideList::syncExports() {
    const QString folder = model_.settings().exportsFolderOfProject(model_.projectURL().value_or(QString()));
    // Folder and revision together stand for the content of the section; while both are the same
    // the rows are kept. New exports in the same folder therefore show up only when the revision
    // changes.
    const std::pair<QString, int64_t> key{folder, model_.exportsRevision()};
    if (exportsKey_ == key) return;
    exportsKey_ = key;
    exports_->rows->clear();
    for (const QString& file : ProjectFiles::of(model_).exportFiles())
        addFileRow(exports_->rows, new ExportRow(file, exports_->box));
    syncVisibility();
}

// Brings all the progress rows up to date at once, whichever signal came. Their visibility is set
// before syncVisibility, which shows the block when at least one row is to be seen.
void RideList::syncProgress() {
    const Job* copy = model_.copyJob();
    if (copy) {
        // A copy that has no progress to report yet counts as 0.
        const double fraction = copy->progress().value_or(0);
        copyRow_->show(fraction, copyPercentLine(fraction),
                       copy->step() ? copyFileLine(*copy->step()) : QString());
    }
    copyRow_->setVisible(copy != nullptr);
    const auto& jobs = model_.engineJobs();
    // The bar and percentage follow the first job alone, while the name line is made from the
    // whole list. The test also guards front(), which an empty list does not allow.
    if (!jobs.empty())
        engineRow_->show(jobs.front().progress, EngineTexts::jobsPercentLine(jobs.front().progress),
                         EngineTexts::jobsNameLine(jobs));
    engineRow_->setVisible(!jobs.empty());
    photosRow_->setText(photosCopyLine(model_.photosProgress()));
    // This and the two below are counts of work under way, so a row stays until the last of its
    // kind has ended.
    photosRow_->setVisible(model_.photosCopying() >= 1);
    telemetryRow_->setVisible(model_.importing() >= 1);
    lineUpRow_->setVisible(model_.aligning() >= 1);
    syncVisibility();
}

void RideList::refreshPlaces() {
    // The search goes through all levels, so it also finds file rows nested inside opened items.
    for (FileRow* row : content_->findChildren<FileRow*>())
        row->refresh();
    watchShownFolders();
}

// Hands over the complete list of files each time, so callers need not track which rows came or
// went.
void RideList::watchShownFolders() {
    QStringList files;
    for (const FileRow* row : content_->findChildren<FileRow*>())
        files << row->file();
    places_->watchFoldersOf(files);
}

void RideList::syncVisibility() {
    watchShownFolders(); // rows come and go with every list change
    const UnloadedEntries& kept = model_.unloaded();
    const bool photosShown = !model_.photos().isEmpty() || !kept.photos.empty();
    // The rides' box goes only when photos are all there is to show. An empty project keeps its
    // heading; one with three photos and no rides hides it, until an import or a copy starts and
    // its progress row needs the box.
    const bool ridesHidden = model_.rides().isEmpty() && kept.rides.empty() && photosShown &&
                             model_.importing() == 0 && model_.photosCopying() == 0 && !model_.copyJob();
    rides_->box->setVisible(!ridesHidden);
    // isVisibleTo tells whether the row itself is hidden, whatever its parents are. isVisible
    // would be false for every row while progress_ is hidden, so the block could never come back.
    progress_->setVisible(copyRow_->isVisibleTo(progress_) || photosRow_->isVisibleTo(progress_) ||
                          telemetryRow_->isVisibleTo(progress_) || lineUpRow_->isVisibleTo(progress_) ||
                          engineRow_->isVisibleTo(progress_));
    data_->box->setVisible(!model_.activities().isEmpty() || !kept.activities.empty());
    photos_->box->setVisible(photosShown);
    music_->box->setVisible(model_.music().has_value());
    posts_->box->setVisible(!model_.posts().list().empty());
    exports_->box->setVisible(exports_->rows->count() > 0);
}

// Marks the selected row and scrolls to it once for each new selection, so later list changes do
// not pull the view back. If the item has no row or place yet, shownSelection_ keeps its old value
// and the next sync tries again; this happens at the start, when syncRides runs before the photos
// are listed.
void RideList::syncSelection() {
    const std::optional<UUID> selected = model_.listSelection();
    TreeRow* row = selected ? this->row(*selected) : nullptr;
    if (row != selectedRow_) {
        if (selectedRow_) selectedRow_->setSelected(false);
        selectedRow_ = row;
        if (row) row->setSelected(true);
    }
    // Scrolling to a photo out of view makes its row, selected as it is made.
    if (selected != shownSelection_ && (!selected || showSelected(*selected))) shownSelection_ = selected;
}

// Photos are asked for by rectangle, since one out of view may have no row widget. Returns false
// when the id is nowhere in the list, which leaves the scroll pending in syncSelection.
bool RideList::showSelected(const UUID& id) {
    if (const auto rect = photoColumn_->rowRect(id)) {
        const QPoint center = photoColumn_->mapTo(content_, rect->center());
        // Half the height as margin brings the whole row into view: a row 40 high with its center
        // at 500 asks for 480 to 520.
        scroll_->ensureVisible(center.x(), center.y(), 0, rect->height() / 2);
        return true;
    }
    TreeRow* row = this->row(id);
    if (row) scroll_->ensureWidgetVisible(row, 0, 0);
    return row != nullptr;
}

// Null for a photo can mean just that its row is not made at present, not that the photo is gone.
TreeRow* RideList::row(const UUID& id) const {
    for (const auto* rows : {&rideRows_, &activityRows_})
        if (auto found = rows->find(id); found != rows->end()) return found->second;
    return photoColumn_->row(id);
}

TreeRow* RideList::makeRideRow(RideItem& ride) {
    auto* label = new RideRow(model_, ride, model_.overlay().units);
    // The builder holds the ride by reference and reads its paths when it is called, so the row
    // must not outlive the ride. Camera files come first, then the GPX file if there is one.
    auto* row = new TreeRow(label, [this, &ride](QWidget* parent) {
        std::vector<std::pair<QString, QString>> files;
        for (const auto& url : ride.cameraRide()->urls())
            files.emplace_back(pathText(url), QStringLiteral("film"));
        if (const auto& gpx = ride.ride()->gpxURL())
            files.emplace_back(pathText(*gpx),
                               QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"));
        return fileList(parent, files);
    });
    connectItemRow(row, ride.id(), true);
    return row;
}

TreeRow* RideList::makeActivityRow(ActivityItem& activity) {
    auto* row = new TreeRow(new ActivityRow(model_, activity), [this, &activity](QWidget* parent) {
        return fileList(parent, {{pathText(activity.url()), QStringLiteral("waveform.path.ecg")}});
    });
    // An activity row can be opened and has a menu, but pressing it does not change the selection.
    connectItemRow(row, activity.id(), false);
    return row;
}

TreeRow* RideList::makePhotoRow(PhotoItem& photo, QWidget* parent) {
    auto* row = new TreeRow(
        new PhotoRow(photo),
        [this, &photo](QWidget* files) {
            return fileList(files, {{pathText(photo.photo()->url()), QStringLiteral("photo")}});
        },
        parent);
    connectItemRow(row, photo.id(), true);
    // The column may make this row long after the photo was selected, so the row is marked here.
    // Noting it in selectedRow_ lets the next syncSelection unmark it.
    if (model_.listSelection() == photo.id()) {
        selectedRow_ = row;
        row->setSelected(true);
    }
    return row;
}

MissingRow* RideList::makeMissingRow(const UUID& id, const QString& file, QWidget* parent) {
    auto* row = new MissingRow(file, parent);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](const QPoint& at) {
        // The menu is asked for by id at the click, and an id without a menu shows nothing. popup
        // returns at once, so the handler does not wait for a choice.
        if (QMenu* menu = menuFor(id)) menu->popup(row->mapToGlobal(at));
    });
    return row;
}

// The connections hold a copy of the id and go through setExpanded and the model, so the state
// outlasts the row. `selects` says whether a press selects the item.
void RideList::connectItemRow(TreeRow* row, const UUID& id, bool selects) {
    row->setExpanded(isExpanded(id));
    connect(row, &TreeRow::expansionRequested, this, [this, id](bool open) { setExpanded(id, open); });
    if (selects)
        connect(row, &TreeRow::pressed, this, [this, id] {
            // Takes the focus so the arrow keys work on the list right after a click.
            setFocus(Qt::MouseFocusReason);
            model_.setListSelection(id);
        });
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](const QPoint& at) {
        if (QMenu* menu = menuFor(id)) menu->popup(row->mapToGlobal(at));
    });
}

QStringList RideList::sectionTitles() const {
    QStringList titles;
    // Asks for visibility within content_, so the titles are right even while the window itself is
    // not shown.
    for (const auto& section : sectionList_)
        if (section->box->isVisibleTo(content_)) titles.append(section->header->text());
    return titles;
}

QStringList RideList::progressTexts() const {
    QStringList texts;
    // Rows keep their last texts while hidden, so each is checked before its text is taken.
    if (!progress_->isVisibleTo(content_)) return texts;
    if (copyRow_->isVisibleTo(progress_)) texts << copyRow_->percentText() << copyRow_->fileText();
    for (SpinnerRow* row : {photosRow_, telemetryRow_, lineUpRow_})
        if (row->isVisibleTo(progress_)) texts << row->text();
    if (engineRow_->isVisibleTo(progress_)) texts << engineRow_->percentText() << engineRow_->fileText();
    return texts;
}

// Steps through the loaded rides and then the photos, in the order shown; activities and missing
// entries are passed over.
void RideList::moveSelection(int step) {
    std::vector<UUID> selectable;
    for (RideItem* ride : model_.rides())
        selectable.push_back(ride->id());
    for (PhotoItem* photo : model_.photos())
        selectable.push_back(photo->id());
    // Needed for the clamp below, whose upper bound would be -1 for an empty list, under its lower
    // bound of 0.
    if (selectable.empty()) return;
    const std::optional<UUID> current = model_.listSelection();
    auto at = current ? std::find(selectable.begin(), selectable.end(), *current) : selectable.end();
    // Without a selection in the list, Down starts before the first item and Up after the last.
    // With 5 items, Up gives 5 - 1 = 4, the last; Down from 4 gives 5 and is held at 4, so the
    // ends do not wrap.
    long index = at == selectable.end() ? (step > 0 ? -1 : long(selectable.size()))
                                        : long(std::distance(selectable.begin(), at));
    index = std::clamp(index + step, 0L, long(selectable.size()) - 1);
    model_.setListSelection(selectable[size_t(index)]);
}

void RideList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        moveSelection(-1);
        return;
    case Qt::Key_Down:
        moveSelection(1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Left:
        // Right opens and Left closes the selected item; without a selection the key is still used
        // up here.
        if (const auto selected = model_.listSelection())
            setExpanded(*selected, event->key() == Qt::Key_Right);
        return;
    default:
        // The base class ignores keys it has no use for, so they go on to the parent.
        QWidget::keyPressEvent(event);
    }
}

void RideList::dragEnterEvent(QDragEnterEvent* event) {
    // A drag left unaccepted here brings no drop, so dropEvent imports without asking again.
    if (canImportDrop(*event->mimeData())) event->acceptProposedAction();
}

void RideList::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    importDrop(model_, *event->mimeData());
}

} // namespace vexa::app
