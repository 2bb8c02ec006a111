// A seeded storm of clicks, drags, key presses and menu picks on a window that
// holds rides and photos. Nothing may crash or trip a sanitizer: `make
// sanitize` runs it under AddressSanitizer. A fixed list of seeds runs every
// time, plus one random seed that is printed; VEXA_SOAK_SEED runs one seed
// alone and VEXA_SOAK_STEPS makes each run longer.
#include "HeldCopy.h"
#include "SampleMedia.h"
#include "app/Core/AppModel.h"
#include "app/Files/Desktop.h"
#include "app/Window/ContentView.h"
#include "app/Window/RideList.h"
#include "support/Fixtures.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace vexa::app;

namespace {

unsigned environmentNumber(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text && *text ? unsigned(std::strtoul(text, nullptr, 10)) : fallback;
}

// Whatever is on top takes the input: an open menu, else a dialog, else the window.
QWidget* target(ContentView& window) {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return &window;
}

// Dialogs that talk to the file system or the desktop are closed unread, so
// random clicks never act on files.
void closeOtherWindows(ContentView& window) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &window && widget->isVisible() && !qobject_cast<QMenu*>(widget) &&
            widget->inherits("QFileDialog"))
            widget->close();
}

// Every input below may run the event loop (a menu's exec(), a move's event
// processing) and with it the deferred deletion of the widget aimed at: each
// returns whether its target still stands, and a step stops at the first loss.
bool press(const QPointer<QWidget>& hit, Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
    if (hit) QTest::mousePress(hit, button, keys, at);
    return hit;
}
bool release(const QPointer<QWidget>& hit, Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
    if (hit) QTest::mouseRelease(hit, button, keys, at);
    return hit;
}
bool move(const QPointer<QWidget>& hit, QPoint at) {
    if (hit) QTest::mouseMove(hit, at);
    return hit;
}
bool doubleClick(const QPointer<QWidget>& hit, QPoint at) {
    if (hit) QTest::mouseDClick(hit, Qt::LeftButton, {}, at);
    return hit;
}
bool keyClick(const QPointer<QWidget>& hit, Qt::Key key, Qt::KeyboardModifiers keys) {
    if (hit) QTest::keyPress(hit, key, keys);
    if (hit) QTest::keyRelease(hit, key, keys);
    return hit;
}

// File actions land here instead of on the desktop.
class QuietDesktop : public Desktop {
  public:
    void open(const QString&) const override {}
    void showInFileManager(const QString&) const override {}
    void openFolder(const QString&) const override {}
    void copyFile(const QString&) const override {}
    void copyPath(const QString&) const override {}
    void openURL(const QString&) const override {}
};

// Seeds that once found a fault run every time; one fresh seed looks further.
std::vector<unsigned> soakSeeds() {
    if (std::getenv("VEXA_SOAK_SEED")) return {environmentNumber("VEXA_SOAK_SEED", 0)};
    return {11, 4, std::random_device{}()};
}

class Soak : public testing::TestWithParam<unsigned> {};

} // namespace

