// Documents the store cannot write are kept, in memory and in a file beside the database, and stored
// once at a later try: busy, read-only and full databases.
#include "FilePermissions.h"
#include "OrderDocs.h"
#include "StoreFixture.h"
#include "core/Cipher.h"
#include "store/OrderStatus.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <functional>

using namespace tav;
using namespace tav::testing;

namespace {

const QDateTime kNoon(QDate(2026, 12, 15), QTime(12, 0));
constexpr int kBusyWaitMs = 150;

int Rows(const QString& path, const QString& tranId) {
    TSqliteDb db(path, TSqliteDb::TMode::ReadOnly);
    auto count = db.Prepare("SELECT COUNT(*) FROM OrderList WHERE TranId = :TranId");
    count->Bind(":TranId", tranId);
    return count->Step() ? count->Int(0) : -1;
}

// A document whose row needs pages of its own: a long memo.
QString BigOrder(const QString& tranId) {
    auto doc = NewOrderDoc(tranId, kNoon.addSecs(-60));
    doc["dlvInfo"]["memo"] = std::string(12000, 'm');
    return Text(doc);
}

// One kind of write failure: `Start` makes the database refuse writes, `End` lifts it.
struct TFault {
    std::function<void()> Start;
    std::function<void()> End;
};

using TFaultMaker = std::function<TFault(TStoreFixture&, TDBHandler&)>;

TFault BusyFault(TStoreFixture& f, TDBHandler&) {
    // A second connection holds the write lock longer than the handler waits for it.
    auto other = std::make_shared<std::unique_ptr<TSqliteDb>>();
    const QString path = f.DbPath();
    return {[other, path] {
                *other = std::make_unique<TSqliteDb>(path, TSqliteDb::TMode::ReadWriteCreate);
                (*other)->Exec("BEGIN IMMEDIATE");
            },
            [other] {
                (*other)->Exec("ROLLBACK");
                other->reset();
            }};
}

TFault ReadOnlyFault(TStoreFixture& f, TDBHandler&) {
    // The file is replaced by a read-only copy while the desk runs (a restore, a sync tool).
    auto obey = std::make_shared<std::unique_ptr<TObeyFilePermissions>>();
    const QString path = f.DbPath();
    return {[obey, path] {
                *obey = std::make_unique<TObeyFilePermissions>();
                const QString copy = path + QStringLiteral(".copy");
                QVERIFY(QFile::copy(path, copy));
                QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner));
                QVERIFY(::rename(copy.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0);
                QFile probe(path);
                QVERIFY2(!probe.open(QIODevice::ReadWrite), "the file is still writable");
            },
            [obey, path] {
                QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
                obey->reset();
            }};
}

TFault FullFault(TStoreFixture&, TDBHandler& db) {
    // The disk is full: the database may not grow by a single page.
    TDBHandler* handler = &db;
    return {[handler] {
                auto pages = handler->Database().Prepare("PRAGMA page_count");
                QVERIFY(pages->Step());
                handler->Database().Exec("PRAGMA max_page_count=" + std::to_string(pages->Int(0)));
            },
            [handler] { handler->Database().Exec("PRAGMA max_page_count=1073741823"); }};
}

} // namespace

Q_DECLARE_METATYPE(TFaultMaker)

