#pragma once

#include <QObject>
#include <QTimer>
#include <initializer_list>

namespace vexa::app {

class AppModel;

// Announces the model's edited state through AppModel::editedChanged, and
// each change that may have touched the document through
// AppModel::documentChanged. Any change of the model or of one of its items
// may change the document; a burst of them is gathered and announced once,
// when it has been handled and, after an edit, compared with the saved
// document off the main thread.
class EditedWatch : public QObject {
    Q_OBJECT

  public:
    explicit EditedWatch(AppModel& model);

    // The state last announced.
    bool edited() const { return edited_; }

  private:
    // Has `changed` called on each of the object's signals, once per signal
    // however often this is called.
    template <class Object> void watch(Object& object, const std::initializer_list<void (Object::*)()>& list);
    void watchItems();
    // Forgets the model's encoded document and settles the burst.
    void changed();
    void update();
    // Announces the edited state once no comparison with the saved document is due.
    void announce();

    AppModel& model_;
    QTimer settle_;
    bool edited_ = false;
};

} // namespace vexa::app
