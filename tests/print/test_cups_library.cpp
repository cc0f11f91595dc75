// libcups opened at the first spooler job: the library and its functions (the failures of opening a
// library are the shared table's, tested with libcurl's), and spooler work asked for when it cannot be
// opened (the printer reads as off, never a crash).
#include "print/CupsLibrary.h"
#include "print/SpoolerJobs.h"

#include <QTest>

using namespace tav;

namespace {
const QString kMissingLibrary = QStringLiteral("libcups-not-installed.so.2");
} // namespace

class TestCupsLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The process's libcups is one that cannot be opened; the library objects below open their own.
        SetCupsLibraryFile(kMissingLibrary);
    }

    void opensTheSystemLibrary() {
        const TCupsLibrary cups(QString::fromLatin1(kCupsLibraryFile));
        QVERIFY2(cups.IsLoaded(), qPrintable(cups.Error()));
        QVERIFY(cups.Error().isEmpty());
        // The functions are libcups's own: a request keeps what was added to it, and a paper name
        // reads as its size.
        ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        QVERIFY(request);
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                          "ipp://localhost/printers/receipt");
        ipp_attribute_t* uri = cups.ippFindAttribute(request, "printer-uri", IPP_TAG_URI);
        QVERIFY(uri);
        QCOMPARE(QByteArray(cups.ippGetString(uri, 0, nullptr)),
                 QByteArray("ipp://localhost/printers/receipt"));
        cups.ippDelete(request);
        const pwg_media_t* a4 = cups.pwgMediaForPWG("iso_a4_210x297mm");
        QVERIFY(a4);
        QCOMPARE(a4->width, 21000);
        QCOMPARE(a4->length, 29700);
    }

    // Without the process's libcups every spooler question ends as "no connection": the receipt is
    // not printed and the printer reads as off, which the desk shows the owner.
    void spoolerWorkWithoutTheLibrary() {
        TSpoolerJobs jobs(1000);
        QFuture<TSpoolerJobResult> printed = jobs.Print(QStringLiteral("receipt"), QByteArray("%PDF-1.4\n"));
        printed.waitForFinished();
        QVERIFY(!printed.result().Printed);
        QCOMPARE(printed.result().JobId, 0);
        QCOMPARE(printed.result().State, EPrinterState::Offline);

        QFuture<EPrinterState> state = jobs.AskState(QStringLiteral("receipt"));
        state.waitForFinished();
        QCOMPARE(state.result(), EPrinterState::Offline);

        QFuture<TSpoolerQueues> queues = jobs.ListQueues();
        queues.waitForFinished();
        QVERIFY(!queues.result().Reached);
        QVERIFY(queues.result().Queues.empty());

        QFuture<QSizeF> paper = jobs.AskPaper(QStringLiteral("receipt"));
        paper.waitForFinished();
        QVERIFY(paper.result().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCupsLibrary)
#include "test_cups_library.moc"
