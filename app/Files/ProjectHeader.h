#pragma once

#include "app/Core/ModelRequests.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;

class QPushButton;
class QToolButton;

namespace vexa::app {

class AppModel;
class ElidedLabel;

// The message of the Copy Media into Project question.
QString copyMediaMessage(const MediaSummary& summary, const QString& projectFolder);
// A copy that needs the free space or more does not fit.
bool copyFits(const MediaSummary& summary);

// The strip at the top of the sidebar: the project's name, saved state and
// folder, a Save button while there is something to save, and the project
// menu. It also asks whether to copy outside media into the project.
class ProjectHeader : public QWidget {
    Q_OBJECT

  public:
    explicit ProjectHeader(AppModel& model, QWidget* parent = nullptr);

    QString nameText() const;
    QString statusText() const;
    QString folderText() const;
    bool editedDotShown() const;
    QPushButton* saveButton() const { return save_; }
    QMessageBox* copyAlert() const { return copyAlert_; }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private slots:
    void scheduleRefresh();

  private:
    void refresh();
    void showCopyAlert();

    AppModel& model_;
    ElidedLabel* name_;
    QLabel* dot_;
    ElidedLabel* status_;
    ElidedLabel* folder_;
    QPushButton* save_;
    QToolButton* options_;
    QPointer<QMessageBox> copyAlert_;
    bool refreshQueued_ = false;
};

} // namespace vexa::app
