/*
 * Gives the tab's sections their shared base and a common look. A section keeps references to the
 * model and the working copy, so both must outlive it. The EngineLook helpers build labels,
 * columns and checkbox rows under a given parent, which owns them.
 */
#include "app/Engine/EngineSection.h"

#include "app/Style/InspectStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vexa::app {

EngineSection::EngineSection(AppModel& model, EngineWorkingCopy& copy, QWidget* parent)
    : QWidget(parent), model_(model), copy_(copy) {}

namespace EngineLook {
namespace {

// The text of a wrapping checkbox: a click on it is a click on the box.
class ToggleText : public QLabel {
  public:
    ToggleText(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box) {
        setWordWrap(true);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing outside the text cancels the click, as on a button. Going through click()
        // makes the box toggle and send its signals as if it had been pressed itself.
        if (event->button() == Qt::LeftButton && box_->isEnabled() &&
            rect().contains(event->position().toPoint()))
            box_->click();
    }

  private:
    QCheckBox* box_;
};

} // namespace

QVBoxLayout* stack(QWidget* widget, int spacing) {
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QLabel* secondaryText(QWidget* parent, double scale, bool wrap) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    label->setWordWrap(wrap);
    InspectStyle::setTextColor(label, InspectStyle::secondaryColor(parent));
    return label;
}

QLabel* limitText(QWidget* parent) {
    QLabel* label = secondaryText(parent, 0.85, true);
    // Replaces the secondary colour set by the helper above.
    InspectStyle::setTextColor(label, InspectStyle::warningColor());
    label->hide();
    return label;
}

void showLimit(QLabel& label, const QString& text) {
    label.setText(text);
    // Hiding an empty label also frees its room in the column.
    label.setVisible(!text.isEmpty());
}

QLabel* headline(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// QCheckBox cannot wrap its own text, so a bare box sits beside a label and carries the text as
// its accessible name. The caller gets the box back and must add the row, returned through the
// pointer, to a layout.
QCheckBox* wrappingCheckBox(const QString& text, QWidget* parent, QWidget** row) {
    *row = new QWidget(parent);
    auto* layout = new QHBoxLayout(*row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* box = new QCheckBox(*row);
    box->setAccessibleName(text);
    auto* label = new ToggleText(text, box, *row);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return box;
}

void clearRows(QVBoxLayout* rows) {
    while (QLayoutItem* row = rows->takeAt(0)) {
        if (QWidget* widget = row->widget()) {
            widget->hide();
            // Old parts live until the event loop deletes them; without names, a lookup by name
            // cannot find them instead of the new ones.
            for (QObject* part : widget->findChildren<QObject*>())
                part->setObjectName(QString());
            widget->deleteLater();
        }
        // Frees only the layout's item; the widget is not owned by it.
        delete row;
    }
}

} // namespace EngineLook

} // namespace vexa::app
