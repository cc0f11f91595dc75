// The yardstick of the start-up benchmark: an empty Qt Widgets program that shows one window and
// says so on standard error from its first show, as the desk's log does from its main window's.
#include "ShownWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ShownWindow window;
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
