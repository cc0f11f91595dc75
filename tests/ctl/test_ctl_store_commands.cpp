// Tavctl's order export and database check, run as the real program on a real owner database.
#include "OrderDocs.h"
#include "core/AppInfo.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <unistd.h>

using namespace tav;
using namespace tav::testing;

namespace {

// Raw keeps the undecoded stdout bytes, so the byte-order mark can be checked as bytes.
struct TRun {
    int Code = -1;
    QString Out;
    QString Err;
    QByteArray Raw;
};

// Code is the exit code only after a normal exit. A crash gives -1.
TRun RunTavctl(const QStringList& args) {
    QProcess process;
    process.start(QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(QStringLiteral("Tavctl")), args);
    process.waitForFinished(60000);
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(out),
            QString::fromUtf8(process.readAllStandardError()), out};
}

// The key prefix Tavctl will use: the one of "Pref.ini" beside the programs, as for the desk.
QString InstalledKeyPrefix() {
    TAppInfo settings(QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(QStringLiteral("Pref.ini")));
    return settings.AuthKeyPrefix();
}

// Columns on the paper: a character above U+00FF takes two.
int TextColumnsOf(const QString& line) {
    // For example, "매출 요약" is four wide characters and one space, so it takes 4×2+1 = 9 columns.
    int columns = 0;
    for (const QChar c : line)
        columns += c.unicode() > 0xFF ? 2 : 1;
    return columns;
}

} // namespace

class TestCtlStoreCommands : public QObject {
    Q_OBJECT

    QString m_owner = QStringLiteral("31337");

private Q_SLOTS:
    void initTestCase() {
        // Removes any earlier database, so the counts below (3 rows, 2 waiting) start from these
        // inserts only.
        QDir(TDBHandler::DatabaseFolder(m_owner)).removeRecursively();
        TDBHandler::TOptions options;
        options.UserNumber = m_owner;
        options.KeyPrefix = InstalledKeyPrefix();
        TDBHandler db(options);
        // E1 and E2 fall on 14 December and E3 on the 15th. E3 is created without a phone number.
        const QDate day(2026, 12, 14);
        auto order =
            NewOrderDoc(QStringLiteral("E1"), QDateTime(day, QTime(11, 30)), QStringLiteral("01012345678"));
        // The menu text starts like a spreadsheet formula and holds quotes and a comma, to test
        // the CSV escaping.
        order["ordInfo"][0]["menu"] = "=HYPERLINK(\"x\",\"치킨, 반반\")";
        db.InsertNewOrder(Text(order));
        db.InsertNewOrder(Text(
            NewOrderDoc(QStringLiteral("E2"), QDateTime(day, QTime(12, 0)), QStringLiteral("0212345678"))));
        db.InsertNewOrder(Text(NewOrderDoc(QStringLiteral("E3"), QDateTime(day.addDays(1), QTime(9, 0)))));
        // receptTime 04:00Z is 13:00 in UTC+9, which is the processing time the exports expect for
        // E2. An ordstatus of "2" gives status code 2.
        nlohmann::ordered_json done = nlohmann::ordered_json::object();
        done["receptTime"] = "2026-12-14T04:00:00Z";
        done["ordstatus"] = "2";
        // Moves E2 to the done status, so the day has one done order and one waiting order.
        QVERIFY(db.MoveToOrderStatus(osDone, QStringLiteral("E2"), done));
    }

    void csvExportIsDecipheredAndMasked() {
        const TRun run =
            RunTavctl({QStringLiteral("orders"), QStringLiteral("--owner"), m_owner, QStringLiteral("--from"),
                       QStringLiteral("2026-12-14"), QStringLiteral("--to"), QStringLiteral("2026-12-14"),
                       QStringLiteral("--csv")});
        QCOMPARE(run.Code, 0);
        // CSV records end in CRLF. SkipEmptyParts drops the empty piece after the last record.
        const QStringList records = run.Out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // E3 is dated the 15th, so the --from/--to range of the 14th leaves it out.
        QCOMPARE(records.size(), 3); // header and the two orders of that day
        // A byte-order mark first, so that spreadsheet programs read the Korean text as UTF-8.
        QVERIFY(run.Raw.startsWith("\xEF\xBB\xBF"));
        // endsWith is used because the first record begins with the byte-order mark character.
        QVERIFY(records[0].endsWith(
            QStringLiteral("주문번호,주문일시,상태코드,상태,처리일시,매장,메뉴,금액,전화번호,주소")));
        // A menu that a spreadsheet would run as a formula is kept as text.
        QVERIFY2(records[1].startsWith(QStringLiteral(
                     "E1,2026-12-14 11:30:00,0,접수대기,,M0001,"
                     "\"'=HYPERLINK(\"\"x\"\",\"\"치킨, 반반\"\")(순살 변경) x1, 양념치킨 x2")),
                 qPrintable(records[1]));
        // E1's phone number is shown in full, and the amount has no thousands separator.
        QVERIFY(records[1].contains(QStringLiteral(",57000,01012345678,")));
        QVERIFY2(
            records[2].startsWith(QStringLiteral("E2,2026-12-14 12:00:00,2,배달완료,2026-12-14 13:00:00,")),
            qPrintable(records[2]));
        // E2's phone keeps only its area code "02", and the last part of the address is replaced
        // by " ****".
        QVERIFY(records[2].contains(QStringLiteral(",02********,")));
        QVERIFY(records[2].endsWith(QStringLiteral(" ****")));
    }

