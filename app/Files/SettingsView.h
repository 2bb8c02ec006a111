#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vexa::app {

class AppModel;
class AppSettings;
class ElidedLabel;

// Where exports go, as the Settings window shows it ("PROJECT_NAME" before a save).
QString exampleExportsFolder(const AppSettings& settings, const std::optional<QString>& projectFile);
// The Importing section's footer for the current policy.
QString importNote(const AppSettings& settings, const std::optional<QString>& projectFile);

// The Settings window's content: where projects and exports go, whether
// imports are copied into the project, and the user's bikes. Every control
// writes the settings at once; there is nothing to apply.
class SettingsView : public QWidget {
    Q_OBJECT

  public:
    enum class Target { projects, exports };

    // A section another workspace fills (the window passes in the engine's bikes).
    using Section = std::function<QWidget*(AppModel&, QWidget* parent)>;

    SettingsView(AppModel& model, const Section& bikes, QWidget* parent = nullptr);

    // Shows the one Settings window of the process, made on first use.
    static SettingsView& showWindow(AppModel& model, const Section& bikes);

    // Opens the folder chooser for one of the folders; the choice is stored.
    void choose(Target target);
    QPushButton* restoreDefaultsButton() const { return restore_; }
    QButtonGroup* importChoices() const { return policies_; }
    QCheckBox* exportsPerProjectToggle() const { return perProject_; }
    QString exampleText() const;
    QString importNoteText() const;
    bool exportsFolderRowShown() const;
    bool untitledNoteShown() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void fitToContent();

    AppModel& model_;
    ElidedLabel* projectsPath_;
    ElidedLabel* exportsPath_;
    QWidget* exportsRow_;
    QCheckBox* perProject_;
    QLabel* example_;
    QLabel* untitledNote_;
    QButtonGroup* policies_;
    QLabel* importNote_;
    QPushButton* restore_;
    QScrollArea* scroll_;
};

} // namespace vexa::app
