// The sidebar's most photos scrolled top to bottom ten times, a page a turn of
// the event loop as a dragged scroll bar moves them, each row's thumbnail asked
// for as its row comes into view: how much the resident memory grows at most
// over the list before scrolling (target at most 600 MB), and the time taken.
// Once for photos linked from 8 small JPEGs (800x600), once for photos linked
// from 4 camera-sized ones (4000x3000, 12 MP); each photo is its own entry.
#include "Core/CountCap.h"
#include "app/Core/AppModel.h"
#include "app/Core/PhotoItem.h"
#include "app/Core/Task.h"
#include "app/Window/DarkAppearance.h"
#include "app/Window/RideList.h"
#include "app/support/ModelSeed.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

long residentMB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// Runs every thumbnail on its way to its end and hands it to its photo.
void settleThumbnails() {
    do {
        vexa::app::waitForTasks();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    } while (vexa::app::pendingTasks() > 0);
}

struct PhotoSet {
    const char* name;
    size_t distinct;
    int width;
    int height;
};

void scrollPhotos(const PhotoSet& set) {
    vexa::test::TemporaryFolder folder;
    vexa::app::AppModel model;
    std::vector<fs::path> files;
    QList<vexa::app::PhotoItem*> items;
    for (size_t i = 0; i < vexa::mostPhotos; ++i) {
        files.push_back(folder.path() / ("IMG_" + std::to_string(10000 + i) + ".JPG"));
        if (i < set.distinct)
            vexa::test::writeCameraJPEG(files.back(), set.width + int(i) * 16, set.height);
        else
            fs::create_hard_link(files[i % set.distinct], files.back());
        items.append(new vexa::app::PhotoItem(vexa::Photo::load(files.back()), &model));
    }
    vexa::app::test::ModelSeed::setPhotos(model, items);
    const vexa::app::LaunchOptions options({QStringLiteral("bench")});
    vexa::app::RideList sidebar(model, options);
    sidebar.resize(280, 760);
    sidebar.show();
    settleThumbnails();

    QScrollBar* bar = sidebar.findChild<QScrollArea*>()->verticalScrollBar();
    const long before = residentMB();
    long most = before;
    QElapsedTimer clock;
    clock.start();
    for (int pass = 0; pass < 10; ++pass)
        for (int value = 0;; value += bar->pageStep()) {
            bar->setValue(std::min(value, bar->maximum()));
            QCoreApplication::processEvents();
            most = std::max(most, residentMB());
            if (value >= bar->maximum()) break;
        }
    settleThumbnails();
    most = std::max(most, residentMB());
    const long grown = most - before;
    std::printf("%-46s scrolled top to bottom 10 times in %.1f s, %ld MB more resident at most "
                "(target <= 600)%s\n",
                set.name, double(clock.elapsed()) / 1000, grown, grown <= 600 ? "" : " MISSED");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    vexa::app::applyDarkAppearance(application);
    std::printf("sidebar photos scrolled (%ld cores)\n", sysconf(_SC_NPROCESSORS_ONLN));
    scrollPhotos({"10,000 photos (8 small JPEGs linked)", 8, 800, 600});
    scrollPhotos({"10,000 photos of 12 MP (4 JPEGs linked)", 4, 4000, 3000});
    return 0;
}
