// A post's video: its composition, the render into the post's folder, and
// the fingerprint that tells a rendered video is out of date.
#include "Core/ErrorText.h"
#include "Core/TimeFormat.h"
#include "Core/VexaError.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/ExportFileName.h"
#include "app/Core/PostStills.h"
#include "app/Core/PostsModel.h"
#include "app/Core/SourceFingerprint.h"
#include "app/Core/Task.h"
#include "app/Core/VideoCheck.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vexa::app {

namespace {

using Kind = PublishPost::Source::Kind;

[[noreturn]] void fail(const std::string& sentence) {
    throw VexaError::exportFailed(sentence);
}

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

constexpr std::string_view renderFailed = "Couldn't render the video";

// What a post's videos are called: "video.mp4", or "video 2.mp4"… beside a
// "video.mp4" of the rider's own.
const QString videoStem = QStringLiteral("video");

// Whether `name` is one the render gives a post's video: only such a video
// of the post's own is ever replaced.
bool isRenderedName(std::string_view name) {
    constexpr std::string_view stem = "video", extension = ".mp4";
    if (!name.starts_with(stem) || !name.ends_with(extension)) return false;
    const std::string_view number = name.substr(stem.size(), name.size() - stem.size() - extension.size());
    if (number.empty()) return true;
    if (number.size() < 2 || number[0] != ' ' || number[1] == '0') return false;
    int n = 0;
    const auto [end, error] = std::from_chars(number.data() + 1, number.data() + number.size(), n);
    return error == std::errc() && end == number.data() + number.size() && n >= 2;
}

// Moves the finished movie to its final name in `folder`: over the post's own
// older video, which stays whole until then, or else to a free name, never
// replacing a file the render did not make. The name it now has.
std::string placeVideo(const std::filesystem::path& movie, const std::filesystem::path& folder,
                       const std::optional<std::string>& recorded) {
    if (recorded && isRenderedName(*recorded)) {
        std::filesystem::rename(movie, folder / *recorded);
        return *recorded;
    }
    return ExportFileName::claim(movie, folder, videoStem).filename().string();
}

// The failure under way as the rider reads it under the post: that the render
// failed, and why. A stop stays a stop.
[[noreturn]] void failRender() {
    const std::exception_ptr error = std::current_exception();
    if (isCancellation(error)) std::rethrow_exception(error);
    std::string why;
    try {
        std::rethrow_exception(error);
    } catch (const VexaError& failure) {
        // The export's own words, without an "Export failed" the rider never asked for.
        why =
            failure.kind() == VexaError::Kind::exportFailed ? failure.message() : failure.errorDescription();
    } catch (...) {
        why = describe(error, "").value_or(std::string());
    }
    throw std::runtime_error(why.empty() ? std::string(renderFailed)
                                         : std::string(renderFailed) + ": " + why);
}

// A range this far past either end of its ride still lies on it: the ride's
// length as read now may differ from the one its range was taken from.
constexpr double rangeSlack = 0.05;

// What keeps the post's clip range from rendering, naming the post: empty,
// inverted or outside its ride; none for a whole range or another source.
std::optional<QString> rangeProblem(const PostsModel& posts, const PublishPost& post) {
    const PublishPost::Source& source = post.source;
    if (source.kind != Kind::clip) return std::nullopt;
    // The clock counts a time below 0 as 0: a damaged range shows what it stores, signed.
    const auto clock = [](double seconds) {
        const QString text = QString::fromStdString(TimeFormat::clock(std::abs(seconds), true));
        return seconds < 0 ? QStringLiteral("\u2212") + text : text;
    };
    const QString name = QString::fromStdString(post.name);
    const QString range = clock(source.start) + QStringLiteral("–") + clock(source.end);
    if (!(std::isfinite(source.start) && std::isfinite(source.end) && source.end > source.start))
        return QStringLiteral("The post “%1” has an empty or inverted range (%2).").arg(name, range);
    const RideItem* ride = posts.rideOf(source);
    if (ride && (source.start < -rangeSlack || source.end > ride->ride()->duration() + rangeSlack))
        return QStringLiteral("The post “%1” runs outside its ride (%2 of %3).")
            .arg(name, range, clock(ride->ride()->duration()));
    return std::nullopt;
}

} // namespace

