/*
 * Creates printer handlers from a stored set-up and keeps the desk's single current handler in a
 * function-static owning pointer. Replacing the handler frees the old one before the new one is
 * built. The loader hook routes the settings object's start-up through that replacement.
 */
#include "print/CurrentPrinter.h"

#include "print/EscPosHandler.h"
#include "print/StandardPosHandler.h"

namespace tav {

namespace {
std::unique_ptr<TPrinterHandler>& Current() {
    static std::unique_ptr<TPrinterHandler> printer;
    return printer;
}

quint8 Byte(int value) {
    // Clamps before narrowing, so 300 becomes 255 and -1 becomes 0 instead of wrapping.
    return static_cast<quint8>(std::clamp(value, 0, 255));
}
} // namespace

std::unique_ptr<TPrinterHandler> CreatePrinter(const TPrintSetting& setting) {
    switch (setting.PrintType) {
    // PrintType is a plain int, so each case casts the enum value for comparison.
    case static_cast<int>(TPrintType::ptComPort):
        return std::make_unique<TESCPOSHandler>(setting.Port, setting.BaudRate, Byte(setting.ByteSize),
                                                Byte(setting.ParityBit), Byte(setting.StopBit),
                                                Byte(setting.LineFeed));
    case static_cast<int>(TPrintType::ptLPT):
        return std::make_unique<TESCPOSHandler>(setting.Port, Byte(setting.LineFeed));
    case static_cast<int>(TPrintType::ptDriver):
        return std::make_unique<TStandardPosHandler>(setting.Port);
    default:
        return nullptr;
    }
}

TPrinterHandler* CurrentPrinter() {
    return Current().get();
}

void ReplaceCurrentPrinter(const TPrintSetting& setting) {
    // Resetting first runs the old handler's destructor, which closes its port before the new
    // handler can open the same device.
    Current().reset();
    Current() = CreatePrinter(setting);
}

void FreeCurrentPrinter() {
    Current().reset();
}

void SetCurrentPrinter(std::unique_ptr<TPrinterHandler> printer) {
    Current() = std::move(printer);
}

void InstallPrinterLoader() {
    // Every stored set-up the loader receives goes through ReplaceCurrentPrinter, so the old port
    // is always freed first.
    TAppInfo::SetPrinterLoader([](const TPrintSetting& s) { ReplaceCurrentPrinter(s); });
}

} // namespace tav