    void listingShowsEveryOrder() {
        // With no date range all three orders are listed. The amount has a separator and 원, and an
        // order with no processing time shows "-".
        const TRun run = RunTavctl({QStringLiteral("orders"), QStringLiteral("--owner"), m_owner});
        QCOMPARE(run.Code, 0);
        QVERIFY(
            run.Out.contains(QStringLiteral("E3  2026-12-15 09:00:00  접수대기(0)  -  M0001  57,000원  ")));
        QVERIFY(run.Out.endsWith(QStringLiteral("3 order(s)\n")));
    }

    void dayReportOfTheDeskStore() {
        const QStringList args{QStringLiteral("report"), QStringLiteral("--owner"), m_owner,
                               QStringLiteral("--day"), QStringLiteral("2026-12-14")};
        const TRun run = RunTavctl(args);
        QCOMPARE(run.Code, 0);
        QVERIFY2(run.Out.startsWith(QStringLiteral("매출 요약\n")), qPrintable(run.Out));
        // Lines as the receipt prints them, compared with their runs of spaces made single.
        QStringList shown;
        for (const QString& line : run.Out.split(QLatin1Char('\n')))
            shown << line.simplified();
        // Two orders of 57,000 make the 114,000 total. The hour chart's only bar, hour 11 with 1
        // order, is 30 marks long.
        for (const QString& line :
             {QStringLiteral("영업일 : 2026-12-14"), QStringLiteral("매장 : 전체 매장"),
              QStringLiteral("전체 주문 2건 114,000원"), QStringLiteral("배달완료 1건 57,000원"),
              QStringLiteral("접수대기 1건 57,000원"), QStringLiteral("사전결제 1건 57,000원"),
              QStringLiteral("만나서결제 현금 0건 0원"), QStringLiteral("가장 바쁜 시간 11시 1건"),
              QStringLiteral("접수시각이 기록되지 않은 주문 1건 제외"),
              QStringLiteral("11시 ############################## 1")})
            QVERIFY2(shown.contains(line), qPrintable(line + QLatin1Char('\n') + run.Out));
        // Every line must fit a 42-column paper, with wide characters counted as two columns.
        for (const QString& line : run.Out.split(QLatin1Char('\n')))
            QVERIFY2(TextColumnsOf(line) <= 42, qPrintable(line));
        // No entry is reported as unreadable, so every stored order was deciphered.
        QVERIFY(!run.Out.contains(QStringLiteral("읽을 수 없는")));

        // The same report as CSV also starts with the byte-order mark.
        const TRun csv = RunTavctl(args + QStringList{QStringLiteral("--csv")});
        QCOMPARE(csv.Code, 0);
        QVERIFY(csv.Raw.startsWith("\xEF\xBB\xBF"));
        QVERIFY(csv.Out.contains(
            QStringLiteral("\r\nE1,M0001,2026-12-14 11:30:00,,,접수대기,57000,,사전결제\r\n")));
        QVERIFY(csv.Out.contains(
            QStringLiteral("\r\nE2,M0001,2026-12-14 12:00:00,,2026-12-14 13:00:00,배달완료,")));
        // The CSV report leaves out the other day's order E3 and carries no part of E1's phone
        // number.
        QVERIFY(!csv.Out.contains(QStringLiteral("E3")) && !csv.Out.contains(QStringLiteral("0101234")));
    }

