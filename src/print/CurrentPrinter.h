#pragma once

#include "core/AppInfo.h"
#include "print/PrinterHandler.h"

#include <memory>

namespace tav {

// The printer a stored set-up describes: type 0 serial, 1 parallel, 2 spooler (the port value
// is the spooler printer's name); any other type gives none.
std::unique_ptr<TPrinterHandler> CreatePrinter(const TPrintSetting& setting);

// The desk's one current printer; null when none is set up.
TPrinterHandler* CurrentPrinter();
// Frees the current printer (closing its port), then creates the one the set-up describes.
void ReplaceCurrentPrinter(const TPrintSetting& setting);
void FreeCurrentPrinter();
// Makes the given printer the current one (a capture printer for tools that print without a device).
void SetCurrentPrinter(std::unique_ptr<TPrinterHandler> printer);
// Lets the settings object create the current printer from the stored set-up when it starts.
void InstallPrinterLoader();

} // namespace tav
