#include "floating/FloatWindow.h"

#include <QApplication>

// Tavfloat: the floating button the desk starts with the two numbers that identify it.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavfloat"));
    // The button may be invisible when it closes, so the program ends on its close, not on the last
    // visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    tav::floating::TfrmTavfloatMain button(QApplication::arguments().mid(1));
    QObject::connect(&button, &tav::floating::TfrmTavfloatMain::Closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    button.show();
    return app.exec();
}
