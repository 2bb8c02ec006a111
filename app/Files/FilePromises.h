#pragma once

#include "app/Core/ImportLeftOut.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vexa::app {

class AppModel;

// A dropped file that the sending application writes only when asked. No
// Linux desktop offers these yet; drops take them through this seam.
class FilePromise {
  public:
    virtual ~FilePromise() = default;
    // How many files to wait for; at least one is waited for.
    virtual int fileCount() const = 0;
    // Asks the sender to write its files into `folder`. `delivered` may run on
    // any thread, once per file: the file, or nothing when one failed.
    virtual void writeInto(const QString& folder, std::function<void(std::optional<QString>)> delivered) = 0;
};
using FilePromises = std::vector<std::shared_ptr<FilePromise>>;

// Receives the promises one after another into a temporary
// "VexaEditor-drop-<UUID>" folder, keeps the movies and pictures among the
// received copies (anything else is skipped; one that cannot be kept is said
// in the model's error, as the Photos picker says it; one the project has no
// room for is not kept), then removes the folder. A sender that stays silent
// for `idle` is given up with what it delivered. `done` runs on the main
// thread with the kept files in order and what had no room.
using PromisesDone = std::function<void(QStringList, const ImportLeftOut&)>;
void receivePromisedFiles(AppModel& model, FilePromises promises, PromisesDone done,
                          std::chrono::milliseconds idle = std::chrono::seconds(60));

} // namespace vexa::app
