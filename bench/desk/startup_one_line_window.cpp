// A second yardstick of the start-up benchmark: the least a login page shows, one line of Korean
// text and one edit box in the desk's font, with the desk's own font read-ahead. It tells how much
// of the desk's start-up any window with text costs beside the empty one. It says so on standard
// error from its first show, as the empty window does.
#include "ShownWindow.h"
#include "platform/FontWarmUp.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    tav::platform::FontWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("NanumBarunGothic"), 10));
    fonts.Wait();
    ShownWindow window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("아이디/패스워드 찾기"), &window));
    layout->addWidget(new QLineEdit(&window));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
