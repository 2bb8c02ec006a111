/*
 * Supplies the command-line help as one constant string, returned by a single function. The text
 * is kept by hand: nothing here ties it to the step table in LaunchTask::steps() or to the option
 * names the steps look up, so adding, renaming or moving an option means editing this text too.
 */
#include "app/Window/LaunchUsage.h"

namespace vexa::app {

// The pointer refers to a string literal, so it stays valid for the whole run and the caller must
// not free it. The text already ends in a newline.
const char* launchUsage() {
    // Adjacent literals are joined with nothing between them, so every row carries its own \n.
    // Descriptions start after 26 characters: "--import-as-photos FILE" takes 2 + 23, which leaves
    // one space, so a longer entry would push its description out of line.
    return "usage: vexa-editor [options]\n"
           "\n"
           "Opens the editor on an empty project. The options script it at start-up and run\n"
           "in the order below, whatever their order here; a value follows its option after\n"
           "\"=\" or as the next argument.\n"
           "\n"
           "Project:\n"
           "  --new-project NAME      save the empty project under NAME in the projects folder\n"
           "  --import PATHS          import rides, photos, activities and songs (comma list,\n"
           "                          then the plain arguments after it); --import-later waits 3 s\n"
           "  --open FILE             open a project file\n"
           "  --copy-media            copy the project's outside media into its folder\n"
           "  --new-posts PLATFORMS   make one post per platform (comma list)\n"
           "  --render-post           start rendering the first post's video\n"
           "  --import-as-photos FILE keep a copy of FILE as a Photos copy and import it\n"
           "  --music FILE            make the song the music bed\n"
           "\n"
           "Settings and views:\n"
           "  --logo FILE  --sport cycling|motorcycling  --ftp W  --max-hr BPM  --cut-on MODE\n"
           "  --lanes all|KINDS  --inspector data|adjust|engine  --look NAME  --before-after\n"
           "  --select-ride NAME  --align-data  --analyze-engine[=BIKE]  --engine-sheet\n"
           "  --settings  --compare  --timeline  --edit  --publish  --select-post PLATFORM\n"
           "  --compare-rides A,B  --select-clip=N  --expand-files  --move-widgets  --trim\n"
           "  --zoom=SECONDS  --crop  --test-live-crop\n"
           "\n"
           "Checks and reports (printed to standard output):\n"
           "  --test-auto  --test-place auto|SECONDS  --dump-rides  --dump-posts\n"
           "  --report-timeline  --report-compare\n"
           "  --report-main-thread    the main thread's longest block after the first paint\n"
           "\n"
           "Output:\n"
           "  --save-as FILE          write the project document to FILE\n"
           "  --snapshot FILE         write a PNG of the window after --snapshot-delay seconds\n"
           "                          (6 by default); --quit then quits\n"
           "  --window-size WxH       the window's size\n"
           "  --help                  print this and exit\n";
}

} // namespace vexa::app
