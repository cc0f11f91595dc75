#pragma once

#include <QApplication>
#include <functional>

namespace tav::app {

// The desk's application object: an error that escapes an event handler on the user-interface
// thread goes to the desk's handler instead of ending the program.
class TDeskApplication : public QApplication {
    Q_OBJECT
public:
    TDeskApplication(int& argc, char** argv);
    void SetErrorHandler(std::function<void(const QString&)> handler) { FHandler = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::function<void(const QString&)> FHandler;
};

} // namespace tav::app
