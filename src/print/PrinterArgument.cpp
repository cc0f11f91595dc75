/*
 * Turns a command-line printer argument into a printer handler: "text" gives a capture handler
 * over `pool`, a "kind:target" form picks a serial, parallel or spooler handler, and anything else
 * returns null with `error` set. For example, "serial" or "serial:" has no target and is refused
 * before the kind is looked at.
 */
#include "print/PrinterArgument.h"

#include "print/EscPosHandler.h"
#include "print/StandardPosHandler.h"

namespace tav {

namespace {
// Blank lines fed before the cut, passed to both port handlers.
constexpr quint8 kDefaultLineFeed = 3;
}

std::unique_ptr<TPrinterHandler> PrinterFromArgument(const QString& argument, QStringList* pool,
                                                     QString& error) {
    if (argument == QLatin1String("text"))
        return std::make_unique<TESCPOSHandler>(pool);
    const qsizetype colon = argument.indexOf(QLatin1Char(':'));
    const QString kind = argument.left(colon);
    // With no colon, `colon` is -1, so `left(-1)` gives the whole argument and the target stays
    // empty, which the check below refuses.
    const QString target = colon < 0 ? QString() : argument.mid(colon + 1);
    if (colon < 0 || target.isEmpty()) {
        error = QStringLiteral("printer must be text, serial:DEVICE, parallel:DEVICE or spooler:NAME");
        return nullptr;
    }
    if (kind == QLatin1String("serial"))
        return std::make_unique<TESCPOSHandler>(target, 9600, 8, 0, 0, kDefaultLineFeed);
    if (kind == QLatin1String("parallel"))
        return std::make_unique<TESCPOSHandler>(target, kDefaultLineFeed);
    if (kind == QLatin1String("spooler"))
        return std::make_unique<TStandardPosHandler>(target);
    error = QStringLiteral("unknown printer kind \"%1\"").arg(kind);
    return nullptr;
}

} // namespace tav
