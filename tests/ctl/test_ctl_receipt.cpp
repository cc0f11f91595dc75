// Tavctl receipt: a stored order printed as text and through a pseudo-terminal serial printer.
#include "EscPosDecoder.h"
#include "PseudoTerminalPrinter.h"
#include "ReceiptSamples.h"
#include "core/AppInfo.h"
#include "store/DBHandler.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tav;

namespace {
// The owner number names both the database folder and Tavctl's --owner value. It must be all
// digits; the "owner is no number" row depends on this.
const QString kOwner = QStringLiteral("30517");

// exitCode stays -1, and out and err stay empty, when the tool does not finish within the wait.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built Tavctl from TAV_PROGRAM_DIR and waits up to 60 seconds. Output is read only after
// the process ends.
TRun Tavctl(const QStringList& args) {
    QProcess tool;
    tool.start(qEnvironmentVariable("TAV_PROGRAM_DIR") + QStringLiteral("/Tavctl"), args);
    TRun run;
    if (!tool.waitForFinished(60000))
        return run;
    run.exitCode = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// Builds a complete receipt command. Rows that must lack an option build their argument list by
// hand instead.
QStringList ReceiptArgs(const QString& order, const QString& printer) {
    return {QStringLiteral("receipt"),
            QStringLiteral("--owner"),
            kOwner,
            QStringLiteral("--order"),
            order,
            QStringLiteral("--printer"),
            printer};
}
} // namespace

class TestCtlReceipt : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    // Deletes any database left by an earlier run, so the sample order is the only one stored.
    // InsertNewOrder returns nonzero on success, and GetItem confirms that the order can be read
    // back by its number.
    void initTestCase() {
        // The owner's database where the desk keeps it, with one accepted order in it.
        TAppInfo settings(dir.filePath(QStringLiteral("Pref.ini")));
        QDir(TDBHandler::DatabaseFolder(kOwner)).removeRecursively();
        TDBHandler::TOptions options;
        options.UserNumber = kOwner;
        // The order is stored under the key prefix these settings give. The print tests pass only
        // if Tavctl reads it back with the same prefix.
        options.KeyPrefix = settings.AuthKeyPrefix();
        TDBHandler db(options);
        QVERIFY(db.InsertNewOrder(QString::fromStdString(test::SampleOrder().dump())) != 0);
        QVERIFY(db.GetItem(QStringLiteral("2312150001")).has_value());
    }

    void printsAsText() {
        const TRun run = Tavctl(ReceiptArgs(QStringLiteral("2312150001"), QStringLiteral("text")));
        QCOMPARE(run.exitCode, 0);
        // Splitting into lines lets each check match a whole line rather than any substring.
        const QStringList lines = run.out.split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("주문번호 : 2312150001")), qPrintable(run.out));
        QVERIFY(lines.contains(QStringLiteral("주문일시 : 2026/12/15(Tue) 12:20")));
        QVERIFY(lines.contains(QStringLiteral("연락처 : 010-1234-5678")));
        // The delivery note appears once per printed copy. Two copies are printed, which matches
        // the two cuts the serial test counts.
        QCOMPARE(lines.count(QStringLiteral("문 앞에 놓아주세요")), 2);
        // The very first line is the header of the first copy, padded with spaces to the paper
        // width.
        QCOMPARE(lines.first(), QStringLiteral(" 사전결제 여부: O                 [고객용]"));
    }

    void printsOnASerialPrinter() {
        vprinter::TPseudoTerminalPrinter pty;
        QString error;
        // Machines without pseudo-terminals skip this test instead of failing it.
        if (!pty.Start(&error))
            QSKIP(qPrintable(QStringLiteral("no pseudo-terminal available here: ") + error));
        const TRun run =
            Tavctl(ReceiptArgs(QStringLiteral("2312150001"), QStringLiteral("serial:") + pty.DevicePath()));
        QCOMPARE(run.exitCode, 0);
        // Waits until nothing has arrived for 150 ms, but no longer than 5000 ms in all, so that
        // the decoder sees every byte.
        pty.WaitForQuiet(150, 5000);
        vprinter::TEscPosDecoder paper;
        paper.Feed(pty.Received());
        QCOMPARE(paper.Cuts(), 2);
        QStringList texts;
        for (const auto& line : paper.Lines())
            texts << line.Text();
        QVERIFY(texts.contains(QStringLiteral("주문업소 : M100")));
        QCOMPARE(texts.count(QStringLiteral("문 앞에 놓아주세요")), 2);
    }

    void badInput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Argument problems exit with 2. Failures found while running, such as an unknown order or
        // a printer that cannot be opened, exit with 1.
        QTest::newRow("owner is no number")
            << QStringList{QStringLiteral("receipt"), QStringLiteral("--owner"), QStringLiteral("../30517"),
                           QStringLiteral("--order"), QStringLiteral("1"),       QStringLiteral("--printer"),
                           QStringLiteral("text")}
            << 2 << QStringLiteral("owner number");
        QTest::newRow("unknown order") << ReceiptArgs(QStringLiteral("999"), QStringLiteral("text")) << 1
                                       << QStringLiteral("no order 999");
        QTest::newRow("unknown printer kind")
            << ReceiptArgs(QStringLiteral("2312150001"), QStringLiteral("usb:x")) << 2
            << QStringLiteral("unknown printer kind");
        QTest::newRow("printer that cannot be opened")
            << ReceiptArgs(QStringLiteral("2312150001"), QStringLiteral("parallel:/nonexistent/lp0")) << 1
            << QStringLiteral("프린터가 사용가능한 상태가 아닙니다.");
        QTest::newRow("missing option")
            << QStringList{QStringLiteral("receipt"), QStringLiteral("--owner"), kOwner} << 2
            << QStringLiteral("required");
    }
    void badInput() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const TRun run = Tavctl(args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // On every failure the message goes to stderr only, and stdout stays empty.
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCtlReceipt)
#include "test_ctl_receipt.moc"
