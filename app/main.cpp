/*
 * Starts the editor and returns its exit status.
 */
#include "app/Window/VexaEditorApp.h"

int main(int argc, char* argv[]) {
    return vexa::app::runVexaEditor(argc, argv);
}
