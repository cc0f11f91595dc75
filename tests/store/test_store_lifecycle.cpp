// The order life cycle: documents from the server, the owner's moves, masking and auto-commit.
#include "OrderDocs.h"
#include "StoreFixture.h"
#include "core/JsonText.h"
#include "store/OrderStatus.h"

#include <QTest>
#include <sqlite3.h>

using namespace tav;
using namespace tav::testing;
using namespace Qt::StringLiterals;

namespace {

// Fixed clock that every fixture is built with. The arrival time 12:00:00 checked in
// unreadableOrderTimeKeepsTheOrder equals it.
const QDateTime kNoon(QDate(2026, 12, 15), QTime(12, 0));
using J = nlohmann::ordered_json;

// One row, read back and decoded. Status stays -1 when GetItem finds no row, which sets a missing
// order apart from status 0.
struct TStored {
    int Status = -1;
    J Order, State, Rider;
    QByteArray RiderCipher;
};

// Decodes the order, state and rider texts of the row through ReadDocument. RiderCipher keeps the
// undecoded RiderJSON bytes so a caller can check they were not rewritten.
TStored Read(TDBHandler& db, const QString& tranId) {
    TStored stored;
    if (const auto row = db.GetItem(tranId)) {
        stored.Status = row->OrderStatus;
        stored.Order = db.ReadDocument(tranId, row->JSON);
        stored.State = db.ReadDocument(tranId, row->StateJSON);
        stored.Rider = db.ReadDocument(tranId, row->RiderJSON);
        stored.RiderCipher = row->RiderJSON;
    }
    return stored;
}

// Reads one key of the order's dlvInfo, passing an empty J when the order has no dlvInfo.
QString Dlv(const TStored& stored, const char* key) {
    return JsonPairText(stored.Order.value("dlvInfo", J()), key);
}

// State record handed to MoveToOrderStatus, with a fixed receptTime so stored states can be
// compared by exact text.
J Record(const char* ordstatus) {
    J record = J::object();
    record["ordstatus"] = ordstatus;
    record["receptTime"] = "2026-12-15T03:00:00Z";
    return record;
}

// Opens a second connection to the fixture's database file, outside TDBHandler, so the schema can
// be changed under a handler that is already open.
void ExecRaw(const QString& path, const char* sql) {
    TSqliteDb raw(path, TSqliteDb::TMode::ReadWriteCreate);
    raw.Exec(sql);
}

} // namespace

class TestStoreLifeCycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the phone sent with a new order, the phone expected in the stored dlvInfo,
    // and whether isSecureNo must be present and true.
    void relayNumbers_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("secure");
        QTest::newRow("090 relay") << QStringLiteral("09012345678") << QStringLiteral("05012345678") << true;
        // Only the leading 090 becomes 050: the later 090 in 0900901234 stays, giving 0500901234.
        QTest::newRow("only first 090")
            << QStringLiteral("0900901234") << QStringLiteral("0500901234") << true;
        QTest::newRow("050 relay") << QStringLiteral("05055556666") << QStringLiteral("05055556666") << true;
        QTest::newRow("mobile") << QStringLiteral("01099998888") << QStringLiteral("01099998888") << false;
    }
    // Besides the phone rewrite, the new order must be stored with status 0 and logged under its
    // number.
    void relayNumbers() {
        QFETCH(QString, phone);
        QFETCH(QString, stored);
        QFETCH(bool, secure);
        TStoreFixture f(kNoon);
        auto db = f.Open();
        QCOMPARE(db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("R1"), kNoon, phone))), int{srNewOrder});
        const TStored row = Read(*db, QStringLiteral("R1"));
        QCOMPARE(row.Status, 0);
        QCOMPARE(Dlv(row, "phone"), stored);
        const J& dlv = row.Order["dlvInfo"];
        // For the mobile row the flag must be absent altogether, not merely false.
        QCOMPARE(dlv.contains("isSecureNo"), secure);
        if (secure)
            QVERIFY(dlv["isSecureNo"].is_boolean() && dlv["isSecureNo"].get<bool>());
        QVERIFY(f.LogText().contains(QStringLiteral("InsertNewOrder: R1")));
    }

    // Each row gives a text that is no storable order, the expected return value, and a log line
    // that must appear, or none when empty. Texts that are not a JSON object return 1, while
    // objects missing tranid or ordutc, or a status code without mediaid, return 0.
    void documentsThatAreNotOrders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("logged");
        QTest::newRow("not json") << QStringLiteral("<html>") << 1 << QString();
        QTest::newRow("array") << QStringLiteral("[1,2]") << 1
                               << QStringLiteral("InsertNewOrder: Failed Invalid Json String - [1,2]");
        // A huge answer is quoted in part, so one document cannot flood the log.
        const QString huge = QStringLiteral("[\"") + QString(9000, QLatin1Char('7')) + QStringLiteral("\"]");
        // The text is 9000 sevens between [" and "], 9004 bytes in all. The log quotes its first
        // 2048 characters, [" plus 2046 sevens, then the ellipsis and the full byte count.
        QTest::newRow("huge array") << huge << 1
                                    << QStringLiteral("InsertNewOrder: Failed Invalid Json String - [\"") +
                                           QString(2046, QLatin1Char('7')) + QStringLiteral("…(9004 bytes)");
        QTest::newRow("no tranid") << QStringLiteral(R"({"trancode":"1","mediaid":"M","ordutc":"x"})") << 0
                                   << QString();
        QTest::newRow("no ordutc") << QStringLiteral(R"({"tranid":"X1","trancode":"1","mediaid":"M"})") << 0
                                   << QString();
        QTest::newRow("status without mediaid")
            << QStringLiteral(R"({"tranid":"X1","trancode":"12"})") << 0 << QString();
    }
    void documentsThatAreNotOrders() {
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(QString, logged);
        TStoreFixture f(kNoon);
        auto db = f.Open();
        QCOMPARE(db->InsertNewOrder(text), result);
        // Whatever the return value, no row may be stored.
        QVERIFY(db->GetList({}).empty());
        if (!logged.isEmpty())
            QVERIFY(f.LogText().contains(logged));
    }

    // An order whose time cannot be read is still stored, by the time it arrived.
    void unreadableOrderTimeKeepsTheOrder_data() {
        // Each ordutc is shaped like a UTC time but names no real date or time.
        QTest::addColumn<QString>("ordutc");
        QTest::newRow("month 13") << QStringLiteral("2026-13-15T02:30:00Z");
        QTest::newRow("hour 25") << QStringLiteral("2026-12-15T25:30:00Z");
        QTest::newRow("letters in the year") << QStringLiteral("20x6-12-15T02:30:00Z");
        QTest::newRow("day 0") << QStringLiteral("2026-12-00T02:30:00Z");
    }
    void unreadableOrderTimeKeepsTheOrder() {
        QFETCH(QString, ordutc);
        TStoreFixture f(kNoon);
        auto db = f.Open();
        // The document is built an hour before kNoon and its ordutc is then overwritten, so the
        // stored 12:00:00 below differs from the time the document was built with.
        J doc = NewOrderDoc(QStringLiteral("T1"), kNoon.addSecs(-3600));
        doc["ordutc"] = ordutc.toStdString();
        QCOMPARE(db->InsertNewOrder(Text(doc)), int{srNewOrder});
        const TOrderRows rows = db->GetList({});
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].TranId, QStringLiteral("T1"));
        QCOMPARE(rows[0].OrderStatus, 0);
        QCOMPARE(rows[0].OrderDateTime, QStringLiteral("2026-12-15 12:00:00"));
        // The unreadable ordutc text itself stays in the stored document. KeptCount 0 shows the
        // order was not held back for a later cycle.
        QCOMPARE(JsonPairText(db->ReadDocument(QStringLiteral("T1"), rows[0].JSON), "ordutc"), ordutc);
        QCOMPARE(db->KeptCount(), 0);
        const QString log = f.LogText();
        QVERIFY(log.contains(
            QStringLiteral("InsertNewOrder: order time unreadable, stored with its arrival time")));
        QVERIFY(log.contains(QStringLiteral("InsertNewOrder: T1")));
    }

    // Each row is a msgcode sent with a code-3 status document after the order was accepted,
    // together with the note expected. An unrecognised code still returns srActionRefused but
    // raises no note.
    void refusedActionGoesBackToWaiting_data() {
        QTest::addColumn<QString>("msgcode");
        QTest::addColumn<QString>("note");
        QTest::newRow("accept refused")
            << QStringLiteral("ORD.CFM")
            << QStringLiteral("주문접수에 실패했습니다. 접수대기에서 다시 주문접수 해주세요.");
        QTest::newRow("deny refused")
            << QStringLiteral("ORD.DNY")
            << QStringLiteral("주문거부에 실패했습니다. 접수대기에서 다시 주문거부 해주세요.");
        QTest::newRow("other code") << QStringLiteral("ORD.XYZ") << QString();
    }
    void refusedActionGoesBackToWaiting() {
        QFETCH(QString, msgcode);
        QFETCH(QString, note);
        TStoreFixture f(kNoon);
        auto db = f.Open();
        db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("F1"), kNoon)));
        // The order is moved to accepted first, so the refusal has a state record to clear.
        QVERIFY(db->MoveToOrderStatus(osAccepted, QStringLiteral("F1"), Record("1")));
        QCOMPARE(JsonPairText(Read(*db, QStringLiteral("F1")).State, "ordstatus"), QStringLiteral("1"));

        J refusal = StatusDoc(QStringLiteral("F1"), "3");
        refusal["msgcode"] = msgcode.toStdString();
        QCOMPARE(db->InsertNewOrder(Text(refusal)), int{srActionRefused});
        const TStored row = Read(*db, QStringLiteral("F1"));
        QCOMPARE(row.Status, 0);
        // The state record is dropped: the raw StateJSON column is empty, not just decoded as
        // empty.
        QVERIFY(row.State.empty());
        QVERIFY(db->GetItem(QStringLiteral("F1"))->StateJSON.isEmpty());
        QCOMPARE(f.Notes.Notes.size(), size_t{note.isEmpty() ? 0u : 1u});
        if (!note.isEmpty()) {
            QCOMPARE(f.Notes.Notes[0].Type, mtActionFailed);
            QCOMPARE(f.Notes.Notes[0].OrderNo, QStringLiteral("F1"));
            QCOMPARE(f.Notes.Notes[0].Message, note);
        }
        QVERIFY(f.LogText().contains(QStringLiteral("UpdateOrderStatus: TranId - F1, Status - 3")));
    }

    // A code-2 status document with cancode cancels a stored order. Its status becomes
    // osCanceledByPlatform, the state holds the receptTime, the phone is masked, and exactly one
    // mtCancelOrder note is raised.
    void platformCancellation() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("C1"), kNoon)));
        J cancel = StatusDoc(QStringLiteral("C1"), "2");
        cancel["cancode"] = "3";
        QCOMPARE(db->InsertNewOrder(Text(cancel)), int{srCanceled});
        const TStored row = Read(*db, QStringLiteral("C1"));
        QCOMPARE(row.Status, int{osCanceledByPlatform});
        QCOMPARE(JsonPairText(row.State, "receptTime"), QStringLiteral("2026-12-15T03:00:00Z"));
        QCOMPARE(Dlv(row, "phone"), QStringLiteral("010********"));
        QCOMPARE(f.Notes.Notes.size(), size_t{1});
        QCOMPARE(f.Notes.Notes[0].Type, mtCancelOrder);
        QCOMPARE(f.Notes.Notes[0].Message, QStringLiteral("주문이 취소되었습니다."));
    }

    // A cancellation for a number never stored still returns srCanceled and raises a note naming
    // it, but creates no row. The masking step logs its failure instead.
    void cancellationOfUnknownOrder() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        QCOMPARE(db->InsertNewOrder(Text(StatusDoc(QStringLiteral("GHOST"), "2"))), int{srCanceled});
        QVERIFY(db->GetList({}).empty());
        QCOMPARE(f.Notes.Notes.size(), size_t{1});
        QCOMPARE(f.Notes.Notes[0].OrderNo, QStringLiteral("GHOST"));
        QVERIFY(f.LogText().contains(QStringLiteral("HidePrivateInfo Failed: GHOST")));
    }

    // The code is the server's text: a number written another way is no code of this desk.
    void unknownCodeTextsChangeNothing_data() {
        // Each row is a trancode that a lenient number parse could read as a known code, through a
        // sign, a leading zero, a trailing space or a fraction, yet it is not one of the exact
        // texts.
        QTest::addColumn<QString>("code");
        for (const char* code : {"02", "+3", "011", "2 ", "01", "3.0"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void unknownCodeTextsChangeNothing() {
        QFETCH(QString, code);
        TStoreFixture f(kNoon);
        auto db = f.Open();
        db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("U1"), kNoon)));
        QVERIFY(db->MoveToOrderStatus(osAccepted, QStringLiteral("U1"), Record("1")));
        const TStored before = Read(*db, QStringLiteral("U1"));
        // The rider document also carries msgcode ORD.CFM, so a misread code could touch the
        // status, the rider record, the masking or the notes. All of them must stay unchanged.
        J doc = RiderDoc(QStringLiteral("U1"), "11", "01055556666");
        doc["trancode"] = code.toStdString();
        doc["msgcode"] = "ORD.CFM";
        QCOMPARE(db->InsertNewOrder(Text(doc)), int{srNothing});
        const TStored after = Read(*db, QStringLiteral("U1"));
        QCOMPARE(after.Status, int{osAccepted});
        QCOMPARE(after.Order.dump(), before.Order.dump()); // nothing masked
        QCOMPARE(Dlv(after, "phone"), QStringLiteral("01012345678"));
        QCOMPARE(after.State.dump(), before.State.dump());
        QVERIFY(after.Rider.empty());
        QVERIFY(f.Notes.Notes.empty());
        QCOMPARE(db->KeptCount(), 0);
    }

    // Each row is a rider trancode, the sound-alert bits set before opening, the expected return
    // value and status, and whether a note is raised. Only code 11 with SoundRiderAssigned set
    // raises the note; code 12 with the same bit raises none.
    void riderDocuments_data() {
        QTest::addColumn<QByteArray>("tranCode");
        QTest::addColumn<int>("soundBits");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("note");
        QTest::newRow("assigned, sound off") << QByteArray("11") << 0 << 4 << 11 << false;
        QTest::newRow("assigned, sound on") << QByteArray("11") << int{SoundRiderAssigned} << 4 << 11 << true;
        QTest::newRow("picked up") << QByteArray("12") << int{SoundRiderAssigned} << 8 << 12 << false;
        QTest::newRow("delivered") << QByteArray("13") << 0 << 16 << 13 << false;
    }
    void riderDocuments() {
        QFETCH(QByteArray, tranCode);
        QFETCH(int, soundBits);
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(bool, note);
        TStoreFixture f(kNoon);
        f.Settings->SetUseSoundAlert(soundBits);
        auto db = f.Open();
        db->InsertNewOrder(
            Text(NewOrderDoc(QStringLiteral("RD1"), kNoon, QStringLiteral("01011112222"),
                             QStringLiteral("서울 강남구 역삼동 1"), QStringLiteral("qveatout"))));
        // The order carries domain qveatout. The rider document's return value is compared to the
        // row's plain number.
        QCOMPARE(
            db->InsertNewOrder(Text(RiderDoc(QStringLiteral("RD1"), tranCode.constData(), "01055556666"))),
            result);
        const TStored row = Read(*db, QStringLiteral("RD1"));
        QCOMPARE(row.Status, status);
        // The rider's phone is stored unmasked while the order is still open.
        QCOMPARE(JsonPairText(row.Rider["eatoutinfo"], "riderphoneno"), QStringLiteral("01055556666"));
        QCOMPARE(f.Notes.Notes.size(), size_t{note ? 1u : 0u});
        if (note)
            QCOMPARE(f.Notes.Notes[0].Message, QStringLiteral("라이더가 배정되었습니다."));
    }

    // Each row pairs a customer phone with its masked form. A 010, 02 or 031 prefix is kept and
    // the rest becomes eight asterisks whatever its length: 0311234567 hides seven digits behind
    // eight asterisks, and 15881234 keeps no prefix at all.
    void finishingMasksPrivateData_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("masked");
        QTest::newRow("mobile") << QStringLiteral("01012345678") << QStringLiteral("010********");
        QTest::newRow("Seoul") << QStringLiteral("0234567890") << QStringLiteral("02********");
        QTest::newRow("Gyeonggi") << QStringLiteral("0311234567") << QStringLiteral("031********");
        QTest::newRow("other") << QStringLiteral("15881234") << QStringLiteral("********");
    }
    void finishingMasksPrivateData() {
        QFETCH(QString, phone);
        QFETCH(QString, masked);
        TStoreFixture f(kNoon);
        auto db = f.Open();
        db->InsertNewOrder(
            Text(NewOrderDoc(QStringLiteral("M1"), kNoon, phone,
                             QStringLiteral("서울특별시 강남구 역삼동 123-45 테헤란빌딩 3층"))));
        // The delivered rider document stores a rider phone, so finishing can be checked to mask
        // that phone too.
        db->InsertNewOrder(Text(RiderDoc(QStringLiteral("M1"), "13", "01077778888")));
        QVERIFY(db->MoveToOrderStatus(osDone, QStringLiteral("M1"), Record("2")));
        const TStored row = Read(*db, QStringLiteral("M1"));
        QCOMPARE(row.Status, int{osDone});
        QCOMPARE(Dlv(row, "phone"), masked);
        // The address keeps its text up to and including 123-45; the two words after it become a
        // single ****.
        QCOMPARE(Dlv(row, "addr"), QStringLiteral("서울특별시 강남구 역삼동 123-45 ****"));
        QCOMPARE(JsonPairText(row.Rider["eatoutinfo"], "riderphoneno"), QStringLiteral("010********"));
        QCOMPARE(JsonPairText(row.State, "ordstatus"), QStringLiteral("2"));
        // The masked values move to the end of dlvInfo, the memo stays.
        const J& dlv = row.Order["dlvInfo"];
        // Because J keeps insertion order, phone being the last key of dlvInfo shows the masked
        // values were written back after the other keys.
        QCOMPARE(std::prev(dlv.end()).key(), std::string("phone"));
        QVERIFY(!JsonPairText(dlv, "memo").isEmpty());
        QVERIFY(f.LogText().contains(QStringLiteral("MoveToOrderStatus: M1 to Status 2")));
    }

    // With no addr in dlvInfo, finishing still moves the order to osDone but leaves the phone
    // unmasked and logs the masking failure.
    void finishingWithoutAddressMasksNothing() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        J order = NewOrderDoc(QStringLiteral("NA1"), kNoon);
        order["dlvInfo"].erase("addr");
        db->InsertNewOrder(Text(order));
        QVERIFY(db->MoveToOrderStatus(osDone, QStringLiteral("NA1"), Record("2")));
        const TStored row = Read(*db, QStringLiteral("NA1"));
        QCOMPARE(row.Status, int{osDone});
        QCOMPARE(Dlv(row, "phone"), QStringLiteral("01012345678"));
        QVERIFY(f.LogText().contains(QStringLiteral("HidePrivateInfo Failed: NA1")));
    }

    // A code-12 status document without eatoutinfo still leaves a rider record. Finishing must
    // keep its bytes identical and readable while the order's phone is masked as usual.
    void riderRecordWithoutEatoutinfoStaysReadable() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("P1"), kNoon)));
        J pickup = StatusDoc(QStringLiteral("P1"), "12");
        pickup["pickuptime"] = "2026-12-15T03:10:00Z";
        db->InsertNewOrder(Text(pickup));
        const QByteArray before = Read(*db, QStringLiteral("P1")).RiderCipher;
        QVERIFY(db->MoveToOrderStatus(osDone, QStringLiteral("P1"), Record("2")));
        const TStored row = Read(*db, QStringLiteral("P1"));
        QCOMPARE(row.RiderCipher, before);
        QCOMPARE(JsonPairText(row.Rider, "pickuptime"), QStringLiteral("2026-12-15T03:10:00Z"));
        QCOMPARE(Dlv(row, "phone"), QStringLiteral("010********"));
    }

    // Every look-up and change of one order finds its row through the key, never by reading the whole
    // table (which made each poll cycle slower with every stored order); the number still has to match
    // exactly, letter case included, as before.
    void orderLookUpsUseTheKeyAndMatchExactly() {
        // Thirty earlier orders give the table rows that a full scan would have to step through.
        TStoreFixture f(kNoon);
        auto db = f.Open();
        for (int i = 0; i < 30; ++i)
            db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("F%1").arg(i), kNoon.addSecs(-60 * i))));

        // Filled by the trace callback while the callback is installed.
        struct Scans {
            QStringList Statements; // the SQL of each statement that scanned the table
            int ByNumber = 0;       // statements run that name one order
        } scans;
        // SQLITE_TRACE_PROFILE calls back as each statement finishes, passing the statement as the
        // third argument. Only statements binding :TranId are counted. Any of them that took a
        // full-scan step is recorded, and the flag 1 resets that counter after reading it.
        sqlite3_trace_v2(
            db->Database().Handle(), SQLITE_TRACE_PROFILE,
            [](unsigned, void* context, void* statement, void*) {
                auto* seen = static_cast<Scans*>(context);
                auto* stmt = static_cast<sqlite3_stmt*>(statement);
                const QString sql = QString::fromUtf8(sqlite3_sql(stmt));
                if (!sql.contains(u":TranId"_s))
                    return 0;
                ++seen->ByNumber;
                if (sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1) > 0)
                    seen->Statements << sql;
                return 0;
            },
            &scans);
        // A mixed-case number, so the lowercase look-up below checks exact matching.
        const QString id = QStringLiteral("AB12CD34EF56");
        // The new order, the status document, the rider document and the finish each run
        // statements by number on the traced connection.
        db->InsertNewOrder(Text(NewOrderDoc(id, kNoon)));
        db->InsertNewOrder(Text(StatusDoc(id, "1")));
        db->InsertNewOrder(Text(RiderDoc(id, "11", "01077778888")));
        QVERIFY(db->MoveToOrderStatus(osDone, id, Record("2")));
        QCOMPARE(Read(*db, id).Status, int{osDone});
        // The lowercase form of the number must find no row.
        QVERIFY(!db->GetItem(id.toLower()).has_value());
        // Tracing is turned off before the checks, which ends the callback's use of scans.
        sqlite3_trace_v2(db->Database().Handle(), 0, nullptr, nullptr);
        // At least five keyed statements ran, so an empty list of scans cannot come from a filter
        // that matched nothing.
        QVERIFY(scans.ByNumber >= 5);
        QVERIFY2(scans.Statements.isEmpty(), qPrintable(scans.Statements.join(u'\n')));
    }

    // A second move to the same status still returns true, but the state keeps the first record:
    // orddetail 01, not 19.
    void moveToSameStatusKeepsTheFirstRecord() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("S1"), kNoon)));
        J first = Record("5");
        first["orddetail"] = "01";
        J second = Record("5");
        second["orddetail"] = "19";
        QVERIFY(db->MoveToOrderStatus(osDenied, QStringLiteral("S1"), first));
        QVERIFY(db->MoveToOrderStatus(osDenied, QStringLiteral("S1"), second));
        QCOMPARE(JsonPairText(Read(*db, QStringLiteral("S1")).State, "orddetail"), QStringLiteral("01"));
    }

    // With the fixture at noon, only EARLY, received at 08:59:59 with a rider assigned, is
    // finished. EDGE at exactly 09:00:00 and LATE a second later stay osRiderAssigned. WAITING is
    // older but never got a rider, so it stays osNew.
    void autoCommitBoundary() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        const QDate day = kNoon.date();
        db->InsertNewOrder(Text(NewOrderDoc(
            QStringLiteral("EARLY"), QDateTime(day, QTime(8, 59, 59)), QStringLiteral("01012345678"),
            QStringLiteral("서울 강남구 역삼동 12"), QStringLiteral("qveatout"))));
        db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("EDGE"), QDateTime(day, QTime(9, 0, 0)))));
        db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("LATE"), QDateTime(day, QTime(9, 0, 1)))));
        db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("WAITING"), QDateTime(day, QTime(8, 0)))));
        for (const char* id : {"EARLY", "EDGE", "LATE"})
            db->InsertNewOrder(Text(RiderDoc(QString::fromLatin1(id), "11", "01055556666")));
        QVERIFY(db->AutoCommit());

        const TStored early = Read(*db, QStringLiteral("EARLY"));
        QCOMPARE(early.Status, int{osDone});
        // The whole state is compared as dumped text, so both its fields and their order are
        // fixed.
        const J expected = J::parse(R"({"tranid":"EARLY","mediatype":"PC","mediaid":"M0001",)"
                                    R"("receptTime":"2026-12-15T02:59:59Z","ordstatus":"2","orddetail":"1",)"
                                    R"("domain":"qveatout"})");
        QCOMPARE(early.State.dump(), expected.dump());
        QCOMPARE(Dlv(early, "phone"), QStringLiteral("010********"));
        QCOMPARE(Read(*db, QStringLiteral("EDGE")).Status, int{osRiderAssigned});
        QCOMPARE(Read(*db, QStringLiteral("LATE")).Status, int{osRiderAssigned});
        QCOMPARE(Read(*db, QStringLiteral("WAITING")).Status, int{osNew});
        QVERIFY(f.LogText().contains(QStringLiteral("AutoCommit: TranId - EARLY")));
        QVERIFY(f.LogText().contains(QStringLiteral("AutoCommit: 1 Item(s)")));
    }

    // Triggers added through a second connection make every insert and update on OrderList abort
    // while the handler stays open.
    void failedWritesAreKeptAndLogged() {
        TStoreFixture f(kNoon);
        auto db = f.Open();
        db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("W1"), kNoon)));
        ExecRaw(f.DbPath(), "CREATE TRIGGER refuse_update BEFORE UPDATE ON OrderList BEGIN "
                            "SELECT RAISE(ABORT, 'refused by test'); END;"
                            "CREATE TRIGGER refuse_insert BEFORE INSERT ON OrderList BEGIN "
                            "SELECT RAISE(ABORT, 'refused by test'); END;");
        // A write that fails reports nothing stored; the document is kept for a later try.
        QCOMPARE(db->InsertNewOrder(Text(RiderDoc(QStringLiteral("W1"), "11", "01055556666"))),
                 int{srNothing});
        // The refused rider document returns srNothing, is logged with the error class and
        // message, and is counted as kept.
        QVERIFY(f.LogText().contains(QStringLiteral("InsertNewOrder: not stored, kept for the next cycle - "
                                                    "W1 (Class Name: TSqliteError, refused by test)")));
        // A new order is refused too, raising the kept count to two with no row and no note.
        QCOMPARE(db->InsertNewOrder(Text(NewOrderDoc(QStringLiteral("W2"), kNoon))), int{srNothing});
        QCOMPARE(db->KeptCount(), 2);
        QVERIFY(!db->GetItem(QStringLiteral("W2")));
        QVERIFY(f.Notes.Notes.empty());
        // The owner's moves report the refusal by returning false, and the row stays at status 0.
        QVERIFY(!db->MoveToOrderStatus(osAccepted, QStringLiteral("W1"), Record("1")));
        QVERIFY(!db->ChangeOrderStatus(osAccepted, QStringLiteral("W1")));
        QCOMPARE(Read(*db, QStringLiteral("W1")).Status, 0);
    }

    // Each row is a stored status, the order's domain and the expected text. Status 1 gives
    // different texts for the two domains, 6 shares the text of 3, and 4 gets the fallback text.
    void statusTexts_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QString() << QStringLiteral("접수대기");
        QTest::newRow("1 rider shop") << 1 << QStringLiteral("qveatout") << QStringLiteral("조리중");
        QTest::newRow("1 own delivery") << 1 << QStringLiteral("qvs") << QStringLiteral("처리중");
        QTest::newRow("2") << 2 << QString() << QStringLiteral("배달완료");
        QTest::newRow("3") << 3 << QString() << QStringLiteral("주문취소");
        QTest::newRow("5") << 5 << QString() << QStringLiteral("주문거부");
        QTest::newRow("6") << 6 << QString() << QStringLiteral("주문취소");
        QTest::newRow("11") << 11 << QString() << QStringLiteral("조리중");
        QTest::newRow("12") << 12 << QString() << QStringLiteral("배달중");
        QTest::newRow("13") << 13 << QString() << QStringLiteral("전달완료");
        QTest::newRow("4") << 4 << QString() << QStringLiteral("알수없음");
    }
    void statusTexts() {
        QFETCH(int, status);
        QFETCH(QString, domain);
        QFETCH(QString, text);
        QCOMPARE(OrderStatusText(status, domain), text);
    }
};

QTEST_GUILESS_MAIN(TestStoreLifeCycle)
#include "test_store_lifecycle.moc"