TEST_P(Soak, RandomInputLeavesTheWindowStanding) {
    const unsigned seed = GetParam();
    const unsigned steps = environmentNumber("VEXA_SOAK_STEPS", 2500);
    std::fprintf(stderr, "soak: seed %u, %u steps (VEXA_SOAK_SEED=%u repeats it)\n", seed, steps, seed);
    SCOPED_TRACE(testing::Message() << "VEXA_SOAK_SEED=" << seed);
    std::mt19937 random(seed);
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };

    const QuietDesktop desktop;
    const Desktop::Override quiet(desktop);
    vexa::test::TemporaryFolder folder;
    const vexa::test::SampleMedia media = vexa::test::writeSampleMedia(folder.path());
    AppModel model;
    ContentView window(model, LaunchOptions({QStringLiteral("vexa-editor")}));
    vexa::test::addSampleItems(model, media, 4, 3);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Which workspaces the random input reached; sheets may hold a short run
    // long enough that it misses one, so this is reported, not required.
    std::set<WorkspaceMode> visited = {model.mode()};
    QObject::connect(&model, &AppModel::modeChanged, [&] { visited.insert(model.mode()); });

    // Menus opened with exec() (toolbar buttons) run their own loop: close
    // them from inside it.
    QTimer closer;
    closer.setInterval(15);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget(); popup && pick(3) == 0) popup->close();
        closeOtherWindows(window);
    });
    closer.start();

    const std::vector<int> keys = {Qt::Key_Up,     Qt::Key_Down,  Qt::Key_Left,   Qt::Key_Right,
                                   Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape, Qt::Key_Tab,
                                   Qt::Key_Delete, Qt::Key_N,     Qt::Key_O,      Qt::Key_I,
                                   Qt::Key_S,      Qt::Key_A,     Qt::Key_1};
    const std::vector<Qt::KeyboardModifiers> modifiers = {Qt::NoModifier, Qt::NoModifier, Qt::ControlModifier,
                                                          Qt::ShiftModifier,
                                                          Qt::ControlModifier | Qt::ShiftModifier};
    for (unsigned step = 0; step < steps; ++step) {
        QWidget* top = target(window);
        QPoint at(pick(std::max(1, top->width())), pick(std::max(1, top->height())));
        // The mode picker is a small target random points seldom hit: aim a
        // share of the steps at it, so every workspace gets its turn.
        if (QWidget* picker = window.findChild<QWidget*>(QStringLiteral("modePicker"));
            top == &window && picker && picker->isVisible() && pick(12) == 0)
            at = picker->mapTo(&window, QPoint(pick(picker->width()), pick(picker->height())));
        const QPointer<QWidget> hit = top->childAt(at) ? top->childAt(at) : top;
        const QPoint local = hit->mapFrom(top, at);
        switch (pick(8)) {
        case 0:
        case 1: {
            const Qt::MouseButton button = pick(5) == 0 ? Qt::RightButton : Qt::LeftButton;
            const Qt::KeyboardModifiers held = modifiers[size_t(pick(5))];
            if (press(hit, button, held, local)) release(hit, button, held, local);
            break;
        }
        case 2:
            doubleClick(hit, local);
            break;
        case 3: {
            const QPoint moved = local + QPoint(pick(200) - 100, pick(200) - 100);
            const QPoint dropped = local + QPoint(pick(60) - 30, pick(60) - 30);
            if (press(hit, Qt::LeftButton, {}, local) && move(hit, moved))
                release(hit, Qt::LeftButton, {}, dropped);
            break;
        }
        case 4:
            keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top,
                     Qt::Key(keys[size_t(pick(int(keys.size())))]), modifiers[size_t(pick(5))]);
            break;
        case 5:
            if (hit) {
                QContextMenuEvent event(QContextMenuEvent::Mouse, local, hit->mapToGlobal(local));
                QApplication::sendEvent(hit, &event);
            }
            break;
        case 6: {
            QList<QAction*> actions;
            for (QAction* action : window.findChildren<QAction*>())
                if (action->isEnabled() && !action->menu() && action->menuRole() != QAction::QuitRole)
                    actions.append(action);
            if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                actions = menu->actions();
            if (!actions.isEmpty()) {
                QAction* action = actions[pick(int(actions.size()))];
                if (action->menuRole() != QAction::QuitRole) action->trigger();
            }
            break;
        }
        case 7:
            // The model moves on its own too: work starts and ends, toasts come and go.
            switch (pick(4)) {
            case 0:
                model.setImporting(pick(2));
                break;
            case 1:
                if (Job* copy = model.copyJob())
                    copy->cancel();
                else
                    vexa::app::test::startHeldCopy(model.jobs(), {QStringLiteral("GX010001.MP4"), 1, 2},
                                                   pick(101) / 100.0);
                break;
            case 2:
                model.showToast(QStringLiteral("Step %1").arg(step));
                break;
            case 3:
                if (model.rides().size() < 2) vexa::test::addSampleItems(model, media, 2, 1);
                break;
            }
            break;
        }
        if (step % 25 == 0) QCoreApplication::processEvents();
        closeOtherWindows(window);
    }
    closer.stop();
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    // An open the input started lists its rides in batches as they load: let
    // it end before the sidebar is compared with what the model holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.isOpening(); }, 60000));
    QCoreApplication::processEvents();
    std::fprintf(stderr, "soak: seed %u reached %zu of %zu workspaces\n", seed, visited.size(),
                 allWorkspaceModes.size());
    // Still standing, and the sidebar still shows what the model holds.
    for (RideItem* ride : model.rides())
        EXPECT_NE(window.sidebar().row(ride->id()), nullptr);
    // Photos have rows only near the view: each is brought into it as
    // selecting it does.
    for (PhotoItem* photo : model.photos()) {
        model.setListSelection(photo->id());
        QCoreApplication::processEvents();
        EXPECT_NE(window.sidebar().row(photo->id()), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, testing::ValuesIn(soakSeeds()));
