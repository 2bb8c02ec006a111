#include "app/Core/AppModel.h"

namespace vexa::app {

void AppModel::importURLs(PathList, bool, Done done) {
    if (done) done();
}
void AppModel::importPhotos(PathList) {}
void AppModel::importActivities(PathList, Done done) {
    if (done) done();
}
void AppModel::autoLink(QList<RideItem*>, std::optional<UUID>, Done done) {
    if (done) done();
}
void AppModel::setMusic(Path, bool, Done done) {
    if (done) done();
}

} // namespace vexa::app
