#pragma once

#include "app/Core/AppModel.h"
#include "app/Core/PostTrash.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace vexa::app::test {

// A Trash that records what it was given and fails when asked to.
class FakeTrash final : public PostTrash {
  public:
    struct Log {
        QStringList moved;
        bool fail = false;
    };
    explicit FakeTrash(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    std::optional<QString> moveToTrash(const QString& path) override {
        if (log_->fail) return QStringLiteral("Permission denied");
        log_->moved << path;
        return std::nullopt;
    }

  private:
    std::shared_ptr<Log> log_;
};

// A model with a saved project "Trip" in a temporary folder, its Trash a
// fake, the locale en_US.
struct PostProject {
    PostProject();
    QTemporaryDir root;
    AppModel model;
    std::shared_ptr<FakeTrash::Log> trash = std::make_shared<FakeTrash::Log>();
    QString projectFile() const { return root.path() + QStringLiteral("/Trip/Trip.json"); }
    QString publishFolder() const { return root.path() + QStringLiteral("/Trip/Publish"); }
    // The post of that id as the model holds it.
    const PublishPost& post(const UUID& id) const;
    void edit(const UUID& id, const std::function<void(PublishPost&)>& change);
    // Reads the project's posts again and waits for them.
    void load();
};

// A timeline post whose every text field is one unbroken word of a megabyte.
PublishPost postOfHugeWords();

QByteArray readAll(const QString& file);
void writeAll(const QString& file, const QByteArray& bytes);

} // namespace vexa::app::test