class TestStoreKept : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedWriteIsKeptAndStoredOnce_data() {
        QTest::addColumn<TFaultMaker>("makeFault");
        QTest::newRow("busy: a second connection holds the write lock") << TFaultMaker(BusyFault);
        QTest::newRow("read-only database file") << TFaultMaker(ReadOnlyFault);
        QTest::newRow("disk full (max_page_count)") << TFaultMaker(FullFault);
    }
    void failedWriteIsKeptAndStoredOnce() {
        QFETCH(TFaultMaker, makeFault);
        TStoreFixture f(kNoon);
        auto db = f.Open(TDBHandler::TOpenMode::Login, kBusyWaitMs);
        QCOMPARE(db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("BEFORE"), kNoon))), int{srNewOrder});
        const TFault fault = makeFault(f, *db);
        fault.Start();
        if (QTest::currentTestFailed())
            return;

        // The server no longer holds these: nothing is reported as stored, both are kept in order.
        QCOMPARE(db->InsertNewOrder(BigOrder(QStringLiteral("K1"))), int{srNothing});
        QCOMPARE(db->InsertNewOrder(Text(RiderDoc(QStringLiteral("K1"), "11", "01055556666"))),
                 int{srNothing});
        QCOMPARE(db->KeptCount(), 2);
        db->FlushKeptFile();
        QVERIFY(QFileInfo::exists(db->KeptFileName()));
        QVERIFY(
            f.LogText().contains(QStringLiteral("InsertNewOrder: not stored, kept for the next cycle - K1")));
        QVERIFY(f.Notes.Notes.empty());

        // The next cycle while the fault lasts: still kept, and counted as a repeated failure.
        QCOMPARE(db->StoreKept(), 0);
        QCOMPARE(db->KeptCount(), 2);
        QCOMPARE(db->KeptFailures(), 2);

        fault.End();
        QCOMPARE(db->StoreKept(), srNewOrder | srRiderAssigned);
        QCOMPARE(db->KeptCount(), 0);
        QCOMPARE(db->KeptFailures(), 0);
        db->FlushKeptFile();
        QVERIFY(!QFileInfo::exists(db->KeptFileName()));
        QCOMPARE(Rows(f.DbPath(), QStringLiteral("K1")), 1);
        const auto row = db->GetItem(QStringLiteral("K1"));
        QVERIFY(row.has_value());
        QCOMPARE(row->OrderStatus, int{osRiderAssigned}); // the rider document came after its order
        QCOMPARE(Rows(f.DbPath(), QStringLiteral("BEFORE")), 1);
        QVERIFY(f.LogText().contains(QStringLiteral("StoreKept: stored K1")));
        // Later documents are stored at once again.
        QCOMPARE(db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("AFTER"), kNoon))), int{srNewOrder});
        QCOMPARE(Rows(f.DbPath(), QStringLiteral("AFTER")), 1);
    }

    void keptDocumentsOutliveTheProgram() {
        TStoreFixture f(kNoon);
        const QString address = QStringLiteral("서울특별시 마포구 합정동 411-2 보관빌라 101호");
        {
            auto db = f.Open(TDBHandler::TOpenMode::Login, kBusyWaitMs);
            TSqliteDb other(f.DbPath(), TSqliteDb::TMode::ReadWriteCreate);
            other.Exec("BEGIN IMMEDIATE");
            const QString cancel = Text(StatusDoc(QStringLiteral("K2"), "2"));
            QCOMPARE(db->InsertNewOrder(Text(
                         NewOrderDoc(QStringLiteral("K2"), kNoon, QStringLiteral("01098765432"), address))),
                     int{srNothing});
            QCOMPARE(db->InsertNewOrder(cancel), int{srNothing});
            other.Exec("ROLLBACK");
        } // the desk ends before the next cycle
        QFile kept(f.Folder() + QStringLiteral("/OrderList.spool"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QByteArray bytes = kept.readAll();
        QVERIFY(!bytes.contains("01098765432"));
        QVERIFY(!bytes.contains(address.toUtf8()));
        QCOMPARE(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        auto db = f.Open();
        QCOMPARE(db->KeptCount(), 2);
        QCOMPARE(db->StoreKept(), srNewOrder | srCanceled);
        const auto row = db->GetItem(QStringLiteral("K2"));
        QVERIFY(row.has_value());
        QCOMPARE(row->OrderStatus, int{osCanceledByPlatform});
        QCOMPARE(f.Notes.Notes.size(), size_t{1}); // the cancel note once, when it was stored
        QCOMPARE(f.Notes.Notes.front().Type, mtCancelOrder);
        db->FlushKeptFile();
        QVERIFY(!QFileInfo::exists(db->KeptFileName()));
    }

    // The program ended while it wrote the last record: that record is dropped, the others stay.
    void tornLastRecordIsDropped_data() {
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("flip");
        QTest::newRow("cut inside the last record") << 40 << false;
        QTest::newRow("last record ends but its bytes differ") << 0 << true;
    }
    void tornLastRecordIsDropped() {
        QFETCH(int, cut);
        QFETCH(bool, flip);
        TStoreFixture f(kNoon);
        KeepWhileBusy(f, {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")});
        QFile spool(f.Folder() + QStringLiteral("/OrderList.spool"));
        QVERIFY(spool.open(QIODevice::ReadWrite));
        QByteArray bytes = spool.readAll();
        QCOMPARE(bytes.count('\n'), 3);
        if (flip)
            bytes[bytes.size() - 10] = bytes.at(bytes.size() - 10) == 'A' ? 'B' : 'A';
        bytes.chop(cut);
        QVERIFY(spool.resize(0) && spool.write(bytes) == bytes.size());
        spool.close();

        auto db = f.Open(TDBHandler::TOpenMode::Login, kBusyWaitMs);
        QCOMPARE(db->KeptCount(), 2);
        QVERIFY(f.LogText().contains(QStringLiteral("1 torn last record(s)")));
        // Kept on: a document kept now follows the two, and a later start reads all three.
        {
            TSqliteDb other(f.DbPath(), TSqliteDb::TMode::ReadWriteCreate);
            other.Exec("BEGIN IMMEDIATE");
            QCOMPARE(db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("T4"), kNoon))), int{srNothing});
            other.Exec("ROLLBACK");
        }
        db.reset();
        db = f.Open(TDBHandler::TOpenMode::Login, kBusyWaitMs);
        QCOMPARE(db->KeptCount(), 3);
        QCOMPARE(db->StoreKept(), int{srNewOrder});
        for (const char* tranId : {"T1", "T2", "T4"})
            QCOMPARE(Rows(f.DbPath(), QString::fromLatin1(tranId)), 1);
        QCOMPARE(Rows(f.DbPath(), QStringLiteral("T3")), 0);
    }

    // The file earlier versions wrote whole (one enciphered JSON array) is read and converted.
    void olderWholeFileIsConverted() {
        TStoreFixture f(kNoon);
        f.Open().reset(); // the database and its folder
        const QString key = f.Settings->AuthKeyPrefix() + kTestOwner;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& json :
             {Text(NewOrderDoc(QStringLiteral("W1"), kNoon)), Text(StatusDoc(QStringLiteral("W1"), "2"))})
            list.push_back({{"at", "2026-12-15T02:59:00Z"},
                            {"doc", EncryptString(json, key).remove(QStringLiteral("\r\n")).toStdString()}});
        const QString older = f.Folder() + QStringLiteral("/OrderList.kept");
        QFile file(older);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(list.dump()));
        file.close();

        auto db = f.Open();
        QCOMPARE(db->KeptCount(), 2);
        db->FlushKeptFile();
        QVERIFY(!QFileInfo::exists(older));
        QFile spool(db->KeptFileName());
        QVERIFY(spool.open(QIODevice::ReadOnly));
        QCOMPARE(spool.readAll().count('\n'), 2);
        QCOMPARE(db->StoreKept(), srNewOrder | srCanceled);
        QCOMPARE(db->GetItem(QStringLiteral("W1"))->OrderStatus, int{osCanceledByPlatform});
    }

    // Past the limit every document is still kept; the owner is told once; and after a failed
    // attempt the cycle's later documents are kept without waiting for the lock again.
    void limitTellsOnceAndDropsNothing() {
        TStoreFixture f(kNoon);
        constexpr int kLimit = 3;
        constexpr int kDocuments = 7;
        auto db = f.Open(TDBHandler::TOpenMode::Login, kBusyWaitMs,
                         [](TDBHandler::TOptions& options) { options.KeptLimitDocuments = kLimit; });
        // Today's log is shared by the runs of the day: only this run's lines count.
        const QString limitLine = QStringLiteral("documents kept (");
        const QString attemptLine = QStringLiteral(" document(s) still kept - ");
        const qsizetype limitLines = f.LogText().count(limitLine);
        const qsizetype attemptLines = f.LogText().count(attemptLine);
        TSqliteDb other(f.DbPath(), TSqliteDb::TMode::ReadWriteCreate);
        other.Exec("BEGIN IMMEDIATE");
        int told = 0;
        for (int i = 1; i <= kDocuments; ++i) {
            QCOMPARE(db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("L%1").arg(i), kNoon))),
                     int{srNothing});
            told += db->TakeKeptLimitNotice() ? 1 : 0;
            QCOMPARE(told, i > kLimit ? 1 : 0);
        }
        QCOMPARE(db->StoreKept(), 0); // the next cycle's attempt, still busy
        QCOMPARE(f.LogText().count(limitLine), limitLines + 1);
        QCOMPARE(f.LogText().count(attemptLine), attemptLines + 1);
        other.Exec("ROLLBACK");
        db.reset();

        db = f.Open(TDBHandler::TOpenMode::Login, kBusyWaitMs);
        QCOMPARE(db->KeptCount(), kDocuments);
        QCOMPARE(db->StoreKept(), int{srNewOrder});
        for (int i = 1; i <= kDocuments; ++i)
            QCOMPARE(Rows(f.DbPath(), QStringLiteral("L%1").arg(i)), 1);
    }

private:
    // Keeps new orders with these numbers while another connection holds the write lock; the store
    // is closed afterwards (its file written).
    static void KeepWhileBusy(TStoreFixture& f, const QStringList& tranIds) {
        auto db = f.Open(TDBHandler::TOpenMode::Login, kBusyWaitMs);
        TSqliteDb other(f.DbPath(), TSqliteDb::TMode::ReadWriteCreate);
        other.Exec("BEGIN IMMEDIATE");
        for (const QString& tranId : tranIds)
            QCOMPARE(db->InsertNewOrder(Text(NewOrderDoc(tranId, kNoon))), int{srNothing});
        other.Exec("ROLLBACK");
    }
};

QTEST_GUILESS_MAIN(TestStoreKept)
#include "test_store_kept.moc"
