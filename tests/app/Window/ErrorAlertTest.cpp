#include "SampleMedia.h"
#include "TaskDrain.h"
#include "app/Core/AppModel.h"
#include "app/Core/Notifications.h"
#include "app/Core/PostsModel.h"
#include "app/Files/ProjectFiles.h"
#include "app/Files/ReceivedMedia.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/PostHeader.h"
#include "app/Publish/PublishView.h"
#include "app/Style/SymbolIcon.h"
#include "app/Window/ContentView.h"
#include "app/Window/DevSnapshot.h"
#include "app/Window/ModalActivation.h"
#include "app/support/SaveAndWait.h"
#include "app/support/TimelinePostShown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

struct AlertWindow {
    AppModel model;
    ContentView view{model, LaunchOptions({QStringLiteral("vexa-editor")})};
};

QString writeAlertFile(const QTemporaryDir& folder, const QString& name, const QByteArray& text) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

bool waitForErrorAlert(AlertWindow& window) {
    return QTest::qWaitFor(
        [&window] { return window.view.errorAlert() && window.view.errorAlert()->isVisible(); }, 5000);
}

} // namespace

// Each failure says what failed above its message: a save that fails must not
// read "Couldn't open". One alert takes the next failure, heading and all.
TEST(ErrorAlert, TheHeadingSaysWhatFailed) {
    struct Case {
        const char* heading;
        const char* messageStart;
        std::function<void(AlertWindow&, const QTemporaryDir&)> fail;
    };
    const Case cases[] = {
        {"Couldn't open", "notes.txt isn't a Vexa Editor project: ",
         [](AlertWindow& window, const QTemporaryDir& folder) {
             window.view.openProject(writeAlertFile(folder, "notes.txt", "Ride notes, not JSON"));
         }},
        {"Couldn't save", "Couldn't save: ",
         [](AlertWindow& window, const QTemporaryDir& folder) {
             // A plain file where the project's folder would go.
             writeAlertFile(folder, "Plain", "in the way");
             vexa::app::test::saveAndWait(ProjectFiles::of(window.model), folder.filePath("Plain/Trip.json"));
         }},
        {"Nothing to copy", "Everything this project uses is already in its folder.",
         [](AlertWindow& window, const QTemporaryDir& folder) {
             ASSERT_TRUE(QDir(folder.path()).mkdir("Empty"));
             ASSERT_TRUE(vexa::app::test::saveAndWait(ProjectFiles::of(window.model),
                                                      folder.filePath("Empty/Empty.json")));
             ProjectFiles::of(window.model).askToCopyMedia();
             // The files are looked at off the main thread.
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] { return window.model.errorMessage().value_or(QString()).startsWith("Everything"); },
                 5000));
         }},
        {"Couldn't import", "Vexa Editor can import ",
         [](AlertWindow& window, const QTemporaryDir&) {
             QMimeData text;
             text.setText("a note");
             importDrop(window.model, text);
         }},
        {"Couldn't read", "Couldn't read the engine sound of ",
         [](AlertWindow& window, const QTemporaryDir&) {
             window.model.setErrorMessage("Couldn't read the engine sound of karma: no sound",
                                          ErrorHeading::read);
         }},
    };
    QTemporaryDir folder;
    AlertWindow window;
    window.view.show();
    for (const Case& failure : cases) {
        failure.fail(window, folder);
        ASSERT_TRUE(waitForErrorAlert(window)) << failure.heading;
        QMessageBox* alert = window.view.errorAlert();
        EXPECT_EQ(alert->windowTitle(), failure.heading);
        EXPECT_EQ(alert->text(), failure.heading);
        EXPECT_TRUE(alert->informativeText().startsWith(failure.messageStart))
            << failure.heading << ": " << alert->informativeText().toStdString();
        EXPECT_EQ(alert->informativeText(), window.model.errorMessage().value_or(QString()));
        // The shown box fits the new message at its reading width.
        QCoreApplication::processEvents();
        const auto* message = alert->findChild<QLabel*>("qt_msgbox_informativelabel");
        ASSERT_NE(message, nullptr);
        EXPECT_GE(message->width(), message->minimumWidth()) << failure.heading;
    }
    QTest::mouseClick(window.view.errorAlert()->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(window.model.errorMessage().has_value());
}

// A message of a few lines reads in lines of a sentence, not in a column as
// narrow as the heading.
TEST(ErrorAlert, ALongMessageKeepsAReadingWidth) {
    QTemporaryDir folder;
    AlertWindow window;
    window.view.show();
    window.view.openProject(
        writeAlertFile(folder, "Trip.json", "{\n  \"activities\": [],\n  \"compare\": {"));
    ASSERT_TRUE(waitForErrorAlert(window));
    const auto* message = window.view.errorAlert()->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    EXPECT_GE(message->width(), 300);
    EXPECT_LE(message->height(), 3 * message->fontMetrics().lineSpacing());
}

