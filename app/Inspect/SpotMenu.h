#pragma once

#include "Widgets/WidgetKind.h"

#include <QToolButton>

namespace vexa::app {

class AppModel;

// The small menu beside a widget's row that puts the widget into one of the
// eight spots of the frame; its icon shows the spot it is in.
class SpotMenu : public QToolButton {
    Q_OBJECT

  public:
    SpotMenu(AppModel& model, WidgetKind kind, QWidget* parent = nullptr);

    // A drawing of the frame with the spot's cell filled.
    static QIcon spotIcon(WidgetSlot slot, const QColor& color);

  public slots:
    void refresh();

  private:
    AppModel& model_;
    WidgetKind kind_;
};

} // namespace vexa::app
