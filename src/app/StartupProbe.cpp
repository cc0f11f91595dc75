#include "app/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace tav::app {

namespace {

void Report() {
    std::fputs("login page ready\n", stderr);
    std::fflush(stderr);
    // For tracing the start alone (perf, strace): the program ends right at the measuring point.
    if (qgetenv("TAV_STARTUP_PROBE") == "exit")
        std::_Exit(0);
}

class TFirstPaint : public QObject {
public:
    // Watches the edit's paint where there is one: a window covered by its children is not painted
    // itself.
    TFirstPaint(QWidget* window, QLineEdit* edit) : QObject(window), m_edit(edit) {
        (edit ? static_cast<QWidget*>(edit) : window)->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        watched->removeEventFilter(this);
        if (!m_edit) {
            QMetaObject::invokeMethod(this, &Report, Qt::QueuedConnection);
            return false;
        }
        QObject::connect(m_edit, &QLineEdit::textChanged, this, [this] {
            if (!m_reported) {
                m_reported = true;
                Report();
            }
        });
        QCoreApplication::postEvent(
            m_edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        return false;
    }

private:
    QPointer<QLineEdit> m_edit;
    bool m_reported = false;
};

} // namespace

void ArmStartupProbe(QWidget* window, QLineEdit* edit) {
    if (qEnvironmentVariableIsEmpty("TAV_STARTUP_PROBE"))
        return;
    new TFirstPaint(window, edit);
}

} // namespace tav::app
