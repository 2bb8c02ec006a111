#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vexa::app {

// Where the user picks export destinations; the views take one so tests can
// answer without dialogs. Every answer arrives later, on the main thread.
class FileChooser {
  public:
    using Chosen = std::function<void(std::optional<QString>)>;
    virtual ~FileChooser() = default;

    // A file to save under, offered as `suggested`; none when cancelled.
    virtual void saveFile(QWidget* parent, const QString& suggested, const QString& filter,
                          Chosen chosen) = 0;
    // A folder to write several files into; none when cancelled.
    virtual void chooseFolder(QWidget* parent, Chosen chosen) = 0;
    // Asks once whether these files of the folder may be replaced.
    virtual void confirmReplace(QWidget* parent, const QStringList& names,
                                std::function<void(bool)> answer) = 0;

    // The dialogs of the desktop, opened window-modal with open().
    static std::shared_ptr<FileChooser> dialogs();
};

} // namespace vexa::app
