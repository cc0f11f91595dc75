#pragma once

#include <QString>

namespace tav {

// Kinds of receipt printer; the numbers are stored as the printer set-up's `PrintType`.
enum class TPrintType : int {
    ptComPort = 0, // POS printer on a serial port
    ptLPT = 1,     // POS printer on a parallel (line-printer) port
    ptDriver = 2,  // any printer of the system's print spooler
    ptText = 3,    // capture only: nothing is sent anywhere
};

// Columns of a POS receipt line.
inline constexpr int kReceiptColumns = 42;

// The one printer interface the receipt and the test prints talk to. Texts are Unicode; each
// printer turns them into its own form.
class TPrinterHandler {
public:
    explicit TPrinterHandler(TPrintType type) : FPrintType(type) {}
    virtual ~TPrinterHandler() = default;
    TPrinterHandler(const TPrinterHandler&) = delete;
    TPrinterHandler& operator=(const TPrinterHandler&) = delete;

    TPrintType PrintType() const { return FPrintType; }
    QString PortName() const { return GetPortName(); }
    int MaxCharCnt() const { return GetMaxCharCnt(); }

    virtual bool PrintLine(const QString& msg);
    virtual QString GetPortName() const { return {}; }
    virtual int GetMaxCharCnt() const = 0;
    virtual void Cut() {}
    virtual bool PrintSingleLine();
    virtual bool PrintDoubleLine();
    virtual void PrintText(const QString& msg);
    virtual void PrintBigText(const QString& msg);
    virtual void PrintReverseText(const QString& msg);
    virtual void PrintBoldText(const QString& msg);
    virtual bool Open() = 0;
    virtual void Close() {}
    virtual void InitPrinter() {}
    virtual void PrintLogo() {}

    // Two-line sales total: count, then the amount in bold.
    bool PrintRateTotal(int Cnt, double PriceTotal);

private:
    TPrintType FPrintType;
};

} // namespace tav
