#pragma once

#include <QObject>
#include <set>

namespace vexa::app {

class AppModel;

// Which of the sheets the model asks for by a request field the window can
// show. An entry that would ask for a sheet nobody shows is hidden rather than
// left doing nothing; the window names each sheet it presents.
class SheetPresenters : public QObject {
    Q_OBJECT

  public:
    enum class Sheet { align, activityTime, engine, newPost };

    // The model's presenters, made on first use.
    static SheetPresenters& of(AppModel& model);

    void add(Sheet sheet) { shown_.insert(sheet); }
    bool shows(Sheet sheet) const { return shown_.contains(sheet); }

  private:
    explicit SheetPresenters(AppModel& model);

    std::set<Sheet> shown_;
};

} // namespace vexa::app
