#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

namespace vexa::app {

// The segmented control of the toolbar that picks the workspace: one checkable
// segment per mode, 430 pixels wide.
class ModePicker : public QWidget {
    Q_OBJECT
  public:
    explicit ModePicker(const QStringList& titles, QWidget* parent = nullptr);

    void setTitle(int segment, const QString& title);
    QString title(int segment) const;
    void setCurrent(int segment);
    int current() const;

  signals:
    void chosen(int segment);

  private:
    QButtonGroup* group_;
};

} // namespace vexa::app
