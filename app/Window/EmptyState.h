#pragma once

#include <QWidget>

namespace vexa::app {

// The Edit workspace with nothing selected: what to do first, with the two
// ways in.
class EmptyState : public QWidget {
    Q_OBJECT
  public:
    explicit EmptyState(QWidget* parent = nullptr);

  signals:
    void importRequested();
};

} // namespace vexa::app
