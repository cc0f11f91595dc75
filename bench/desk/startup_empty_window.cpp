// The yardstick of the start-up benchmark: an empty Qt Widgets program that shows one window and
// says so on standard error from its first show, as the desk's log does from its main window's.
#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace {
class ShownWindow : public QWidget {
protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        std::fprintf(stderr, "window shown\n");
        std::fflush(stderr);
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ShownWindow window;
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