PostsModel::CompositionJob PostsModel::composition(const PublishPost& post,
                                                   const ExportPreset& preset) const {
    const image::Size size = preset.size();
    switch (post.source.kind) {
    case Kind::clip: {
        const RideItem* ride = rideOf(post.source);
        if (!ride)
            return [](std::stop_token) -> BuiltComposition {
                fail("This post's ride isn't in the project any more.");
            };
        if (const auto problem = rangeProblem(*this, post))
            return [problem = problem->toStdString()](std::stop_token) -> BuiltComposition { fail(problem); };
        SingleRideRecipe recipe = app_.singleRide(*ride);
        recipe.clip = {post.source.start, post.source.end};
        return [request = recipe.request(preset, size.width, size.height)](std::stop_token stop) {
            return CompositionFactory::single(request, stop);
        };
    }
    case Kind::timeline: {
        if (app_.timeline().empty())
            return [](std::stop_token) -> BuiltComposition { fail("The timeline is empty."); };
        return [request = app_.montageRecipe().request(preset, size.width, size.height)](
                   std::stop_token stop) { return CompositionFactory::montage(request, stop); };
    }
    case Kind::compare: {
        std::optional<CompareRecipe> recipe = app_.compareRecipe({});
        if (!recipe)
            return [](std::stop_token) -> BuiltComposition { fail("Pick rides A and B in Compare first."); };
        AppModel::AlignmentJob alignment = app_.compareAlignment();
        return [recipe = *recipe, alignment, preset, size](std::stop_token stop) mutable {
            if (!alignment) fail("Mark where the rides line up in Compare first.");
            recipe.alignment = alignment(stop);
            return CompositionFactory::compare(recipe.request(preset, size), stop);
        };
    }
    }
    return {};
}

std::optional<std::string> PostsModel::sourceFingerprint(const PublishPost& post) const {
    // While the project opens its lists are only partly there: nothing to tell.
    if (app_.isOpening()) return std::nullopt;
    return app::sourceFingerprint(app_.makeDocument(false), post, projectFolder());
}

std::filesystem::path PostsModel::projectFolder() const {
    const std::optional<QString>& project = app_.projectURL();
    return project ? std::filesystem::path(app_.settings().projectFolder(*project).toStdString())
                   : std::filesystem::path();
}

bool PostsModel::isOutOfDate(const PublishPost& post) const {
    if (!post.videoFile || !post.renderedFrom) return false;
    const std::string* now = videoCheck_->fingerprint(post.id);
    return now && *now != *post.renderedFrom;
}

int PostsModel::videoChecks() const {
    return videoCheck_->checks();
}

