/*
 * Holds the state and commands that views use to read and change the open project, split into
 * parts such as media_, compare_ and status_. A command writes its part first and then emits the
 * matching signal, so whoever listens reads the new value. The visible lanes, the logo and the
 * recent projects also go to settings_, and the constructor reads the lanes and the logo back. Two
 * signals feed work inside the model: projectURLChanged makes the posts load, and overlayChanged
 * lets relinkInUnits rebuild the activity lanes.
 */
#include "app/Core/AppModel.h"

#include "Activity/ActivityFile.h"
#include "Core/CountCap.h"
#include "Core/KnownKeys.h"
#include "app/Core/ActivityClipsWatch.h"
#include "app/Core/AppSettings.h"
#include "app/Core/EditedWatch.h"
#include "app/Core/JobList.h"
#include "app/Core/ListLimit.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <array>

namespace vexa::app {

namespace {

constexpr int toastMilliseconds = 2000;

} // namespace

// PostsModel gets the model while it is still being built: the parts from media_ to prompt_ exist
// by then, but toastClock_, openProject_ and the other members declared after posts_ do not, and
// the stored logo and lanes are filled in only by the body below.
AppModel::AppModel(QObject* parent)
    : QObject(parent), settings_(new AppSettings(this)), jobs_(new JobList(this)),
      posts_(new PostsModel(*this)) {
    look_.overlay = initialOverlay(settings_->defaults());
    workspace_.visibleLanes = savedLanes(settings_->defaults());
    // linkedUnits_ has no initial value of its own, so it must be set before relinkInUnits first
    // compares it. A later overlay change that keeps the units, such as a new logo, then rebuilds
    // nothing.
    linkedUnits_ = look_.overlay.units;
    new EditedWatch(*this);
    new ActivityClipsWatch(*this);
    connect(this, &AppModel::projectURLChanged, posts_, &PostsModel::loadPosts);
    // With the model as the timer's context, a toast still waiting when the model is destroyed
    // never calls back into it.
    toastClock_ = [this](int milliseconds, std::function<void()> then) {
        QTimer::singleShot(milliseconds, this, std::move(then));
    };
    // The whole message stays until read: a toast fades and is cut before the file's name.
    connect(settings_, &AppSettings::writeFailed, this,
            [this](const QString& message) { setErrorMessage(message, ErrorHeading::save); });
    if (const QString notice = settings_->startNotice(); !notice.isEmpty())
        setErrorMessage(notice, settings_->wasShortened() ? ErrorHeading::shortened : ErrorHeading::read);
    connect(this, &AppModel::overlayChanged, this, &AppModel::relinkInUnits);
}

// Child objects are deleted by QObject's destructor, after the state parts held by value are gone.
// Work that needs both has to happen in this body.
AppModel::~AppModel() {
    posts_->flush(); // while the posts can still be resolved
    generationStop_.request_stop();
    stopTasks(); // a render's worker removes its part file and writes nothing more
}

Job* AppModel::copyJob() const {
    return jobs_->running(Job::Kind::mediaCopy);
}

// Restores only the logo; the rest of the overlay keeps its defaults. A stored logo that cannot be
// parsed counts as none.
OverlayConfig AppModel::initialOverlay(const UserDefaults& defaults) {
    OverlayConfig overlay;
    const JSON* stored = defaults.value("logo");
    if (!stored) return overlay;
    try {
        overlay.logo = LogoOverlay::fromJSON(*stored, "logo");
    } catch (const std::exception&) {
        overlay.logo = std::nullopt;
    }
    return overlay;
}

std::set<DataLaneKind> AppModel::savedLanes(const UserDefaults& defaults) {
    const JSON* stored = defaults.value("visibleLanes");
    const bool isTextList =
        stored && stored->is_array() &&
        std::all_of(stored->begin(), stored->end(), [](const JSON& v) { return v.is_string(); });
    // A missing value, or one that is not a list of texts alone, gives the default lanes. An empty
    // list passes the test above and gives no lanes, so a choice to hide them all is kept.
    if (!isTextList) return {DataLaneKind::lean, DataLaneKind::audio};
    std::set<DataLaneKind> lanes;
    for (const JSON& name : *stored) {
        // Unknown names are passed over: a list of "audio" and an unknown name gives the audio
        // lane alone.
        if (auto kind = dataLaneKind(name.get<std::string>())) lanes.insert(*kind);
    }
    return lanes;
}

void AppModel::setVisibleLanes(std::set<DataLaneKind> lanes) {
    assignCompared(this, workspace_.visibleLanes, std::move(lanes), &AppModel::visibleLanesChanged);
    // The names come from the stored set, because `lanes` has been moved from.
    std::vector<std::string> names;
    for (DataLaneKind kind : workspace_.visibleLanes)
        names.emplace_back(rawValue(kind));
    std::sort(names.begin(), names.end());
    settings_->defaults().set("visibleLanes", names);
}

void AppModel::setProjectURL(std::optional<Path> url) {
    if (openProject_.setURL(url)) emit projectURLChanged();
    if (url) settings_->noteRecent(*url);
}

void AppModel::setLogo(std::optional<LogoOverlay> logo) {
    look_.overlay.logo = logo;
    emit overlayChanged();
    bool stored = false;
    if (logo) {
        try {
            JSON written = logo->toJSON();
            if (const JSON* before = settings_->defaults().value("logo"))
                written = keepingUnknown(*before, std::move(written),
                                         [](const JSON& json) { LogoOverlay::fromJSON(json, "logo"); });
            stored = settings_->defaults().set("logo", std::move(written));
        } catch (const std::exception&) {
            stored = false;
        }
    }
    // Reached with no logo to keep, or when writing it failed or threw. Removing the key stops an
    // earlier logo from coming back at the next start; the overlay in memory keeps what was set
    // above.
    if (!stored) settings_->defaults().remove("logo");
}

std::vector<SyncMark> AppModel::compareMarks() const {
    return compare_.marks();
}

void AppModel::setCompareMarks(std::vector<SyncMark> marks) {
    // Marks at the same time in ride A keep the order they were given in: times 12, 5, 12 become
    // 5, 12, 12 with the two at 12 in their old order.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const SyncMark& l, const SyncMark& r) { return l.a < r.a; });
    compare_.syncMarksByPair[compare_.pairKey()] = std::move(marks);
    emit syncMarksByPairChanged();
}

bool AppModel::addCompareMark(const SyncMark& mark) {
    std::vector<SyncMark> marks = compareMarks();
    if (roomLeft(marks.size(), mostMarks) == 0) {
        showToast(listLimitText(QStringLiteral("A comparison"), mostMarks, QStringLiteral("sync marks"), 1,
                                QStringLiteral("added"), QStringLiteral("mark")));
        return false;
    }
    marks.push_back(mark);
    setCompareMarks(std::move(marks));
    return true;
}

std::vector<FramingSet> AppModel::compareFramings() const {
    return compare_.framings();
}

void AppModel::setCompareFramings(std::vector<FramingSet> framings) {
    compare_.framingsByPair[compare_.pairKey()] = std::move(framings);
    emit framingsByPairChanged();
}

void AppModel::swapCompareRides() {
    // Marks and framings are read before the rides change, while pairKey() still names the old
    // pair. Exchanging a mark's times can upset the order, hence the new sort: (10, 30) and (12,
    // 20) become (30, 10) and (20, 12), and are stored as (20, 12), (30, 10).
    std::vector<SyncMark> marks;
    for (const SyncMark& mark : compareMarks())
        marks.emplace_back(mark.b, mark.a);
    std::stable_sort(marks.begin(), marks.end(),
                     [](const SyncMark& l, const SyncMark& r) { return l.a < r.a; });
    std::vector<FramingSet> framings = compareFramings();
    std::reverse(framings.begin(), framings.end());
    // Both sides change before anyone hears of it, with the swapped pair's marks
    // and crops already in place: a view that follows the rides (the Mark
    // view's players) never sees a half-swapped pair without its marks.
    std::swap(compare_.compareAID, compare_.compareBID);
    std::swap(compare_.nameA, compare_.nameB);
    compare_.syncMarksByPair[compare_.pairKey()] = std::move(marks);
    compare_.framingsByPair[compare_.pairKey()] = std::move(framings);
    emit compareAIDChanged();
    emit compareBIDChanged();
    emit nameAChanged();
    emit nameBChanged();
    emit syncMarksByPairChanged();
    emit framingsByPairChanged();
}

// An unknown id changes and announces nothing. `change` works on a reference into the timeline, so
// it must not add or remove clips. Returning right after the signal also matters: a listener may
// alter the timeline, which would invalidate the loop.
void AppModel::updateClip(const UUID& clipID, const std::function<void(TimelineClip&)>& change) {
    for (TimelineClip& clip : montage_.timeline) {
        if (clip.id == clipID) {
            change(clip);
            emit timelineChanged();
            return;
        }
    }
}

void AppModel::setErrorMessage(std::optional<QString> message, ErrorHeading heading) {
    // The same text under another heading still counts as a change. One signal covers both fields,
    // so both are stored before it is emitted.
    if (status_.errorMessage == message && status_.errorHeading == heading) return;
    status_.errorMessage = std::move(message);
    status_.errorHeading = heading;
    emit errorMessageChanged();
}

void AppModel::showToast(const QString& text) {
    setToast(text);
    // Earlier clocks are not cancelled; each compares its own text when due. With "A" shown at 0 s
    // and "B" at 1 s, A's clock finds "B" at 2 s and leaves it, and B's clears it at 3 s.
    toastClock_(toastMilliseconds, [this, text] {
        if (status_.toast == text) setToast(std::nullopt);
    });
}

RideItem* AppModel::item(const std::optional<UUID>& id) const {
    return id ? media_.rides.find(*id) : nullptr;
}

PhotoItem* AppModel::photo(const std::optional<UUID>& id) const {
    return id ? media_.photos.find(*id) : nullptr;
}

ActivityItem* AppModel::activity(const std::optional<UUID>& id) const {
    return id ? media_.activities.find(*id) : nullptr;
}

RideItem* AppModel::selectedRide() const {
    return item(media_.selectedRideID);
}

std::optional<UUID> AppModel::listSelection() const {
    return media_.selectedPhotoID ? media_.selectedPhotoID : media_.selectedRideID;
}

// Selecting a photo leaves the selected ride as it is, so selectedRide() still answers. Selecting
// a ride must clear the photo, because listSelection() puts a photo first. An id that is no
// photo's is taken for a ride's without a lookup.
void AppModel::setListSelection(const std::optional<UUID>& id) {
    if (!id) {
        setSelectedPhotoID(std::nullopt);
        setSelectedRideID(std::nullopt);
    } else if (photo(id)) {
        setSelectedPhotoID(id);
    } else {
        setSelectedPhotoID(std::nullopt);
        setSelectedRideID(id);
    }
}

std::optional<QString> AppModel::sourceName(const TimelineClip& clip) const {
    if (const RideItem* ride = item(clip.sourceID)) return QString::fromStdString(ride->ride()->name());
    // `this->` is needed: the new variable `photo` already hides the method inside its own
    // initializer.
    if (const PhotoItem* photo = this->photo(clip.sourceID))
        return QString::fromStdString(photo->photo()->name());
    return std::nullopt;
}

std::optional<QString> AppModel::projectName() const {
    if (!projectURL()) return std::nullopt;
    // Only the last suffix is dropped: "Tour.v2.ext" gives "Tour.v2".
    return QFileInfo(*projectURL()).completeBaseName();
}

namespace {

// "*.mp4 *.MP4 …": file dialogs match patterns by letter case.
template <class Extensions> QString patterns(const Extensions& extensions) {
    QStringList list;
    for (const auto& extension : extensions) {
        // Lowering first gives the same two patterns however the extension is spelled. The length
        // is passed along because a string view need not end in a null character.
        const QString lower = QString::fromUtf8(extension.data(), qsizetype(extension.size())).toLower();
        list << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
    }
    return list.join(QLatin1Char(' '));
}

} // namespace

const QStringList& AppModel::importTypes() {
    static const QStringList types = [] {
        using namespace std::string_view_literals;
        // Movie extensions are spelled out here, while the other three kinds take theirs from the
        // classes named below. A new movie type has to be added to this line.
        const QString movies = patterns(std::array{"mp4"sv, "mov"sv, "m4v"sv});
        const QString photos = patterns(Photo::fileExtensions());
        const QString songs = patterns(MusicBed::fileExtensions());
        const QString activities = patterns(ActivityFile::extensions());
        return QStringList{
            QStringLiteral("All supported files (%1)")
                .arg(QStringList{movies, photos, activities, songs}.join(' ')),
            QStringLiteral("Movies (%1)").arg(movies),
            QStringLiteral("Photos (%1)").arg(photos),
            QStringLiteral("Activities (%1)").arg(activities),
            QStringLiteral("Songs (%1)").arg(songs),
            QStringLiteral("All files (*)"),
        };
    }();
    return types;
}

} // namespace vexa::app