// A snapshot shows the alert as a desktop does: over the middle of the window,
// edged apart from the window of the same colour under it.
TEST(ErrorAlert, ASnapshotShowsTheAlertEdgedOverTheMiddleOfTheWindow) {
    QTemporaryDir folder;
    AlertWindow window;
    window.view.resize(ContentView::minimumWindowSize);
    window.view.show();
    window.model.setErrorMessage("Couldn't save: the disk is full.", ErrorHeading::save);
    ASSERT_TRUE(waitForErrorAlert(window));
    const QString file = folder.filePath("shot.png");
    ASSERT_TRUE(DevSnapshot::write(file));
    const QImage shot(file);
    ASSERT_EQ(shot.size(), window.view.size());
    const QSize alert = window.view.errorAlert()->size();
    const QRect frame(QPoint((shot.width() - alert.width()) / 2, (shot.height() - alert.height()) / 2),
                      alert);
    const QRgb edge = window.view.errorAlert()->palette().color(QPalette::Light).rgb();
    for (const QPoint& point :
         {QPoint(frame.left(), frame.center().y()), QPoint(frame.right(), frame.center().y()),
          QPoint(frame.center().x(), frame.top()), QPoint(frame.center().x(), frame.bottom())})
        EXPECT_EQ(shot.pixel(point), edge) << point.x() << "," << point.y();
}

namespace {

// Pixels a symbol drawn at 16 px covers; 0 for a blank or missing icon.
int symbolInk(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 64;
    return inked;
}

QStringList alertSvgWarnings;

void keepAlertSvgWarnings(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if ((context.category && QByteArray(context.category).startsWith("qt.svg")) ||
        message.contains(QStringLiteral(":/symbols/")))
        alertSvgWarnings.append(message);
}

// Every drawing that ships and the theme symbols the window shows draw
// something, asked anew (a tint not asked before) and from what was kept.
void expectEverySymbolDrawn(const QString& after, int round) {
    QStringList symbols = QDir(QStringLiteral(":/symbols")).entryList(QDir::Files);
    ASSERT_GE(symbols.size(), 20) << after.toStdString();
    for (QString& drawing : symbols)
        drawing.chop(4); // ".svg"
    symbols << "trash"
            << "scissors"
            << "gearshape"
            << "square.and.arrow.up"
            << "ellipsis.circle";
    const QColor fresh = QColor::fromHsv((round * 37) % 360, 200, 250);
    for (const QString& symbol : symbols) {
        EXPECT_GT(symbolInk(symbolIcon(symbol, fresh)), 4)
            << symbol.toStdString() << " after " << after.toStdString();
        EXPECT_GT(symbolInk(symbolIcon(symbol)), 4)
            << symbol.toStdString() << " after " << after.toStdString();
    }
}

} // namespace

// A project that fails to open, by any way in, in a window that had a good
// project open, leaves every symbol drawn, and so does a new project after it.
TEST(ErrorAlert, AFailedOpenLeavesEverySymbolDrawn) {
    QTemporaryDir folder;
    AlertWindow window;
    window.view.show();
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 0);
    ASSERT_TRUE(
        vexa::app::test::saveAndWait(ProjectFiles::of(window.model), folder.filePath("Good/Good.json")));
    QFile good(folder.filePath("Good/Good.json"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray saved = good.readAll();
    ASSERT_GT(saved.size(), 40);
    const QString truncated = writeAlertFile(folder, "Truncated.json", saved.left(saved.size() / 2));
    const QString refused = writeAlertFile(folder, "Refused.json", "{\"version\": 1, \"rides\": 5}");
    const QString foreign = writeAlertFile(folder, "Foreign.json", "{\"hello\": [1, 2]}");
    ASSERT_TRUE(QDir(folder.path()).mkdir("Folder.json"));
    const QString notAFile = folder.filePath("Folder.json");

    struct Way {
        const char* name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"File > Open",
         [&] {
             NotificationCenter::post(Notification::openProject);
             ASSERT_NE(window.view.importer(), nullptr);
             emit window.view.importer()->filesSelected({truncated});
             window.view.importer()->close();
         }},
        {"Open Recent", [&] { NotificationCenter::post(Notification::openRecentProject, refused); }},
        {"a folder", [&] { window.view.requestOpen(notAFile); }},
        {"a project without settings", [&] { window.view.requestOpen(foreign); }},
        {"a drop",
         [&] {
             QMimeData drop;
             drop.setUrls({QUrl::fromLocalFile(truncated)});
             importDrop(window.model, drop);
         }},
    };
    alertSvgWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepAlertSvgWarnings);
    int round = 0;
    expectEverySymbolDrawn("the good project", round++);
    for (const Way& way : ways) {
        way.open();
        ASSERT_TRUE(waitForErrorAlert(window)) << way.name;
        QTest::mouseClick(window.view.errorAlert()->button(QMessageBox::Ok), Qt::LeftButton);
        vexa::app::test::drainTasks();
        expectEverySymbolDrawn(way.name, round++);
    }
    NotificationCenter::post(Notification::newProject);
    if (QMessageBox* confirm = window.view.newProjectConfirmation())
        QTest::mouseClick(confirm->findChild<QPushButton*>("discardChanges"), Qt::LeftButton);
    vexa::app::test::drainTasks();
    expectEverySymbolDrawn("a new project", round++);
    // The window's own buttons drew theirs too.
    for (const auto* button : window.view.findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->icon().isNull()) {
            EXPECT_GT(symbolInk(button->icon()), 4) << button->objectName().toStdString();
        }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(alertSvgWarnings.isEmpty()) << alertSvgWarnings.join(QLatin1Char('\n')).toStdString();
}

