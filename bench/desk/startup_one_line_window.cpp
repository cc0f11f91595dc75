// The yardstick of the start-up benchmark: the least a login page shows, one line of Korean text and
// one edit box in the desk's font, with the desk's own font read-ahead. It says so on standard error
// at the desk's own measuring point: its first paint done and a key typed into the edit box taken.
#include "app/StartupProbe.h"
#include "platform/FontWarmUp.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    tav::platform::FontWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("NanumBarunGothic"), 10));
    fonts.Wait();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("아이디/패스워드 찾기"), &window));
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.resize(1000, 700);
    tav::app::ArmStartupProbe(&window, edit);
    window.show();
    return app.exec();
}
