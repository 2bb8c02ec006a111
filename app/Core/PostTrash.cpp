#include "app/Core/PostTrash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace vexa::app {

namespace {

class SystemTrash final : public PostTrash {
  public:
    std::optional<QString> moveToTrash(const QString& path) override { return moveToSystemTrash(path); }
};

} // namespace

std::optional<QString> moveToSystemTrash(const QString& path) {
    // Qt falls back to a trash in the working folder when the data folder is
    // missing: the file would land wherever the editor was started from.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return QCoreApplication::translate("PostTrash", "the folder for the Trash (%1) could not be made")
            .arg(data);
    QFile file(path);
    if (file.moveToTrash()) return std::nullopt;
    return file.errorString();
}

std::unique_ptr<PostTrash> PostTrash::system() {
    return std::make_unique<SystemTrash>();
}

} // namespace vexa::app
