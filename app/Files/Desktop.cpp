#include "app/Files/Desktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexa::app {
namespace {

std::function<void(const QString&)>& failureReport() {
    static std::function<void(const QString&)> report;
    return report;
}

void reportFailure(const QString& message) {
    qWarning("%s", qPrintable(message));
    if (failureReport()) failureReport()(message);
}

QString quoted(const QString& path) {
    return QStringLiteral("“") + QFileInfo(path).fileName() + QStringLiteral("”");
}

// xdg-open, not waited for: it fails to start, or ends with an error when no
// application takes the file; either is reported. The path is one argument,
// never a command line. Spawned rather than started by QProcess, whose child
// shares this process's memory until it execs, which ThreadSanitizer takes for
// a fork of the whole process that may start no more threads.
void launch(const QString& target, const QString& failure) {
    QByteArray program("xdg-open");
    QByteArray path = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    char* argv[] = {program.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output carries report lines only; errors go where ours go.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        QTimer::singleShot(0, qApp, [failure] { reportFailure(failure); });
        return;
    }
    // Reaped from the event loop once it ends.
    auto* watch = new QTimer(qApp);
    watch->setInterval(50);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, child, failure] {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) return;
        watch->deleteLater();
        // Another reaper took it (ended < 0): its outcome is unknown, so nothing is said.
        if (ended == child && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) reportFailure(failure);
    });
    watch->start();
}

void openFolderNow(const QString& folder) {
    launch(folder, QStringLiteral("No file manager could open ") + quoted(folder) + QLatin1Char('.'));
}

class SystemDesktop final : public Desktop {
  public:
    void open(const QString& file) const override {
        launch(file, QStringLiteral("No application is set up to open ") + quoted(file) + QLatin1Char('.'));
    }

    void showInFileManager(const QString& file) const override {
        const QString folder = QFileInfo(file).absolutePath();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openFolderNow(folder);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        // Asynchronous: a file manager that is slow to start never holds the window.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp,
                         [watcher, folder](QDBusPendingCallWatcher*) {
                             if (watcher->isError()) openFolderNow(folder);
                             watcher->deleteLater();
                         });
    }

    void openFolder(const QString& folder) const override { openFolderNow(folder); }

    void copyFile(const QString& file) const override {
        auto* data = new QMimeData;
        const QUrl url = QUrl::fromLocalFile(file);
        data->setUrls({url});
        data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
        data->setText(file);
        QGuiApplication::clipboard()->setMimeData(data);
    }

    void copyPath(const QString& file) const override { QGuiApplication::clipboard()->setText(file); }

    void openURL(const QString& url) const override {
        // Web pages only: a typed link never starts a program or opens a local file.
        if (isWebPage(url)) QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
    }
};

const Desktop* installed = nullptr;

} // namespace

void Desktop::setFailureReport(std::function<void(const QString&)> report) {
    failureReport() = std::move(report);
}

bool isWebPage(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
           !url.host().isEmpty();
}

const Desktop& Desktop::current() {
    static const SystemDesktop system;
    return installed ? *installed : system;
}

Desktop::Override::Override(const Desktop& desktop) : previous_(installed) {
    installed = &desktop;
}

Desktop::Override::~Override() {
    installed = previous_;
}

} // namespace vexa::app
