#pragma once

#include "app/Core/AppModel.h"

#include <QDialog>
#include <QPointer>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa::app {

class ElidedLabel;

// Texts of the sheet for the request that raised it.
QString saveSheetTitle(const SaveSheetRequest& request);
QString saveSheetMessage(const SaveSheetRequest& request); // empty for save and save as
// LOCATION/NAME/NAME.json, the name made safe.
QString saveSheetTarget(const QString& name, const QString& location);

// Asks for a project's name and place, saves it there and then goes on with
// what raised it: the import waiting for a project folder, or the copy of
// media into it.
class SaveProjectSheet : public QDialog {
    Q_OBJECT

  public:
    SaveProjectSheet(AppModel& model, SaveSheetRequest request, QWidget* parent = nullptr);

    // Shows the sheet over `window` whenever the model asks for it, and clears
    // the request when it closes.
    static void presentRequests(AppModel& model, QWidget* window);

    void setProjectName(const QString& name);
    void setLocation(const QString& folder);
    QString target() const;
    // Saving would overwrite another project's file.
    bool replaces() const;
    void save();
    // Escape and the window's close button are Cancel.
    void reject() override;

  private:
    void refresh();
    void chooseLocation();
    // Closes, then goes on: `copy` none drops a waiting import.
    void finish(bool saved, std::optional<bool> copy);

    AppModel& model_;
    SaveSheetRequest request_;
    QString location_;
    QLineEdit* name_;
    ElidedLabel* place_;
    QLabel* note_;
    QLabel* warning_;
    QPushButton* saveButton_;
};

} // namespace vexa::app
