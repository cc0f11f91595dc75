// A yardstick of the start-up benchmark: an empty Qt Widgets program that shows one window and says
// so on standard error once its first paint is done (the desk's own measuring point, without the
// key, as it has no edit box).
#include "app/StartupProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 700);
    tav::app::ArmStartupProbe(&window, nullptr);
    window.show();
    return app.exec();
}
