#include "app/Window/VexaEditorApp.h"

#include "app/Core/AppModel.h"
#include "app/Core/QtText.h"
#include "app/Inspect/FocusedWheel.h"
#include "app/Style/SymbolIcon.h"
#include "app/Window/ContentView.h"
#include "app/Window/DarkAppearance.h"
#include "app/Window/LaunchOptions.h"
#include "app/Window/LaunchUsage.h"
#include "app/Window/MainThreadWatch.h"
#include "app/Window/ModalActivation.h"
#include "app/Window/ReportLine.h"
#include "platform/format/DateTimeFormat.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <cstdio>

static void initAppResources() {
    Q_INIT_RESOURCE(app);
}

namespace vexa::app {

namespace {

// The arguments as given, before QApplication takes out the ones it knows.
QStringList copyArguments(int argc, char* argv[]) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Each message the window shows the rider, from the one the model starts with.
void reportRiderMessages(AppModel& model) {
    const auto print = [&model] {
        if (const auto message = model.errorMessage())
            printReport(QStringLiteral("MESSAGE ") + reportSafe(*message));
    };
    print();
    QObject::connect(&model, &AppModel::errorMessageChanged, &model, print);
}

} // namespace

void prepareApplication(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("Vexa Editor"));
    QApplication::setOrganizationName(QStringLiteral("Vexa"));
    QApplication::setDesktopFileName(QStringLiteral("vexa-editor"));
    applyDarkAppearance(application);
    installFocusedWheel(application);
    installModalActivation(application);
    useIconTheme();
    initAppResources();
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("vexa-editor"), QIcon(QStringLiteral(":/app/vexa-editor.svg"))));
    // Numbers and dates a person reads follow LC_ALL, LC_NUMERIC or LANG; what
    // machines read is written locale-free wherever it is made.
    format::useEnvironmentLocale();
    QLocale::setDefault(userLocale(QLocale::system()));
}

int runVexaEditor(int argc, char* argv[]) {
    const LaunchOptions options(copyArguments(argc, argv));
    if (options.flag(QStringLiteral("--help"))) {
        std::fputs(launchUsage(), stdout);
        return 0;
    }
    QApplication application(argc, argv);
    prepareApplication(application);

    // Before the model reads the settings, so a block there is timed too.
    auto* watch =
        options.flag(QStringLiteral("--report-main-thread")) ? new MainThreadWatch(&application) : nullptr;
    // One model for the process, shared by the main window and the Settings window.
    AppModel model;
    if (options.flag(QStringLiteral("--report-messages"))) reportRiderMessages(model);
    ContentView window(model, options);
    if (const auto size = options.windowSize())
        window.resize(size->expandedTo(ContentView::minimumWindowSize));
    if (watch) watch->watch(window);
    window.show();
    return QApplication::exec();
}

} // namespace vexa::app
