// The rule that creates the desk's current printer from the stored set-up when the settings
// object starts.
#include "core/AppInfo.h"
#include "platform/UserSettings.h"
#include "print/CurrentPrinter.h"
#include "print/EscPosHandler.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace tav;

// Each data row stores print settings in a fresh Pref.ini, then starts a new TAppInfo on that file
// and checks which printer CurrentPrinter holds afterwards.
class TestCurrentPrinter : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() { InstallPrinterLoader(); }
    void init() {
        // A new user settings file for each run keeps one row's stored values out of the next.
        // Freeing the printer keeps the previous row's printer from answering.
        static int n = 0;
        platform::SetUserSettingsFileOverride(dir.filePath(QStringLiteral("user%1.ini").arg(++n)));
        FreeCurrentPrinter();
    }
    void cleanupTestCase() {
        FreeCurrentPrinter();
        platform::SetUserSettingsFileOverride({});
    }

    void fromStoredSettings_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("printType");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("created"); // -1 none, else the printer's type
        QTest::newRow("serial") << true << 0 << QStringLiteral("/dev/ttyS3") << 0;
        QTest::newRow("parallel") << true << 1 << QStringLiteral("/dev/usb/lp0") << 1;
        QTest::newRow("spooler") << true << 2 << QStringLiteral("POS80") << 2;
        QTest::newRow("capture type is never stored") << true << 3 << QStringLiteral("x") << -1;
        QTest::newRow("unknown type") << true << 9 << QStringLiteral("x") << -1;
        QTest::newRow("nothing stored") << false << 0 << QString() << -1;
    }
    void fromStoredSettings() {
        QFETCH(bool, stored);
        QFETCH(int, printType);
        QFETCH(QString, port);
        QFETCH(int, created);
        if (stored) {
            TAppInfo writer(dir.filePath(QStringLiteral("Pref.ini")));
            writer.SetPrintSetting(port, static_cast<quint8>(printType), 19200, 7, 2, 0, 4);
            // The writer's own start may already have made a printer. Freeing it means the printer
            // checked below comes from the second TAppInfo's start.
            FreeCurrentPrinter();
        }
        TAppInfo settings(dir.filePath(QStringLiteral("Pref.ini")));
        TPrinterHandler* printer = CurrentPrinter();
        // -1 stands for no printer, matching the created column.
        QCOMPARE(printer ? static_cast<int>(printer->PrintType()) : -1, created);
        if (!printer)
            return;
        QCOMPARE(printer->PortName(), port);
        // The last SetPrintSetting argument, 4, must reach an ESC/POS printer as its line feed
        // count; other handler types skip this check.
        if (auto* escpos = dynamic_cast<TESCPOSHandler*>(printer))
            QCOMPARE(escpos->LineFeed(), quint8{4});
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TestCurrentPrinter test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_current_printer.moc"
