#include "app/Window/DarkAppearance.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    vexa::app::applyDarkAppearance(application);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vexa Editor"));
    window.resize(1280, 760);
    window.show();
    return application.exec();
}
