#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <memory>

namespace tav::ctl {

// receipt: prints a stored order's customer and store copies.
void RegisterPrintCommands();
// True when the command line prints on a spooler printer, which needs Qt's GUI application.
bool NeedsGuiApplication(const QStringList& arguments);
// The application object the command line needs: a GUI one (off screen when there is no display)
// for spooler printing, a console one otherwise.
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv);

} // namespace tav::ctl
