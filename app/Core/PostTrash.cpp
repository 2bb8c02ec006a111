#include "app/Core/PostTrash.h"

#include <QFile>

namespace vexa::app {

namespace {

class SystemTrash final : public PostTrash {
  public:
    std::optional<QString> moveToTrash(const QString& path) override {
        QFile file(path);
        if (file.moveToTrash()) return std::nullopt;
        return file.errorString();
    }
};

} // namespace

std::unique_ptr<PostTrash> PostTrash::system() {
    return std::make_unique<SystemTrash>();
}

} // namespace vexa::app