void PostsModel::renderVideo(const UUID& id) {
    if (state_.renderTasks.contains(id)) return;
    const auto post = std::find_if(state_.posts.begin(), state_.posts.end(),
                                   [&](const PublishPost& p) { return p.id == id; });
    if (post == state_.posts.end() || !post->presetID) return;
    const std::optional<ExportPreset> preset = ExportPreset::named(*post->presetID);
    if (!preset) return;
    PostErrors errors = state_.renderErrors;
    errors.erase(id);
    // A damaged range is told at once, and nothing is rendered or recorded.
    if (const auto problem = rangeProblem(*this, *post)) {
        errors[id] = QString::fromUtf8(renderFailed.data(), qsizetype(renderFailed.size())) +
                     QStringLiteral(": ") + *problem;
        setRenderErrors(std::move(errors));
        return;
    }
    setRenderErrors(std::move(errors));
    const QString folder = AppSettings::prepare(this->folder(*post));
    // The video is stamped with what the project was as its render started,
    // worked out in the task: the fingerprint encodes the whole document.
    std::optional<DocumentSnapshot> parts;
    if (!app_.isOpening()) parts = app_.documentSnapshot();
    PostProgress progress = state_.renderProgress;
    progress[id] = 0;
    setRenderProgress(std::move(progress));

    auto task = std::make_shared<CancellableTask>();
    state_.renderTasks[id] = task;
    ++rendersStarted_;
    const CompositionJob make = composition(*post, *preset);
    const MovieWriter write = movieWriter_;
    const TaskOptions options{
        .pool = TaskPool::longIO,
        .stop = task->token(),
        .progress = [this, task, id](double fraction) { noteRenderProgress(id, task, fraction); },
        .fallback = QString::fromUtf8(renderFailed.data(), qsizetype(renderFailed.size()))};
    runTask(
        this, options,
        [make, write, preset = *preset, folder, parts = std::move(parts), presetID = post->presetID,
         source = post->source, recorded = post->videoFile,
         projectFolder = projectFolder()](std::stop_token stop, const Progress& report) mutable {
            RenderedVideo rendered;
            if (parts)
                rendered.fingerprint = app::sourceFingerprint(
                    std::exchange(parts, std::nullopt)->document(false), presetID, source, projectFolder);
            const std::filesystem::path base = folder.toStdString();
            // A name of the editor's own, which no file of the rider's has.
            const std::filesystem::path working = ExportFileName::workingPath(base, videoStem);
            try {
                const BuiltComposition built = make(stop);
                throwIfStopped(stop);
                write(built, preset, working, stop, report);
                throwIfStopped(stop);
                rendered.file = placeVideo(working, base, recorded);
                // Its still is ready before its post shows it.
                PostStills::read(QString::fromStdString((base / rendered.file).string()));
            } catch (...) {
                removeQuietly(working);
                failRender();
            }
            return rendered;
        },
        [this, task, id, folder](TaskOutcome<RenderedVideo> outcome) {
            RenderOutcome result;
            result.succeeded = outcome.succeeded();
            if (!outcome.error.isEmpty()) result.error = outcome.error.toStdString();
            finishRender(id, task, folder, outcome.value.value_or(RenderedVideo{}), result);
        });
}

void PostsModel::noteRenderProgress(const UUID& id, const TaskHandle& task, double fraction) {
    const auto running = state_.renderTasks.find(id);
    if (running == state_.renderTasks.end() || running->second != task || task->isCancelled()) return;
    PostProgress progress = state_.renderProgress;
    progress[id] = fraction;
    setRenderProgress(std::move(progress));
}

void PostsModel::finishRender(const UUID& id, const TaskHandle& task, const QString& folder,
                              const RenderedVideo& rendered, const RenderOutcome& outcome) {
    if (const auto running = state_.renderTasks.find(id);
        running != state_.renderTasks.end() && running->second == task) {
        state_.renderTasks.erase(running);
        PostProgress progress = state_.renderProgress;
        progress.erase(id);
        setRenderProgress(std::move(progress));
    }
    const auto post = std::find_if(state_.posts.begin(), state_.posts.end(),
                                   [&](const PublishPost& p) { return p.id == id; });
    const auto recorded = state_.postFolders.find(id);
    // A post of a project opened since, or one that moved, gets nothing recorded.
    if (post == state_.posts.end() || recorded == state_.postFolders.end() || recorded->second != folder)
        return;
    if (outcome.error) {
        PostErrors errors = state_.renderErrors;
        errors[id] = QString::fromStdString(*outcome.error);
        setRenderErrors(std::move(errors));
        return;
    }
    if (!outcome.succeeded) return;
    PublishPost changed = *post;
    changed.videoFile = rendered.file;
    changed.renderedAt =
        std::chrono::time_point_cast<std::chrono::duration<double>>(std::chrono::system_clock::now());
    changed.renderedFrom = restamped(id, rendered.fingerprint);
    change(id, [&](PublishPost& each) { each = changed; });
    writeNow(id);
    app_.showToast(QStringLiteral("Rendered the ") +
                   QString::fromUtf8(info(changed.platform).title.data(),
                                     static_cast<qsizetype>(info(changed.platform).title.size())) +
                   QStringLiteral(" video"));
}

} // namespace vexa::app
