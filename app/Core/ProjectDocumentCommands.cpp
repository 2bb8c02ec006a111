#include "app/Core/AppModel.h"

namespace vexa::app {

ProjectDocument AppModel::makeDocument(bool) const {
    return {};
}
void AppModel::open(ProjectDocument, std::optional<Path>, Done done) {
    if (done) done();
}
std::optional<std::string> AppModel::documentSignature() const {
    return std::nullopt;
}
void AppModel::markSaved(std::optional<QDateTime>) {}
void AppModel::newProject() {}

} // namespace vexa::app
