// A post's video: its composition, the render into the post's folder, and
// the fingerprint that tells a rendered video is out of date.
#include "Align/RouteAligner.h"
#include "Core/VexaError.h"
#include "Render/CompareComposition.h"
#include "Render/MontageComposition.h"
#include "Render/SingleComposition.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/MapPictures.h"
#include "app/Core/Task.h"
#include "platform/format/ShortestNumber.h"

#include <QCryptographicHash>

namespace vexa::app {

namespace {

using Kind = PublishPost::Source::Kind;

[[noreturn]] void fail(const std::string& sentence) {
    throw VexaError::exportFailed(sentence);
}

image::Size sizeOf(const ExportPreset& preset) {
    return {static_cast<double>(preset.width), static_cast<double>(preset.height)};
}

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

} // namespace

AppModel::AlignmentJob AppModel::compareAlignment() const {
    const RideItem* a = item(compare_.compareAID);
    const RideItem* b = item(compare_.compareBID);
    if (!a || !b || a->id() == b->id() || !a->ride() || !b->ride()) return {};
    if (compare_.compareSync == RideAlignment::Method::gps) {
        const auto seriesA = a->ride()->series(), seriesB = b->ride()->series();
        const bool validA = seriesA && seriesA->isValid(), validB = seriesB && seriesB->isValid();
        if (!validA || !validB) {
            const QString name = validA ? compare_.nameB : compare_.nameA;
            const VexaError error =
                VexaError::noTelemetry(name.toStdString() + " has no GPS — switch Sync to Manual marks");
            return [error](std::stop_token) -> RideAlignment { throw error; };
        }
        // In–Out ordered and at least half a second long, even where Out lies before In.
        const ClosedRange range = a->clip();
        return [seriesA, seriesB, range](std::stop_token) {
            return RouteAligner::align(*seriesA, range, *seriesB, std::nullopt, std::nullopt, 30);
        };
    }
    const std::vector<SyncMark> marks = compareMarks();
    if (marks.empty()) return {};
    const double aStart = std::max(a->clipStart(), marks.front().a - 3);
    const double aEnd = std::max(a->clipEnd(), aStart + 1);
    const double bDuration = b->ride()->duration();
    return [marks, aStart, aEnd, bDuration](std::stop_token) {
        return RideAlignment::manual(marks, {aStart, aEnd}, bDuration);
    };
}

AppModel::CompositionJob AppModel::composition(const PublishPost& post, const ExportPreset& preset) const {
    const image::Size size = sizeOf(preset);
    switch (post.source.kind) {
    case Kind::clip: {
        const RideItem* ride = rideOfFile(post.source.path);
        if (!ride)
            return [](std::stop_token) -> BuiltComposition {
                fail("This post's ride isn't in the project any more.");
            };
        CompositionFactory::SingleRequest request{
            .ride = ride->ride(),
            .start = post.source.start,
            .duration = post.source.end - post.source.start,
            .overlay = styling_.overlay,
            .renderSize = size,
            .maxFPS = preset.maxFPS,
            .safeInsets = preset.safeInsets,
            .framing = ride->framings().framing(size.width, size.height),
            .adjust = styling_.look.combined(ride->adjust()),
            .maps = mapPictures(settings()),
        };
        return [request](std::stop_token stop) { return CompositionFactory::single(request, stop); };
    }
    case Kind::timeline: {
        if (montage_.timeline.empty())
            return [](std::stop_token) -> BuiltComposition { fail("The timeline is empty."); };
        CompositionFactory::MontageRequest request{
            .segments = segments(size.width, size.height),
            .overlay = styling_.overlay,
            .renderSize = size,
            .maxFPS = preset.maxFPS,
            .safeInsets = preset.safeInsets,
            .startFade = montage_.startFade,
            .endFade = montage_.endFade,
            .metrics = montage_.montageMetrics,
            .music = soundtrack_.music ? std::make_shared<const MusicBed>(*soundtrack_.music) : nullptr,
            .musicSettings = soundtrack_.musicSettings,
            .maps = mapPictures(settings()),
        };
        return [request](std::stop_token stop) { return CompositionFactory::montage(request, stop); };
    }
    case Kind::compare: {
        const RideItem* a = item(compare_.compareAID);
        const RideItem* b = item(compare_.compareBID);
        if (!a || !b)
            return [](std::stop_token) -> BuiltComposition { fail("Pick rides A and B in Compare first."); };
        const CompareLayout layout =
            compare_.compareLayout == LayoutChoice::stacked ? CompareLayout::stacked
            : compare_.compareLayout == LayoutChoice::sideBySide
                ? CompareLayout::sideBySide
                : (preset.height > preset.width ? CompareLayout::stacked : CompareLayout::sideBySide);
        const CompositionFactory::CompareLanes lanes = CompositionFactory::compareLanes(size, layout);
        const std::vector<FramingSet> framings = compareFramings();
        CompositionFactory::CompareRequest request{
            .a = a->ride(),
            .b = b->ride(),
            .mode = compare_.compareMode,
            .layout = layout,
            .overlay = styling_.overlay,
            .renderSize = size,
            .maxFPS = preset.maxFPS,
            .safeInsets = preset.safeInsets,
            .audio = compare_.compareAudio,
            .names = {compare_.nameA.toStdString(), compare_.nameB.toStdString()},
            .framings = {framings[0].framing(lanes.lanes[0].width, lanes.lanes[0].height),
                         framings[1].framing(lanes.lanes[1].width, lanes.lanes[1].height)},
            .adjustments = {styling_.look.combined(a->adjust()), styling_.look.combined(b->adjust())},
            .maps = mapPictures(settings()),
        };
        AlignmentJob alignment = compareAlignment();
        return [request, alignment](std::stop_token stop) mutable {
            if (!alignment) fail("Mark where the rides line up in Compare first.");
            request.alignment = alignment(stop);
            return CompositionFactory::compare(request, stop);
        };
    }
    }
    return {};
}

std::string AppModel::sourceFingerprint(const PublishPost& post) const {
    ProjectDocument document = makeDocument(false);
    document.presetID = post.presetID.value_or("");
    std::string suffix;
    switch (post.source.kind) {
    case Kind::timeline:
        document.compare.reset();
        for (auto& ride : document.rides)
            ride.clipStart = ride.clipEnd = std::nullopt;
        break;
    case Kind::compare:
        document.timeline.clear();
        document.photos.clear();
        document.music.reset();
        break;
    case Kind::clip: {
        std::erase_if(document.rides, [&](const ProjectDocument::RideEntry& ride) {
            return ride.paths.empty() || ride.paths.front() != post.source.path;
        });
        for (auto& ride : document.rides)
            ride.clipStart = ride.clipEnd = std::nullopt;
        document.timeline.clear();
        document.photos.clear();
        document.music.reset();
        document.compare.reset();
        auto number = [](double value) {
            std::string text = format::shortest(value);
            if (text.find_first_of(".eninf") == std::string::npos) text += ".0";
            return text;
        };
        suffix = number(post.source.start) + "-" + number(post.source.end);
        break;
    }
    }
    // Non-finite numbers as null and broken text replaced: every document has a fingerprint.
    const std::string bytes = document.toJSON().dump(2, ' ', false, JSON::error_handler_t::replace) + suffix;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    return digest.left(12).toHex().toStdString();
}

void AppModel::cancelRender(const UUID& id) {
    if (const auto task = publish_.renderTasks.find(id); task != publish_.renderTasks.end() && task->second)
        task->second->cancel();
}

void AppModel::renderVideo(const UUID& id) {
    if (publish_.renderTasks.contains(id)) return;
    const auto post = std::find_if(publish_.posts.begin(), publish_.posts.end(),
                                   [&](const PublishPost& p) { return p.id == id; });
    if (post == publish_.posts.end() || !post->presetID) return;
    const std::optional<ExportPreset> preset = ExportPreset::named(*post->presetID);
    if (!preset) return;
    const Path folder = AppSettings::prepare(this->folder(*post));
    const std::string fingerprint = sourceFingerprint(*post);
    PostErrors errors = publish_.renderErrors;
    errors.erase(id);
    setRenderErrors(std::move(errors));
    PostProgress progress = publish_.renderProgress;
    progress[id] = 0;
    setRenderProgress(std::move(progress));

    auto task = std::make_shared<CancellableTask>();
    publish_.renderTasks[id] = task;
    const CompositionJob make = composition(*post, *preset);
    const ProjectPosts::MovieWriter write = publishing_->movieWriter();
    const TaskOptions options{
        .pool = TaskPool::longIO,
        .stop = task->token(),
        .progress = [this, task, id](double fraction) { noteRenderProgress(id, task, fraction); },
        .fallback = QStringLiteral("Export failed")};
    runTask(
        this, options,
        [make, write, preset = *preset, folder](std::stop_token stop, const Progress& report) {
            const std::filesystem::path base = folder.toStdString();
            const std::filesystem::path part = base / "video.part.mp4", final = base / "video.mp4";
            try {
                const BuiltComposition built = make(stop);
                throwIfStopped(stop);
                removeQuietly(part);
                write(built, preset, part, stop, report);
                throwIfStopped(stop);
                // One rename: the older video stays whole until the new one replaces it.
                std::filesystem::rename(part, final);
            } catch (...) {
                removeQuietly(part);
                throw;
            }
        },
        [this, task, id, folder, fingerprint](TaskOutcome<void> outcome) {
            RenderOutcome result;
            result.succeeded = outcome.succeeded();
            if (!outcome.error.isEmpty()) result.error = outcome.error.toStdString();
            finishRender(id, task, folder, fingerprint, result);
        });
}

void AppModel::noteRenderProgress(const UUID& id, const TaskHandle& task, double fraction) {
    const auto running = publish_.renderTasks.find(id);
    if (running == publish_.renderTasks.end() || running->second != task || task->isCancelled()) return;
    PostProgress progress = publish_.renderProgress;
    progress[id] = fraction;
    setRenderProgress(std::move(progress));
}

void AppModel::finishRender(const UUID& id, const TaskHandle& task, const Path& folder,
                            const std::string& fingerprint, const RenderOutcome& outcome) {
    if (const auto running = publish_.renderTasks.find(id);
        running != publish_.renderTasks.end() && running->second == task) {
        publish_.renderTasks.erase(running);
        PostProgress progress = publish_.renderProgress;
        progress.erase(id);
        setRenderProgress(std::move(progress));
    }
    const auto post = std::find_if(publish_.posts.begin(), publish_.posts.end(),
                                   [&](const PublishPost& p) { return p.id == id; });
    const auto recorded = publish_.postFolders.find(id);
    // A post of a project opened since, or one that moved, gets nothing recorded.
    if (post == publish_.posts.end() || recorded == publish_.postFolders.end() || recorded->second != folder)
        return;
    if (outcome.error) {
        PostErrors errors = publish_.renderErrors;
        errors[id] = QString::fromStdString(*outcome.error);
        setRenderErrors(std::move(errors));
        return;
    }
    if (!outcome.succeeded) return;
    PublishPost changed = *post;
    changed.videoFile = "video.mp4";
    changed.renderedAt =
        std::chrono::time_point_cast<std::chrono::duration<double>>(std::chrono::system_clock::now());
    changed.renderedFrom = fingerprint;
    std::vector<PublishPost> posts = publish_.posts;
    for (PublishPost& each : posts)
        if (each.id == id) each = changed;
    setPosts(std::move(posts));
    writePost(changed);
    showToast(QStringLiteral("Rendered the ") +
              QString::fromUtf8(info(changed.platform).title.data(),
                                static_cast<qsizetype>(info(changed.platform).title.size())) +
              QStringLiteral(" video"));
}

} // namespace vexa::app
