#pragma once

#include "Publish/PublishField.h"

#include <QToolButton>

namespace vexa::app {

// "Insert Field": every template field under its group, as "Top speed  {topSpeed}".
// Where the token goes is the owner's business.
class InsertFieldMenu : public QToolButton {
    Q_OBJECT

  public:
    explicit InsertFieldMenu(QWidget* parent = nullptr);

  signals:
    void chosen(vexa::PublishField field);
};

} // namespace vexa::app
