#pragma once

#include <QWidget>

namespace vexa::app {

// Stands in for a workspace that is not built yet: its name, centred.
class WorkspacePlaceholder : public QWidget {
    Q_OBJECT
  public:
    explicit WorkspacePlaceholder(const QString& name, QWidget* parent = nullptr);
};

} // namespace vexa::app
