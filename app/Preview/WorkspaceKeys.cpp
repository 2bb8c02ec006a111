/*
 * Ties keyboard shortcuts to a workspace and decides when the focused control gets a key instead.
 * The shortcuts are QActions on the workspace. Before firing one, Qt sends a ShortcutOverride
 * event to the focused widget and on up its parents; when a KeyKeeper on the way accepts it, Qt
 * delivers the key as an ordinary press.
 */
#include "app/Preview/WorkspaceKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QWidget>
#include <algorithm>

namespace vexa::app {

namespace {

bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

bool isPaging(int key) {
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Whether the focused control acts on `key` itself.
bool usesKey(const QWidget* control, int key) {
    const bool arrow = isArrow(key), paging = isPaging(key), space = key == Qt::Key_Space,
               enter = isEnter(key);
    if (qobject_cast<const QAbstractItemView*>(control) || qobject_cast<const QComboBox*>(control))
        return arrow || paging || space || enter;
    if (qobject_cast<const QAbstractSpinBox*>(control)) return arrow || paging || enter;
    if (qobject_cast<const QAbstractSlider*>(control)) return arrow || paging;
    // Characters need no entry here, since QLineEdit claims the ones it types on its own; Return
    // is not among them.
    if (qobject_cast<const QLineEdit*>(control)) return enter;
    if (qobject_cast<const QAbstractButton*>(control)) return arrow || space;
    if (qobject_cast<const QTabBar*>(control)) return arrow;
    return false;
}

// Takes a key from the shortcuts (the override that travels up from the focused
// control) when `keep` says the focused control should have it.
class KeyKeeper : public QObject {
  public:
    // Both users pass the watched widget as the parent, so the filter lives exactly as long as the
    // widget it serves.
    KeyKeeper(std::function<bool(const QKeyEvent&)> keep, QObject* parent)
        : QObject(parent), keep_(std::move(keep)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (keep_(*key)) {
                key->accept();
                // Returning true ends the handling here, so the watched widget's own handler does
                // not see the override.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<bool(const QKeyEvent&)> keep_;
};

bool anyActive(const std::vector<EditingMode>& modes) {
    return std::any_of(modes.begin(), modes.end(), [](const EditingMode& mode) { return mode.active(); });
}

} // namespace

QAction* addWorkspaceKey(QWidget& workspace, const QString& name, const QList<QKeySequence>& keys,
                         std::function<void()> run) {
    auto* action = new QAction(name, &workspace);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, &workspace, [run = std::move(run)] { run(); });
    workspace.addAction(action);
    return action;
}

QAction* addWorkspaceKey(QWidget& workspace, const QString& name, const QKeySequence& key,
                         std::function<void()> run) {
    return addWorkspaceKey(workspace, name, QList<QKeySequence>{key}, std::move(run));
}

void addModeKeys(QWidget& workspace, std::vector<EditingMode> modes) {
    // Both actions and the key filter read the same list, and shared ownership keeps it alive
    // until the last of them is gone.
    auto shared = std::make_shared<const std::vector<EditingMode>>(std::move(modes));
    addWorkspaceKey(workspace, QWidget::tr("Done"),
                    {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, [shared] {
                        // There is no early return, so all active modes are committed in list
                        // order. active() is asked just before each commit, so a mode that an
                        // earlier commit has ended is skipped.
                        for (const EditingMode& mode : *shared)
                            if (mode.active()) mode.commit();
                    });
    addWorkspaceKey(workspace, QWidget::tr("Leave Mode"), QKeySequence(Qt::Key_Escape), [shared] {
        for (const EditingMode& mode : *shared) {
            if (mode.active()) {
                // An empty std::function tests as false, and calling it would throw, hence the
                // check before the call.
                mode.leave ? mode.leave() : mode.commit();
                return;
            }
        }
    });
    workspace.installEventFilter(new KeyKeeper(
        [shared](const QKeyEvent& key) {
            // Keypad Enter carries KeypadModifier, so that flag is masked out. Keypad Enter
            // therefore counts as a mode key, while Ctrl+Return does not.
            const bool modeKey = (isEnter(key.key()) || key.key() == Qt::Key_Escape) &&
                                 !(key.modifiers() & ~Qt::KeypadModifier);
            return modeKey && !anyActive(*shared);
        },
        &workspace));
}

void keepNavigationKeys(QWidget& panel) {
    panel.installEventFilter(new KeyKeeper(
        [](const QKeyEvent& key) {
            // Combinations with these modifiers stay with the shortcuts. Shift and Alt are not
            // tested, so Shift+Left still goes to a focused control that uses arrows.
            if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
            const QWidget* focus = QApplication::focusWidget();
            return focus && usesKey(focus, key.key());
        },
        &panel));
}

} // namespace vexa::app
