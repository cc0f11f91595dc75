// The order database file: creation, login maintenance, rebuilds, damaged files and the reads.
#include "OrderDocs.h"
#include "StoreFixture.h"
#include "core/Cipher.h"
#include "store/DBStatements.h"
#include "store/OrderFileRewrite.h"
#include "store/OrderSchema.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

#include <QFileInfo>
#include <QTest>

using namespace tav;
using namespace tav::testing;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kNoon(QDate(2026, 12, 15), QTime(12, 0));

// Every row `sql` gives, its cells joined by "|".
QStringList Rows(const QString& path, const std::string& sql) {
    // Opens a separate read-only connection for each call, so it reads what is on disk, not the
    // state of the handler's own open connection.
    TSqliteDb db(path, TSqliteDb::TMode::ReadOnly);
    auto statement = db.Prepare(sql);
    QStringList rows;
    while (statement->Step()) {
        QStringList cells;
        // Every column of the row is read as text, so numbers and NULLs compare as strings in the
        // tests.
        for (int column = 0; column < statement->ColumnCount(); ++column)
            cells << statement->Text(column);
        rows << cells.join(u'|');
    }
    return rows;
}

// The first row `sql` gives (its one cell, for a single-column query), or empty text.
QString Scalar(const QString& path, const char* sql) {
    // QStringList::value returns an empty QString when the query gives no row, which the tests use
    // to assert that something is absent.
    return Rows(path, sql).value(0);
}

QString ColumnType(const QString& path, const QString& column) {
    TSqliteDb db(path, TSqliteDb::TMode::ReadOnly);
    auto info = db.Prepare("PRAGMA table_info('OrderList')");
    while (info->Step())
        if (info->Text(1) == column)
            return info->Text(2);
    return {};
}

// Yields -1 when GetItem finds no row, so a purged or never-stored order is distinguishable from
// any stored status.
int Status(TDBHandler& db, const QString& tranId) {
    const auto row = db.GetItem(tranId);
    return row ? row->OrderStatus : -1;
}

// Every order is stored first as new (the handler must answer srNewOrder); a non-default status is
// then set by a second call, as the order's later life would.
void Insert(TDBHandler& db, const QString& tranId, const QDateTime& at, int status = osNew) {
    QCOMPARE(db.InsertNewOrder(Text(NewOrderDoc(tranId, at))), int{srNewOrder});
    if (status != osNew)
        QVERIFY(db.ChangeOrderStatus(status, tranId));
}

} // namespace

class TestStoreDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstLoginCreatesFolderAndTable() {
        TStoreFixture f(kNoon);
        // The fixture's folder does not exist before the first open, so the handler itself must
        // create it.
        QVERIFY(!QFileInfo::exists(f.Folder()));
        auto db = f.Open();
        QCOMPARE(db->FileName(), f.DbPath());
        QVERIFY(QFileInfo::exists(f.DbPath()));
        // The declared types are compared literally, so a new file must carry exactly these
        // declarations.
        QCOMPARE(ColumnType(f.DbPath(), QStringLiteral("TranId")), QStringLiteral("VARCHAR2(12)"));
        QCOMPARE(ColumnType(f.DbPath(), QStringLiteral("RiderJSON")), QStringLiteral("VARCHAR2(1024)"));
        QCOMPARE(
            Scalar(f.DbPath(), "SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'OrderDate'"),
            QStringLiteral("OrderDate"));
        // No maintenance on a new file: the page size is still SQLite's default.
        QVERIFY(Scalar(f.DbPath(), "PRAGMA page_size") != QStringLiteral("16384"));
        // A freshly created file is never treated as damaged.
        QVERIFY(db->DamagedFileKept().isEmpty());
    }

    void loginMaintenancePurgesToTheSecond() {
        TStoreFixture f(kNoon);
        // Midnight 90 days before the fixture's date is the purge boundary. T_KEEP sits exactly on
        // it and T_GONE one second before it, so the purge keeps rows at or after the boundary.
        const QDateTime boundary(kNoon.date().addDays(-90), QTime(0, 0));
        {
            // The handler is closed at the end of this block, so the next Open is a second login
            // and runs the maintenance.
            auto db = f.Open();
            Insert(*db, QStringLiteral("T_KEEP"), boundary);
            Insert(*db, QStringLiteral("T_GONE"), boundary.addSecs(-1));
        }
        auto db = f.Open();
        // The kept row still has the status it was inserted with.
        QCOMPARE(Status(*db, QStringLiteral("T_KEEP")), 0);
        QCOMPARE(Status(*db, QStringLiteral("T_GONE")), -1);
        // Unlike the new file of the first test, the maintained file now has the larger page size.
        QCOMPARE(Scalar(f.DbPath(), "PRAGMA page_size"), QStringLiteral("16384"));
        // The purged row left the file at this login, not only the table (its order number is stored
        // in clear, as the kept one shows).
        QFile file(f.DbPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The raw bytes are searched because a row deleted only from the table could still linger
        // on a free page.
        QVERIFY(bytes.contains("T_KEEP"));
        QVERIFY(!bytes.contains("T_GONE"));
        // Masked data freed later in the day is still overwritten.
        auto secureDelete = db->Database().Prepare("PRAGMA secure_delete");
        QVERIFY(secureDelete->Step());
        QCOMPARE(secureDelete->Int(0), 1);
    }

    // The login writes the file anew without the purged rows: every kept row stays as it was stored, the
    // schema as it was declared, and the file sound; a scratch file a cut-off run left goes. A file
    // that holds more than the order table keeps that too (it is maintained the plain way).
    void loginRewriteKeepsWhatStays_data() {
        // One run with only the order table, which takes the rewrite path, and one with an extra
        // table, which is maintained the plain way.
        QTest::addColumn<bool>("anotherTable");
        QTest::newRow("order table only") << false;
        QTest::newRow("another table beside it") << true;
    }
    void loginRewriteKeepsWhatStays() {
        QFETCH(bool, anotherTable);
        TStoreFixture f(kNoon);
        {
            auto db = f.Open();
            // Orders lie at 0, 3, … 117 days ago, and odd ones are done. Those up to 90 days back
            // are kept: i = 0…30, which gives the 31 rows checked below.
            for (int i = 0; i < 40; ++i) // one every three days, back to 117 days ago
                Insert(*db, QStringLiteral("R%1").arg(i), kNoon.addDays(-3 * i), i % 2 ? osDone : osNew);
            // A value no insert would produce, so the comparison proves kept rows are copied cell
            // for cell.
            db->Database().Exec(
                "UPDATE OrderList SET AcceptTime = '2026-12-09 12:01:00' WHERE TranId = 'R2'");
            // The header's user_version must survive the file being written anew.
            db->Database().Exec("PRAGMA user_version=7");
            if (anotherTable)
                db->Database().Exec("CREATE TABLE Memo (Line TEXT); INSERT INTO Memo VALUES ('kept');");
        }
        // Kept rows are selected from midnight 90 days back and sorted by TranId, so the before
        // and after lists compare in a stable order.
        const std::string kept = "SELECT * FROM OrderList WHERE OrderDateTime >= '" +
                                 OrderDateText(kNoon.date().addDays(-90)).toStdString() + "' ORDER BY TranId";
        const std::string schema = "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name";
        // The snapshot is taken through a separate connection before the second login changes the
        // file.
        const QStringList keptRows = Rows(f.DbPath(), kept);
        QCOMPARE(keptRows.size(), 31);
        const QStringList schemaRows = Rows(f.DbPath(), schema);
        // A leftover scratch file at the rewrite's own path must be removed, not reused, by the
        // next login.
        const QString scratch = f.DbPath() + QStringLiteral(".rewrite");
        {
            QFile leftover(scratch);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("left by a run that was cut off");
        }

        // This second login runs the purge and rewrite.
        auto db = f.Open();
        QCOMPARE(Rows(f.DbPath(), kept), keptRows);
        QCOMPARE(Rows(f.DbPath(), "SELECT COUNT(*) FROM OrderList"), QStringList{u"31"_s});
        QCOMPARE(Rows(f.DbPath(), schema), schemaRows);
        // The rewritten file must also pass SQLite's integrity check.
        QCOMPARE(Rows(f.DbPath(), "PRAGMA integrity_check"), QStringList{u"ok"_s});
        QCOMPARE(Rows(f.DbPath(), "PRAGMA user_version"), QStringList{u"7"_s});
        QCOMPARE(Rows(f.DbPath(), "PRAGMA page_size"), QStringList{u"16384"_s});
        // A file written anew has no free pages, unlike one from which rows were only deleted.
        QCOMPARE(Rows(f.DbPath(), "PRAGMA freelist_count"), QStringList{u"0"_s});
        if (anotherTable)
            QCOMPARE(Rows(f.DbPath(), "SELECT Line FROM Memo"), QStringList{u"kept"_s});
        QVERIFY(!QFileInfo::exists(scratch));
        // Neither the scratch file nor its rollback journal may outlive the login.
        QVERIFY(!QFileInfo::exists(scratch + u"-journal"_s));
        // The handler's own connection reads the new content.
        QCOMPARE(Status(*db, QStringLiteral("R29")), int{osDone});
        QCOMPARE(Status(*db, QStringLiteral("R31")), -1);
    }

    // Each row describes an older layout: a narrower TranId, a missing RiderJSON column, or both.
    void oldLayoutIsRebuiltWithEveryRow_data() {
        QTest::addColumn<QString>("tranIdType");
        QTest::addColumn<bool>("hasRiderJson");
        QTest::newRow("narrow TranId") << QStringLiteral("VARCHAR2(10)") << true;
        QTest::newRow("no RiderJSON") << QStringLiteral("VARCHAR2(12)") << false;
        // A VARCHAR(10) declaration also differs in type name, not only in width.
        QTest::newRow("both") << QStringLiteral("VARCHAR(10)") << false;
    }
    void oldLayoutIsRebuiltWithEveryRow() {
        QFETCH(QString, tranIdType);
        QFETCH(bool, hasRiderJson);
        TStoreFixture f(kNoon);
        // The folder must be made here because the old file is written before any handler has
        // created it.
        QVERIFY(QDir().mkpath(f.Folder()));
        {
            // The old table is written through a raw connection, bypassing the handler's schema.
            TSqliteDb old(f.DbPath(), TSqliteDb::TMode::ReadWriteCreate);
            const std::string rider = hasRiderJson ? ", [RiderJSON] VARCHAR2(1024)" : "";
            old.Exec("CREATE TABLE [OrderList] ([TranId] " + tranIdType.toStdString() +
                     " NOT NULL, [MediaId] NVARCHAR2(12) NOT NULL, [OrderDateTime] DATETIME(20) NOT NULL, "
                     "[OrderStatus] INTEGER(3) NOT NULL DEFAULT 0, [OrderDetail] VARCHAR2(50), [JSON] "
                     "VARCHAR2(4096) NOT NULL, [StateJSON] VARCHAR2(1024)" +
                     rider + ", PRIMARY KEY ([TranId]));");
            const std::string riderColumn = hasRiderJson ? ", RiderJSON" : "";
            const std::string riderValue = hasRiderJson ? ", 'rider-cipher'" : "";
            // Each of the 50 rows gets status i % 3 and a day digit of i % 5. OLD7 therefore has
            // status 1 and day digit 2. Every row stays within 90 days of the fixture's date, so
            // none is purged.
            for (int i = 0; i < 50; ++i)
                old.Exec(
                    "INSERT INTO OrderList (TranId, MediaId, OrderDateTime, OrderStatus, OrderDetail, JSON, "
                    "StateJSON" +
                    riderColumn + ") VALUES ('OLD" + std::to_string(i) + "', 'M1', '2026-12-1" +
                    std::to_string(i % 5) + " 10:00:00', " + std::to_string(i % 3) + ", '', 'cipher-" +
                    std::to_string(i) + "', 'state'" + riderValue + ")");
        }
        auto db = f.Open();
        QCOMPARE(ColumnType(f.DbPath(), QStringLiteral("TranId")), QStringLiteral("VARCHAR2(12)"));
        QCOMPARE(ColumnType(f.DbPath(), QStringLiteral("RiderJSON")), QStringLiteral("VARCHAR2(1024)"));
        QCOMPARE(Scalar(f.DbPath(), "SELECT COUNT(*) FROM OrderList"), QStringLiteral("50"));
        const auto row = db->GetItem(QStringLiteral("OLD7"));
        QVERIFY(row.has_value());
        QCOMPARE(row->OrderStatus, 1);
        QCOMPARE(row->JSON, QByteArray("cipher-7"));
        QCOMPARE(row->StateJSON, QByteArray("state"));
        // Rows from a layout without RiderJSON read back with an empty value.
        QCOMPARE(row->RiderJSON, hasRiderJson ? QByteArray("rider-cipher") : QByteArray(""));
        QCOMPARE(Scalar(f.DbPath(), "SELECT OrderDateTime FROM OrderList WHERE TranId = 'OLD7'"),
                 QStringLiteral("2026-12-12 10:00:00"));
        // The rebuilt key ignores letter case and replaces, as a new file's does.
        Insert(*db, QStringLiteral("old7"), kNoon);
        QCOMPARE(Scalar(f.DbPath(), "SELECT COUNT(*) FROM OrderList"), QStringLiteral("50"));
        // The rebuild leaves no OrderList_Bak table behind.
        QCOMPARE(Scalar(f.DbPath(), "SELECT name FROM sqlite_master WHERE name = 'OrderList_Bak'"),
                 QString());
    }

    void emptyFileGetsTheTable() {
        TStoreFixture f(kNoon);
        QVERIFY(QDir().mkpath(f.Folder()));
        // A zero-length file is the case under test, and the handler must give it the table.
        QFile empty(f.DbPath());
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        auto db = f.Open();
        Insert(*db, QStringLiteral("T1"), kNoon);
        // The order reads back with its initial status, so the empty file became a working
        // database.
        QCOMPARE(Status(*db, QStringLiteral("T1")), 0);
    }

    void damagedFileIsKeptAsideAndReplaced_data() {
        // One damaged file is not a database at all, and the other has a sound header but broken
        // pages.
        QTest::addColumn<bool>("notADatabase");
        QTest::newRow("not a database") << true;
        QTest::newRow("damaged pages") << false;
    }
    void damagedFileIsKeptAsideAndReplaced() {
        QFETCH(bool, notADatabase);
        TStoreFixture f(kNoon);
        if (notADatabase) {
            QVERIFY(QDir().mkpath(f.Folder()));
            QFile file(f.DbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 8192 bytes of letters carry no SQLite header.
            file.write(QByteArray(8192, 'x'));
        } else {
            {
                auto db = f.Open();
                // Forty orders make the file span more than four pages, which the check below
                // requires before damaging it.
                for (int i = 0; i < 40; ++i)
                    Insert(*db, QStringLiteral("D%1").arg(i), kNoon.addSecs(-i));
            }
            QFile file(f.DbPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 pageSize = Scalar(f.DbPath(), "PRAGMA page_size").toLongLong();
            QVERIFY(file.size() > 4 * pageSize);
            file.seek(pageSize); // every page after the schema page
            // Every page after the first is overwritten with one fill byte, so the schema still
            // reads but the data pages do not.
            file.write(QByteArray(file.size() - pageSize, '\xA5'));
        }
        QFile original(f.DbPath());
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The damaged bytes are captured before opening so the kept copy can be compared with them
        // byte for byte.
        const QByteArray damagedBytes = original.readAll();
        original.close();

        auto db = f.Open();
        // DamagedFileKept names the copy set aside; an empty result would mean nothing was
        // replaced.
        QVERIFY(!db->DamagedFileKept().isEmpty());
        QFile kept(db->DamagedFileKept());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damagedBytes);
        // The log line must name the same path the handler reports.
        QVERIFY(f.LogText().contains(QStringLiteral("damaged database kept as ") + db->DamagedFileKept()));
        Insert(*db, QStringLiteral("NEW1"), kNoon);
        QCOMPARE(Status(*db, QStringLiteral("NEW1")), 0);
        // The next login finds a sound file and keeps nothing aside.
        db.reset();
        QVERIFY(f.Open()->DamagedFileKept().isEmpty());
    }

    // Each row pairs an owner number with whether it may name a folder: path separators, "..", and
    // empty text are refused.
    void ownerNumberNamesAFolderOnlyWhenPlain_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("valid");
        QTest::newRow("../x") << QStringLiteral("../x") << false;
        QTest::newRow("a/b") << QStringLiteral("a/b") << false;
        QTest::newRow("..") << QStringLiteral("..") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("valid") << kTestOwner << true;
    }
    void ownerNumberNamesAFolderOnlyWhenPlain() {
        QFETCH(QString, owner);
        QFETCH(bool, valid);
        // The static check and the constructor must agree, and the loop below tests the
        // constructor.
        QCOMPARE(TDBHandler::IsValidOwnerNumber(owner), valid);
        TStoreFixture f(kNoon);
        TDBHandler::TOptions options;
        options.UserNumber = owner;
        options.KeyPrefix = f.Settings->AuthKeyPrefix();
        options.Folder = f.Folder();
        // A valid owner yields a file under the given folder, while an invalid one makes the
        // constructor throw std::invalid_argument.
        if (valid)
            QVERIFY(TDBHandler(options).FileName().startsWith(f.Folder()));
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TDBHandler{options});
    }

    // Damaged copies are named by date and time. Those 91 or more days old are deleted, including
    // journals, copies with a numeric suffix, and names that start with other text before
    // ".damaged-".
    void damagedCopiesOlderThan90DaysArePurged() {
        TStoreFixture f(kNoon);
        QVERIFY(QDir().mkpath(f.Folder()));
        // The lambda formats a day counted back from the fixture's date in the same yyyyMMdd form
        // the file names use.
        const auto day = [](int daysAgo) {
            return kNoon.date().addDays(-daysAgo).toString(QStringLiteral("yyyyMMdd"));
        };
        const QString base = QStringLiteral("OrderList.db.damaged-");
        const QStringList gone{
            base + day(91) + QStringLiteral("-235959"), base + day(91) + QStringLiteral("-235959-journal"),
            base + day(200) + QStringLiteral("-080000-2"),
            QStringLiteral("OrderList.kept.damaged-") + day(95) + QStringLiteral("-101010")};
        // A copy exactly 90 days old stays, a recent one stays, and a file without the
        // damaged-copy pattern stays whatever its age.
        const QStringList kept{base + day(90) + QStringLiteral("-000000"),
                               base + day(3) + QStringLiteral("-120000"),
                               QStringLiteral("notes-") + day(200) + QStringLiteral(".txt")};
        for (const QString& name : gone + kept) {
            QFile file(QDir(f.Folder()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The purge runs during this login.
        auto db = f.Open();
        for (const QString& name : gone)
            QVERIFY2(!QFileInfo::exists(QDir(f.Folder()).filePath(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(QDir(f.Folder()).filePath(name)), qPrintable(name));
        // The logged count, 4, equals the size of the gone list.
        QVERIFY(f.LogText().contains(QStringLiteral("PurgeDamagedFiles: 4 damaged copies")));
    }

    void maskedDataLeavesTheFile() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        for (int i = 0; i < 5; ++i)
            Insert(*db, QStringLiteral("S%1").arg(i), kNoon.addSecs(i));
        // The enciphered document is saved before masking so its bytes can be searched for
        // afterwards.
        const QByteArray before = db->GetItem(QStringLiteral("S2"))->JSON;
        // Moving to done with this status document masks the stored document, so its stored text
        // must change.
        QVERIFY(
            db->MoveToOrderStatus(osDone, QStringLiteral("S2"), nlohmann::ordered_json{{"ordstatus", "2"}}));
        QVERIFY(db->GetItem(QStringLiteral("S2"))->JSON != before);
        // The handler is closed so every write has reached the file before it is read raw.
        db.reset();
        QFile file(f.DbPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Any 60 characters of the unmasked document's cipher text would show it is still there.
        for (qsizetype at = 0; at + 60 <= before.size(); at += 200)
            QVERIFY2(!bytes.contains(before.mid(at, 60)), qPrintable(QStringLiteral("at %1").arg(at)));
    }

    // Three rows are made: one left readable, one whose JSON is not base64, and one enciphered
    // with another key.
    void unreadableDocumentsReadAsEmpty() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        Insert(*db, QStringLiteral("GOOD"), kNoon);
        Insert(*db, QStringLiteral("BASE64"), kNoon.addSecs(1));
        Insert(*db, QStringLiteral("WRONGKEY"), kNoon.addSecs(2));
        {
            TSqliteDb raw(f.DbPath(), TSqliteDb::TMode::ReadWriteCreate);
            raw.Exec("UPDATE OrderList SET JSON = '%%% not base64 %%%' WHERE TranId = 'BASE64'");
            // A document enciphered under a different key is well formed but cannot be read with
            // the owner's key.
            const QString foreign = EncryptString(Text(NewOrderDoc(QStringLiteral("WRONGKEY"), kNoon)),
                                                  QStringLiteral("another key"));
            raw.Exec("UPDATE OrderList SET JSON = '" + foreign.toStdString() + "' WHERE TranId = 'WRONGKEY'");
        }
        // All three rows are still new, so the order list returns every one of them despite the
        // bad documents.
        const TOrderRows rows = db->GetOrderList();
        QCOMPARE(rows.size(), size_t{3});
        for (const TOrderRow& row : rows) {
            // Unreadable documents come back as empty JSON objects rather than as errors.
            const auto document = db->ReadDocument(row.TranId, row.JSON);
            QVERIFY(document.is_object());
            QCOMPARE(document.empty(), row.TranId != QLatin1String("GOOD"));
        }
        // Masking such a row fails quietly instead of writing garbage.
        QVERIFY(!db->HidePrivateInfo(QStringLiteral("BASE64")));
    }

    // Both ids have 12 characters and differ only in case, and the second insert carries a later
    // time.
    void letterCaseReplacesStoredOrder() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        Insert(*db, QStringLiteral("ab12cd34ef56"), kNoon, osAccepted);
        Insert(*db, QStringLiteral("AB12CD34EF56"), kNoon.addSecs(60));
        // The second insert replaced the first, so one row remains.
        QCOMPARE(Scalar(f.DbPath(), "SELECT COUNT(*) FROM OrderList"), QStringLiteral("1"));
        // The surviving row keeps the new id's case and is new again, not accepted.
        QCOMPARE(Scalar(f.DbPath(), "SELECT TranId || '/' || OrderStatus FROM OrderList"),
                 QStringLiteral("AB12CD34EF56/0"));
    }

    void listsAndCountersJustAfterMidnight() {
        // The clock is five seconds past midnight, so "today" has barely begun.
        TStoreFixture f(QDateTime(QDate(2026, 12, 15), QTime(0, 0, 5)));
        auto db = f.Open();
        int fresh = -1, process = -1, done = -1;
        // On an empty file the counters succeed and read zero.
        QVERIFY(db->GetItemsCount(fresh, process, done));
        QCOMPARE(std::tuple(fresh, process, done, db->LastProcessingCount()), std::tuple(0, 0, 0, 0));

        // DAYBEFORE is one second before the previous day's midnight. YESTERDAY is at that
        // midnight, and TODAY is one second after today's midnight.
        Insert(*db, QStringLiteral("DAYBEFORE"), QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)), osDone);
        Insert(*db, QStringLiteral("YESTERDAY"), QDateTime(QDate(2026, 12, 14), QTime(0, 0)), osDenied);
        Insert(*db, QStringLiteral("TODAY"), QDateTime(QDate(2026, 12, 15), QTime(0, 0, 1)),
               osCanceledByCheck);
        Insert(*db, QStringLiteral("RIDING"), QDateTime(QDate(2026, 12, 14), QTime(22, 0)), osRiderPickedUp);
        Insert(*db, QStringLiteral("OLDNEW"), QDateTime(QDate(2026, 12, 14), QTime(23, 0)));
        Insert(*db, QStringLiteral("NEWNEW"), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));

        QStringList doneIds;
        for (const TOrderRow& row : db->GetDoneList())
            doneIds << row.TranId;
        // The done list runs from the previous day's midnight, oldest first. DAYBEFORE misses it
        // by one second.
        QCOMPARE(doneIds, (QStringList{QStringLiteral("YESTERDAY"), QStringLiteral("TODAY")}));
        const TOrderRows waiting = db->GetOrderList();
        // Only the two new orders are waiting; the one picked up by a rider counts as processing.
        QCOMPARE(waiting.size(), size_t{2});
        QCOMPARE(waiting.front().TranId, QStringLiteral("NEWNEW")); // newest first
        QCOMPARE(waiting.front().OrderDateTime, QStringLiteral("2026-12-15 00:00:00"));
        QCOMPARE(db->GetProcessingList().size(), size_t{1});
        QVERIFY(db->GetItemsCount(fresh, process, done));
        // The counters reflect the lists: fresh 2, processing 1, done 2, and LastProcessingCount
        // records the processing figure.
        QCOMPARE(std::tuple(fresh, process, done, db->LastProcessingCount()), std::tuple(2, 1, 2, 1));
    }

    void waitingCounters() {
        TStoreFixture f(kNoon);
        // The warning is set to 5 minutes with a 30-second server time gap, so the cutoff lies at
        // 5 minutes 30 seconds.
        f.Settings->SetAutoCancelWarn(5);
        f.Settings->SetServerTimeGap(30);
        auto db = f.Open();
        // LATE and INTIME lie one second either side of that 330-second cutoff, and only one of
        // them is expected to count.
        Insert(*db, QStringLiteral("LATE"), kNoon.addSecs(-5 * 60 - 31));
        Insert(*db, QStringLiteral("INTIME"), kNoon.addSecs(-5 * 60 - 29));
        // STALE and FRESH lie one second either side of 180 minutes, and the expected to-be-done
        // count is one.
        Insert(*db, QStringLiteral("STALE"), kNoon.addSecs(-180 * 60 - 1), osRiderAssigned);
        Insert(*db, QStringLiteral("FRESH"), kNoon.addSecs(-180 * 60 + 1), osAccepted);
        QCOMPARE(db->GetImminentCancelationCount(), 1);
        QCOMPARE(db->GetToBeDoneItemCount(), 1);
    }

    void getListTakesOnlyDatesAndKnownStatuses_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("date") << QStringLiteral("2026-12-14") << 2 << true;
        QTest::newRow("date-time") << QStringLiteral("2026-12-14 10:00:00") << 2 << true;
        // Text with a quote is refused rather than placed into SQL, and so is a status the store
        // does not know.
        QTest::newRow("typed text") << QStringLiteral("2026-12-14' OR '1'='1") << 2 << false;
        QTest::newRow("unknown status") << QStringLiteral("2026-12-14") << 99 << false;
    }
    void getListTakesOnlyDatesAndKnownStatuses() {
        QFETCH(QString, from);
        QFETCH(int, status);
        QFETCH(bool, accepted);
        TStoreFixture f(kNoon);
        auto db = f.Open();
        Insert(*db, QStringLiteral("A"), QDateTime(QDate(2026, 12, 14), QTime(11, 0)), osDone);
        Insert(*db, QStringLiteral("B"), QDateTime(QDate(2026, 12, 13), QTime(11, 0)), osDone);
        // The filter holds the statuses, then the from and to bounds. A is one day before the
        // fixture's date and B two days before, so only A falls in range.
        TListFilter filter{{status}, from, QStringLiteral("2026-12-15")};
        if (!accepted) {
            // Refused input throws before any query runs.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, db->GetList(filter));
            return;
        }
        const TOrderRows rows = db->GetList(filter);
        QCOMPARE(rows.size(), size_t{1});
        QCOMPARE(rows.front().TranId, QStringLiteral("A"));
    }

    // Days of orders do not make the connection's page cache grow with the file: after a read of
    // every row of a file larger than the cache's size, the cache holds no more than that size.
    void pageCacheStaysSmallAsTheFileGrows() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        const QByteArray document(4000, 'x'); // about an enciphered order's size
        {
            TSqliteDb& file = db->Database();
            // All 4000 inserts run in one transaction instead of one commit each.
            file.Exec("BEGIN");
            auto insert = file.Prepare("INSERT INTO OrderList (TranId, MediaId, OrderDateTime, OrderStatus, "
                                       "OrderDetail, JSON, StateJSON, RiderJSON) VALUES (:TranId, 'M1', "
                                       ":At, 2, '', :JSON, '', '')");
            for (int i = 0; i < 4000; ++i) {
                auto use = insert->Use();
                // Ids are zero-padded to six digits, P000000 upwards.
                insert->Bind(":TranId", QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
                // Times step back one second each, so every row stays far inside the 90-day
                // window.
                insert->Bind(":At", OrderTimeText(kNoon.addSecs(-i)));
                insert->Bind(":JSON", document);
                insert->Execute();
            }
            file.Exec("COMMIT");
        }
        // kCacheKiB is in kibibytes, so it is multiplied by 1024 to compare with byte sizes.
        const qint64 cacheBytes = qint64{TDBHandler::kCacheKiB} * 1024;
        // The file must exceed the cache by half, or a full read could fit in the cache anyway.
        QVERIFY(QFileInfo(f.DbPath()).size() > cacheBytes * 3 / 2);
        // An empty filter returns every row.
        QCOMPARE(db->GetList(TListFilter{}).size(), size_t{4000});
        // (the count includes SQLite's own header of each cached page, a few per cent)
        QVERIFY2(db->Database().CacheUsed() <= cacheBytes * 11 / 10,
                 qPrintable(QString::number(db->Database().CacheUsed())));
        // and the next read still finds everything
        QCOMPARE(db->GetList(TListFilter{{osDone}, {}, {}}).size(), size_t{4000});
    }

    // The done list comes in order of time across its four statuses, read through the date index, so
    // that no sort carries the order documents through SQLite's sorter (a few MB kept by the process).
    void doneListReadsInTimeOrderWithoutSorting() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        // D4 is the newest, one minute ago, and D1 the oldest, four minutes ago, each with a
        // different finished status.
        const std::pair<const char*, int> done[] = {
            {"D4", osCanceledByCheck}, {"D2", osDone}, {"D3", osCanceledByPlatform}, {"D1", osDenied}};
        for (int i = 0; i < 4; ++i) // inserted newest first
            Insert(*db, QString::fromLatin1(done[i].first), kNoon.addSecs(-60 * (i + 1)), done[i].second);
        QStringList ids;
        for (const TOrderRow& row : db->GetDoneList())
            ids << row.TranId;
        // Oldest first means D1, D3, D2, D4, the reverse of the insertion order.
        QCOMPARE(ids, (QStringList{u"D1"_s, u"D3"_s, u"D2"_s, u"D4"_s}));

        // Cell 3 of each EXPLAIN QUERY PLAN row is SQLite's text describing that step.
        auto plan = db->Database().Prepare("EXPLAIN QUERY PLAN " + TDBHandler::DoneListSql());
        QStringList steps;
        while (plan->Step())
            steps << plan->Text(3);
        QVERIFY2(steps.join(u'|').contains(u"USING INDEX OrderDate"_s), qPrintable(steps.join(u'|')));
        // A TEMP B-TREE step would mean a sort was added to the plan.
        QVERIFY2(!steps.join(u'|').contains(u"TEMP B-TREE"_s), qPrintable(steps.join(u'|')));
    }

    // The purge and a search by date alone select through the date index, also in a file whose index
    // an earlier version declared without letter case (which no plain comparison can use).
    void dateSelectionsUseTheDateIndex() {
        TStoreFixture f(kNoon);
        {
            auto db = f.Open();
            // Orders every third day from 0 to 99 days back make 34 rows. Those within 90 days, 0
            // to 90 in steps of 3, number 31.
            for (int day = 0; day < 100; day += 3)
                Insert(*db, QStringLiteral("T%1").arg(day), kNoon.addDays(-day));
        }
        {
            TSqliteDb old(f.DbPath(), TSqliteDb::TMode::ReadWriteCreate);
            // The index is replaced with a NOCASE version that plain comparisons on OrderDateTime
            // cannot use.
            old.Exec("DROP INDEX OrderDate; CREATE INDEX [OrderDate] ON [OrderList] ([OrderDateTime] COLLATE "
                     "NOCASE ASC);");
        }
        // The filter covers the day from 3 days back to 2 days back, which holds only T3.
        const TListFilter day{
            {}, OrderDateText(kNoon.date().addDays(-3)), OrderDateText(kNoon.date().addDays(-2))};
        const auto plan = [&f](const std::string& sql) {
            TSqliteDb file(f.DbPath(), TSqliteDb::TMode::ReadOnly);
            auto explain = file.Prepare("EXPLAIN QUERY PLAN " + sql);
            QStringList steps;
            while (explain->Step())
                steps << explain->Text(3);
            return steps.join(u'|');
        };
        // Before the next login, the purge plan must not use the NOCASE index, which shows the
        // replaced index is in effect.
        QVERIFY2(!plan(PurgeSql()).contains(u"INDEX OrderDate"_s), qPrintable(plan(PurgeSql())));

        // This login must redeclare the index, as the final check shows.
        auto db = f.Open();
        // Each of these selections must name the OrderDate index in its plan.
        for (const std::string& sql : {PurgeSql(), ListSql(day), TDBHandler::DoneListSql()})
            QVERIFY2(plan(sql).contains(u"USING INDEX OrderDate ("_s), qPrintable(plan(sql)));
        QVERIFY2(!plan(ListSql(day)).contains(u"TEMP B-TREE"_s), qPrintable(plan(ListSql(day))));
        // The login's copy of the kept rows reads them through the date index too.
        {
            // A memory database with the new schema and the file attached as "old" reproduces the
            // setting in which the rewrite's kept-rows query runs.
            TSqliteDb copy(u":memory:"_s, TSqliteDb::TMode::ReadWriteCreate);
            copy.Exec(OrderSchema::CreateScript());
            auto attach = copy.Prepare("ATTACH DATABASE :File AS old");
            attach->Bind(":File", f.DbPath());
            attach->Execute();
            auto explain = copy.Prepare("EXPLAIN QUERY PLAN " + KeptRowsSql());
            QStringList steps;
            while (explain->Step())
                steps << explain->Text(3);
            QVERIFY2(steps.join(u'|').contains(u"USING INDEX OrderDate ("_s), qPrintable(steps.join(u'|')));
        }
        // The purge kept the 90 days and the search finds its one day.
        QCOMPARE(Scalar(f.DbPath(), "SELECT COUNT(*) FROM OrderList"), QStringLiteral("31"));
        const TOrderRows rows = db->GetList(day);
        QCOMPARE(rows.size(), size_t{1});
        QCOMPARE(rows.front().TranId, QStringLiteral("T3"));
        // The index is now declared as a new file has it.
        QCOMPARE(Scalar(f.DbPath(), "SELECT sql FROM sqlite_master WHERE name = 'OrderDate'"),
                 QStringLiteral("CREATE INDEX [OrderDate] ON [OrderList] ([OrderDateTime] ASC)"));
    }

    void readOnlyOpenNeedsAFile() {
        TStoreFixture f(kNoon);
        // A read-only open of a missing file throws TSqliteError.
        QVERIFY_THROWS_EXCEPTION(TSqliteError, f.Open(TDBHandler::TOpenMode::ReadOnly));
        // The failed open must not create the file.
        QVERIFY(!QFileInfo::exists(f.DbPath()));
    }
};

// QTEST_GUILESS_MAIN supplies main, running every private slot of the class in order, with each
// _data slot feeding its test.
QTEST_GUILESS_MAIN(TestStoreDatabase)
#include "test_store_database.moc"
