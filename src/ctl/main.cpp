// Tavctl: the support tool shipped beside the desk. Results go to standard output, errors to
// standard error with a non-zero exit code.
#include "ctl/CommandLine.h"
#include "ctl/CoreCommands.h"
#include "ctl/PrintCommands.h"
#include "ctl/StoreCommands.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    const auto app = tav::ctl::CreateApplication(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    tav::ctl::Output output{out, err};
    tav::ctl::RegisterCoreCommands();
    tav::ctl::RegisterStoreCommands();
    tav::ctl::RegisterPrintCommands();
    return tav::ctl::Dispatch(app->arguments().mid(1), output);
}
