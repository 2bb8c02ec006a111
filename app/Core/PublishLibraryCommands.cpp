// The hashtag sets and links every project's posts share.
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"

namespace vexa::app {

namespace {

// Worked out anew for each load and save, so a changed projects folder leads libraryFile to a new
// file object.
std::filesystem::path libraryPath(const AppSettings& settings) {
    return std::filesystem::path(settings.projectsFolder().toStdString()) /
           std::string(PublishLibraryFile::fileName);
}

} // namespace

void AppModel::loadPublishLibrary() {
    setPublishLibrary(publishing_->libraryFile(libraryPath(*settings_)).load());
    setPublishLibraryLoaded(true);
}

void AppModel::savePublishLibrary() {
    AppSettings::prepare(settings_->projectsFolder());
    try {
        // While the folder stays the same, this is the object that did the load, so the save knows
        // what was read. A failure ends as a message, not an exception to the caller.
        publishing_->libraryFile(libraryPath(*settings_)).save(publish_.publishLibrary);
    } catch (const std::exception& failure) {
        setErrorMessage(QStringLiteral("Couldn't save the hashtag sets and links: ") +
                        QString::fromStdString(failure.what()));
    }
}

} // namespace vexa::app