// Every alert closes from the keyboard as from its button.
TEST(ErrorAlert, ReturnAndEscapeCloseIt) {
    AlertWindow window;
    window.view.show();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        window.model.setErrorMessage("Couldn't save the post: the disk is full.", ErrorHeading::save);
        ASSERT_TRUE(waitForErrorAlert(window));
        QTest::keyClick(window.view.errorAlert(), key);
        EXPECT_FALSE(window.model.errorMessage().has_value()) << key;
    }
}

// A message that follows at once on one cleared is shown: the cleared one's
// alert deletes itself once closed and takes no new message.
TEST(ErrorAlert, AMessageRightAfterOneClearedIsShown) {
    AlertWindow window;
    window.view.show();
    window.model.setErrorMessage("Couldn't save the post: the disk is full.", ErrorHeading::save);
    ASSERT_TRUE(waitForErrorAlert(window));
    window.model.setErrorMessage(std::nullopt);
    window.model.setErrorMessage("Couldn't read the engine sound of karma: no sound", ErrorHeading::read);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitForErrorAlert(window));
    EXPECT_EQ(window.view.errorAlert()->text(), QStringLiteral("Couldn't read"));
    EXPECT_EQ(window.view.errorAlert()->informativeText(),
              QStringLiteral("Couldn't read the engine sound of karma: no sound"));
}

// A post that fails to save while its name is being typed: the alert opens
// over the Publish workspace, and the window under it is handed the focus
// again (a click on it, the desktop returning to it). The keys still reach
// the alert, not the blocked window that would drop them.
TEST(ErrorAlert, ReturnAndEscapeReachItWhenTheWindowUnderItIsActivated) {
    installModalActivation(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QTemporaryDir folder;
    AlertWindow window;
    const PublishView* publish = vexa::app::test::showTimelinePost(window.view, window.model, folder);
    ASSERT_NE(publish, nullptr);
    ASSERT_NE(publish->editor(), nullptr);
    QLineEdit* name = publish->editor()->section<PostHeader>()->nameField();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        window.view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window.view));
        name->setFocus();
        window.model.setErrorMessage("Couldn't save the post: the disk is full.", ErrorHeading::save);
        ASSERT_TRUE(waitForErrorAlert(window));
        window.view.activateWindow();
        // Given the time the activation takes to pass on, as the keys come after.
        (void)QTest::qWaitFor(
            [&] { return window.view.errorAlert() && window.view.errorAlert()->isActiveWindow(); }, 1000);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_FALSE(window.model.errorMessage().has_value()) << key;
        window.model.setErrorMessage(std::nullopt);
    }
    vexa::app::test::drainTasks();
}

// A name longer than a line breaks within the alert's edge.
TEST(ErrorAlert, ALongNameStaysWithinTheAlert) {
    AlertWindow window;
    window.view.resize(ContentView::minimumWindowSize);
    window.view.show();
    const QString name(255, QLatin1Char('W'));
    window.model.setErrorMessage("Couldn't read the engine reading /p/" + name + "/" + name + ".json.",
                                 ErrorHeading::read);
    ASSERT_TRUE(waitForErrorAlert(window));
    QCoreApplication::processEvents();
    QMessageBox* alert = window.view.errorAlert();
    const auto* message = alert->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    EXPECT_LE(alert->width(), window.view.width());
    EXPECT_LE(message->minimumSizeHint().width(), message->width());
    EXPECT_LE(message->geometry().right(), alert->width());
}
