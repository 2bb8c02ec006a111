// Menus and lists of the rider's own entries at their most count, every
// entry named at the longest its field takes: the Saved Links and Saved Sets
// menus (1,000 each), Open Recent (10 projects), a pick list of entries
// (200 rides, as Compare's ride pickers use it), the looks gallery of 1,000
// saved looks, the engine sheet's bike picker and Settings' bikes list of
// 1,000 bikes, and Publish's list of 2,000 posts (posts have no most of their
// own). Each row times filling and showing on the main thread. Target: each
// under 100 ms.

#include "Core/CountCap.h"
#include "Core/TextCap.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/RecentProjects.h"
#include "app/Engine/BikesSection.h"
#include "app/Files/RecentProjectsMenu.h"
#include "app/Inspect/AdjustPanel.h"
#include "app/Publish/HashtagsSection.h"
#include "app/Publish/LinksSection.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/PublishView.h"
#include "app/Style/ElidingComboBox.h"
#include "app/Window/VexaEditorApp.h"
#include "app/support/PostProject.h"
#include "bench/support/AppBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <thread>

using namespace vexa;
using namespace vexa::app;
using bench::msSince;

namespace {

// Runs `work` once, on the calling thread, and returns its milliseconds. Work that Qt only queues
// is missed unless `work` also turns the event loop, which is why the timings of showing call
// processEvents() inside their lambdas.
double timed(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return msSince(timer);
}

void print(const char* what, double fill, double show) {
    std::printf("%-40s fill %8.2f ms  show %8.2f ms  (target 100 ms each)\n", what, fill, show);
}

// Shows `menu` until it is drawn, then closes it.
double shown(QMenu& menu) {
    // popup() returns without waiting for the menu to close, unlike exec(), so the queued events
    // are handled inside the timing to count the drawing too.
    const double ms = timed([&] {
        menu.popup(QPoint(0, 0));
        QCoreApplication::processEvents();
    });
    // Closing is handled after the clock has stopped, so its events fall neither in this figure
    // nor in the next row's.
    menu.hide();
    QCoreApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    std::printf("app_entry_menus: %u hardware threads\n", std::thread::hardware_concurrency());
    // Parentheses matter here: braces would make a string of two characters rather than
    // `longestLine` of them. W is among the widest letters of a proportional font, so the text is
    // wide as well as long.
    const std::string longest(longestLine, 'W');

    app::test::PostProject project;
    AppModel& model = project.model;
    model.posts().setPlaceLookup(nullptr);
    PublishLibrary library;
    for (std::size_t i = 0; i < mostPostEntries; ++i) {
        // The labels are all alike; the index in the address is what keeps the links distinct.
        library.links.emplace_back(longest, "https://example.com/" + std::to_string(i) + "/" + longest);
        library.hashtagSets.push_back({std::to_string(i) + longest, {"#a"}});
    }
    PublishPost post("Post", PublishPlatform::youtube, PublishPost::Source::timeline());
    model.posts().setList({post});
    model.posts().setSelectedPostID(post.id);
    PublishView view(model.posts());
    view.resize(1280, 760);
    view.show();
    // The editor can still be null while this is polled, so it is tested before its visibility.
    // The sections used below are reached through it.
    bench::waitUntil([&] { return view.editor() && view.editor()->isVisible(); }, 5000);
    // The project's own library, read as its posts show, would replace these.
    bench::waitUntil([&] { return !model.posts().publishLibraryLoading(); }, 5000);
    model.posts().setPublishLibrary(library);

    LinksSection* links = view.editor()->section<LinksSection>();
    QMenu* linksMenu = nullptr;
    // Timed in a statement of its own because C++ leaves the order of evaluating arguments open:
    // inside the print call, shown() could run before the menu pointer is set.
    const double linksFill = timed([&] { linksMenu = links->savedLinksMenu(); });
    print("Saved Links, 1,000 longest", linksFill, shown(*linksMenu));

    QMenu* setsMenu = view.editor()->section<HashtagsSection>()->savedSets()->menu();
    // Emitting the signal by hand runs the handlers that fill the menu without showing it. popup()
    // emits it again, so the show figure includes those handlers' second run.
    const double setsFill = timed([&] { emit setsMenu->aboutToShow(); });
    print("Saved Sets, 1,000 longest", setsFill, shown(*setsMenu));

    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("settings.json")));
    const QString stem(qsizetype(longestFileStem), QLatin1Char('W'));
    QStringList recents;
    for (int i = 0; i < recentProjectsLimit; ++i) {
        // The index goes in the folder's name, since all the project files share one name and only
        // their folders make the paths differ. The folder must exist before the file is opened, as
        // QFile creates none.
        const QString folder = dir.filePath(QString::number(i) + stem);
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/") + stem + QStringLiteral(".json"));
        (void)file.open(QIODevice::WriteOnly);
        file.write("{}");
        recents << file.fileName();
    }
    settings.setRecentProjects(recents);
    RecentProjectsMenu recent(settings);
    const double recentFill = timed([&] { recent.rebuild(); });
    print("Open Recent, 10 longest", recentFill, shown(recent));

    // Shown before either picker is timed, so its own first drawing counts in no row. As their
    // parent, it also deletes both pickers.
    QWidget host;
    host.resize(400, 100);
    auto* picker = new ElidingComboBox(20, &host);
    picker->resize(300, 28);
    host.show();
    QCoreApplication::processEvents();
    const QString name(qsizetype(longestName), QLatin1Char('W'));
    const double pickerFill = timed([&] {
        for (std::size_t i = 0; i < mostRides; ++i)
            picker->addItem(QString::number(i) + name);
    });
    const double pickerShow = timed([&] {
        picker->showPopup();
        QCoreApplication::processEvents();
    });
    picker->hidePopup();
    print("Pick list, 200 rides longest", pickerFill, pickerShow);

    const std::string longestBikeOrLook(longestName, 'W');
    std::vector<ImageLook> looks(mostSaved);
    for (std::size_t i = 0; i < looks.size(); ++i) {
        looks[i].id = UUID::random().text();
        // The index replaces as many leading letters as it has digits, so names differ yet keep
        // exactly the full length: look 42 is "42" and `longestName` - 2 letters. substr would
        // throw if the index had more digits than the name has letters.
        looks[i].name = std::to_string(i) + longestBikeOrLook.substr(std::to_string(i).size());
        looks[i].adjustments.exposure = 1;
    }
    // The panel's callbacks hold this by reference, so it is declared first and outlives the
    // panel.
    ImageAdjustments own;
    AdjustPanel looksPanel(
        model, {[&] { return own; }, [&](const ImageAdjustments& value) { own = value; }},
        QStringLiteral("clip"), UUID::random(),
        [](QObject*, std::function<void(std::optional<QImage>)> done) { done(std::nullopt); }, {});
    looksPanel.resize(320, 900);
    // The panel already exists but is hidden: what it does at once on the change counts as fill,
    // and what it puts off until visible counts as show.
    const double looksFill = timed([&] { model.settings().setSavedLooks(looks); });
    const double looksShow = timed([&] {
        looksPanel.show();
        QCoreApplication::processEvents();
    });
    print("Looks gallery, 1,000 saved longest", looksFill, looksShow);

    std::vector<EngineProfile> bikes(mostSaved);
    for (std::size_t i = 0; i < bikes.size(); ++i)
        bikes[i].name = std::to_string(i) + longestBikeOrLook.substr(std::to_string(i).size());
    // The engine sheet's bike picker fills itself so from the saved bikes.
    auto* bikePicker = new ElidingComboBox(14, &host);
    bikePicker->resize(300, 28);
    const double bikePickerFill = timed([&] {
        for (const EngineProfile& bike : bikes)
            bikePicker->addItem(QString::fromStdString(bike.name), QString::fromStdString(bike.id.text()));
    });
    const double bikePickerShow = timed([&] {
        bikePicker->showPopup();
        QCoreApplication::processEvents();
    });
    bikePicker->hidePopup();
    print("Bike picker, 1,000 longest", bikePickerFill, bikePickerShow);

    BikesSection bikesList(model);
    bikesList.resize(600, 400);
    // Set only now, with the section built and still hidden, so the split between fill and show is
    // the same as for the looks.
    const double bikesFill = timed([&] { model.settings().setBikes(bikes); });
    const double bikesShow = timed([&] {
        bikesList.show();
        QCoreApplication::processEvents();
    });
    print("Settings' bikes, 1,000 longest", bikesFill, bikesShow);

    std::vector<PublishPost> posts;
    for (std::size_t i = 0; i < 2'000; ++i)
        posts.emplace_back(std::to_string(i) + longest, PublishPlatform::youtube,
                           PublishPost::Source::timeline());
    // Publish's own list, the view shown as the posts change.
    const double postsFill = timed([&] {
        // Here the view is visible, so the events are handled within the fill, which therefore
        // includes redrawing the changed list.
        model.posts().setList(posts);
        QCoreApplication::processEvents();
    });
    // Hidden outside the timing, so that the show() below has a real change of visibility to
    // measure.
    view.hide();
    QCoreApplication::processEvents();
    const double postsShow = timed([&] {
        view.show();
        QCoreApplication::processEvents();
    });
    print("Posts list, 2,000 longest", postsFill, postsShow);
    return 0;
}
