#pragma once

#include <QWidget>
#include <cstdio>

// The start-up benchmark's yardstick windows say "window shown" on standard error from their first
// show, as the desk's log writes its banner from its main window's.
class ShownWindow : public QWidget {
protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        std::fprintf(stderr, "window shown\n");
        std::fflush(stderr);
    }
};
