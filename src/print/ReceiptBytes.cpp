/*
 * Produces the exact bytes a port printer would receive for a receipt, without any device. It runs
 * the ESC/POS handler over a port that only records what is written to it. OrderCopyBytes composes
 * both copies of an order through PrintReceiptCopies, then splits the recorded bytes at the first
 * cut into a customer copy and a store copy.
 */
#include "print/ReceiptBytes.h"

#include "print/EscPosCommands.h"
#include "print/EscPosHandler.h"

namespace tav {

namespace {
// A port that keeps what is written to it.
class TRecordingPort : public TPortIo {
public:
    // Keeps a reference to the caller's buffer, so the buffer must outlive the port. Sleep does
    // nothing, so composing never waits.
    explicit TRecordingPort(QByteArray& bytes) : FBytes(bytes) {}
    QString DevicePath(const QString& portName) const override { return portName; }
    int OpenDevice(const QString&, const TSerialLine*) override { return 0; }
    bool Write(int, const QByteArray& bytes) override {
        FBytes += bytes;
        return true;
    }
    void CloseDevice(int, bool) override {}
    void Sleep(int) override {}

private:
    QByteArray& FBytes;
};
} // namespace

QByteArray PortPrinterBytes(quint8 lineFeed, const std::function<void(TPrinterHandler&)>& compose) {
    QByteArray bytes;
    TESCPOSHandler printer(QStringLiteral("receipt"), lineFeed, std::make_unique<TRecordingPort>(bytes));
    // When Open fails, compose is never called.
    if (printer.Open()) {
        compose(printer);
        printer.Close();
    }
    return bytes;
}

std::vector<TPrintCopy> OrderCopyBytes(const nlohmann::ordered_json& order, const TReceiptContext& ctx,
                                       quint8 lineFeed) {
    return SplitAtFirstCut(PortPrinterBytes(
        lineFeed, [&](TPrinterHandler& printer) { PrintReceiptCopies(printer, order, ctx); }));
}

std::vector<TPrintCopy> SplitAtFirstCut(const QByteArray& bytes) {
    // The customer copy ends with the first cut; the store copy is the rest.
    const qsizetype cut = bytes.indexOf(escpos::kCut);
    if (cut < 0)
        return {{TPrintJob::Whole, bytes}};
    const qsizetype end = cut + escpos::kCut.size();
    // Example: with the bytes "AB", the cut command, then "CD", the customer copy is "AB" plus the
    // cut and the store copy is "CD".
    return {{TPrintJob::Customer, bytes.left(end)}, {TPrintJob::Store, bytes.mid(end)}};
}

} // namespace tav
