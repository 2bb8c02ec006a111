#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace vexa::app {

class AppModel;
class EngineWorkingCopy;

// One section of the Engine tab: it shows the working copy and the ride's
// reading, and edits only the copy. Every part of it shrinks to the inspector's
// width: long texts wrap instead of widening the tab.
class EngineSection : public QWidget {
    Q_OBJECT

  public:
    EngineSection(AppModel& model, EngineWorkingCopy& copy, QWidget* parent = nullptr);

    // Shows the copy and the reading as they are now.
    virtual void refresh() = 0;

  protected:
    AppModel& model() const { return model_; }
    EngineWorkingCopy& copy() const { return copy_; }

  private:
    AppModel& model_;
    EngineWorkingCopy& copy_;
};

namespace EngineLook {

// A column without margins.
QVBoxLayout* stack(QWidget* widget, int spacing);
// Secondary text at a scale of the widget font, wrapping when asked.
QLabel* secondaryText(QWidget* parent, double scale, bool wrap = false);
QLabel* headline(QWidget* parent);
// A checkbox whose text wraps beside it; clicking the text toggles it too.
QCheckBox* wrappingCheckBox(const QString& text, QWidget* parent, QWidget** row);
// A warning of what a full list left out, hidden while it says nothing.
QLabel* limitText(QWidget* parent);
void showLimit(QLabel& label, const QString& text);
// Clears a rebuilt list; a row may hold the sender of the click that rebuilt
// it, so it goes later, hidden and nameless meanwhile.
void clearRows(QVBoxLayout* rows);

} // namespace EngineLook

} // namespace vexa::app