    void badArguments_data() {
        QTest::addColumn<QStringList>("args");
        // Each of these rows is a usage error: exit code 2, with the usage text on stderr.
        QTest::newRow("no owner") << QStringList{QStringLiteral("orders")};
        // An owner that is not a number, such as a relative path, is refused before any file is
        // opened.
        QTest::newRow("owner as path") << QStringList{QStringLiteral("db-check"), QStringLiteral("--owner"),
                                                      QStringLiteral("../../etc")};
        // --from accepts only a plain date. Any text after the date makes it a usage error.
        QTest::newRow("typed date") << QStringList{QStringLiteral("orders"), QStringLiteral("--owner"),
                                                   QStringLiteral("31337"), QStringLiteral("--from"),
                                                   QStringLiteral("2026-12-14' OR 1=1")};
        QTest::newRow("report without day")
            << QStringList{QStringLiteral("report"), QStringLiteral("--owner"), QStringLiteral("31337")};
    }
    void badArguments() {
        QFETCH(QStringList, args);
        const TRun run = RunTavctl(args);
        QCOMPARE(run.Code, 2);
        QVERIFY(run.Err.contains(QStringLiteral("usage: Tavctl")));
    }

    // db-check prints the integrity result, the columns, the indexes and the row count per status.
    // Here that is 2 waiting orders (E1 and E3) and 1 done order (E2).
    void checkReportsSchemaAndCounts() {
        const TRun run = RunTavctl({QStringLiteral("db-check"), QStringLiteral("--owner"), m_owner});
        QCOMPARE(run.Code, 0);
        QVERIFY(run.Out.contains(QStringLiteral("integrity: ok\n")));
        QVERIFY(run.Out.contains(QStringLiteral("  TranId VARCHAR2(12) NOT NULL\n")));
        QVERIFY(run.Out.contains(QStringLiteral("  OrderStatus INTEGER(3) NOT NULL DEFAULT 0\n")));
        QVERIFY(run.Out.contains(QStringLiteral("index: CREATE INDEX [OrderDate]")));
        QVERIFY(run.Out.contains(QStringLiteral("rows: 3\n  0 접수대기: 2\n  2 배달완료: 1\n")));
    }

    // Another account's store on a shared PC: its orders only with its cipher prefix, for a listing
    // and a reprint alike.
    void anotherAccountsStoreNeedsItsPrefix_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("printed");
        QTest::newRow("orders") << QStringList{QStringLiteral("orders")} << QStringLiteral("3 order(s)");
        QTest::newRow("receipt") << QStringList{QStringLiteral("receipt"), QStringLiteral("--order"),
                                                QStringLiteral("E1"), QStringLiteral("--printer"),
                                                QStringLiteral("text")}
                                 << QStringLiteral("주문번호 : E1");
    }
    void anotherAccountsStoreNeedsItsPrefix() {
        QFETCH(QStringList, command);
        QFETCH(QString, printed);
        // Changing a file's owner needs root, so the test is skipped for other users.
        if (::geteuid() != 0)
            QSKIP("handing the file to another account needs root");
        const QByteArray path =
            QFile::encodeName(TDBHandler::DatabaseFolder(m_owner) + TDBHandler::DatabaseFileName());
        // Hands the database file to another account, so that Tavctl, run as root, meets a
        // database it does not own.
        QVERIFY(::chown(path.constData(), 65534, 65534) == 0);
        const QStringList args = command + QStringList{QStringLiteral("--owner"), m_owner};
        // Without --key-prefix the command is refused. With the installed prefix it succeeds.
        const TRun refused = RunTavctl(args);
        const TRun given =
            RunTavctl(args + QStringList{QStringLiteral("--key-prefix"), InstalledKeyPrefix()});
        // Ownership is restored before any comparison, because a failing QCOMPARE returns from the
        // test and would otherwise leave the file with the other owner.
        QVERIFY(::chown(path.constData(), 0, 0) == 0);
        QCOMPARE(refused.Code, 2);
        QVERIFY2(refused.Err.contains(QStringLiteral("belongs to another account")), qPrintable(refused.Err));
        QCOMPARE(refused.Out, QString());
        QCOMPARE(given.Code, 0);
        QVERIFY2(given.Out.contains(printed), qPrintable(given.Out));
    }

    void checkReportsDamage() {
        const QString owner = QStringLiteral("31338");
        // A file of 4096 'x' bytes stands where the database should be. db-check must exit with 1
        // and report this on stdout.
        QVERIFY(QDir().mkpath(TDBHandler::DatabaseFolder(owner)));
        QFile file(TDBHandler::DatabaseFolder(owner) + TDBHandler::DatabaseFileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        const TRun run = RunTavctl({QStringLiteral("db-check"), QStringLiteral("--owner"), owner});
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Out.contains(QStringLiteral("not a database")), qPrintable(run.Out));
    }
};

QTEST_GUILESS_MAIN(TestCtlStoreCommands)
#include "test_ctl_store_commands.moc"
