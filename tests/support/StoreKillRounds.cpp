/*
 * RunKillRounds repeatedly starts a child program on one database folder, tells it the first order
 * number to insert, and kills it after a random wait. Each line the child printed before dying is
 * an order number it reports as inserted. These numbers build up in a set shared across rounds,
 * and the next round starts after the highest one. After every kill, CheckDatabase reopens the
 * file and checks its integrity, that every acknowledged order is present, that this round's rows
 * are masked exactly when ended, and that the round's last order deciphers with its own key.
 */
#include "StoreKillRounds.h"

#include "core/Cipher.h"
#include "core/JsonText.h"
#include "store/OrderStatus.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

namespace tav::testing {

namespace {

QString OrderId(int n) {
    // OrderId(42) gives "K000000042". The nine-digit zero padding makes string order match numeric
    // order, which the ">=" filter in CheckMasking relies on.
    return QStringLiteral("K%1").arg(n, 9, 10, QLatin1Char('0'));
}

// Empty when the file holds every acknowledged order intact.
// Masking goes with the end of an order: a row is masked exactly when its status has ended.
QString CheckMasking(TSqliteDb& db, int first) {
    // Only rows from this round's first order number onward are checked.
    auto rows = db.Prepare("SELECT TranId, OrderStatus, JSON FROM OrderList WHERE TranId >= :First");
    rows->Bind(":First", OrderId(first));
    while (rows->Step()) {
        const QString tranId = rows->Text(0);
        const int status = rows->Int(1);
        const auto document = ParseJson(
            DecryptString(QString::fromLatin1(rows->Bytes(2)), kKillKeyPrefix + kKillOwner + tranId));
        const QString phone = JsonPairText(document.value("dlvInfo", nlohmann::ordered_json()), "phone");
        // A phone counts as masked when it ends in eight asterisks.
        const bool masked = phone.endsWith(QLatin1String("********"));
        // A mismatch either way fails: an ended order whose phone is still plain, or a live order
        // whose phone is already masked.
        if (masked != IsEndedStatus(status))
            return QStringLiteral("order %1 in status %2 has the phone %3")
                .arg(tranId)
                .arg(status)
                .arg(phone);
    }
    return {};
}

QString CheckDatabase(const QString& path, const QSet<int>& acknowledged, int last, int first) {
    // A missing file is acceptable only while no order has ever been acknowledged.
    if (!QFileInfo::exists(path)) // killed before the first start created the file
        return acknowledged.isEmpty() ? QString() : QStringLiteral("database file missing");
    TSqliteDb db(path, TSqliteDb::TMode::ReadWriteCreate); // rolls back what a killed child left open
    auto integrity = db.Prepare("PRAGMA integrity_check");
    QStringList problems;
    while (integrity->Step())
        problems << integrity->Text(0);
    // A sound file yields the single row "ok". Anything else is reported, joined with "; ".
    if (problems != QStringList{QStringLiteral("ok")})
        return QStringLiteral("integrity check: ") + problems.join(QLatin1String("; "));
    QSet<QString> stored;
    auto table = db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'OrderList'");
    // A missing table follows the same rule as a missing file.
    if (table->Step() && table->Int(0) == 0) // killed before the first start committed the table
        return acknowledged.isEmpty() ? QString() : QStringLiteral("table missing");
    auto ids = db.Prepare("SELECT TranId FROM OrderList");
    while (ids->Step())
        stored.insert(ids->Text(0));
    // Every order acknowledged in any round so far must still be present, not only this round's.
    for (const int n : acknowledged)
        if (!stored.contains(OrderId(n)))
            return QStringLiteral("acknowledged order missing: ") + OrderId(n);
    if (const QString masking = CheckMasking(db, first); !masking.isEmpty())
        return masking;
    // A negative last means the round acknowledged no insert, so there is no order to decipher.
    if (last < 0)
        return {};
    auto row = db.Prepare("SELECT JSON FROM OrderList WHERE TranId = :TranId");
    row->Bind(":TranId", OrderId(last));
    if (!row->Step())
        return QStringLiteral("last order missing");
    const auto document = ParseJson(
        DecryptString(QString::fromLatin1(row->Bytes(0)), kKillKeyPrefix + kKillOwner + OrderId(last)));
    // The deciphered document must carry its own TranId, which shows the key and the content
    // belong together.
    if (JsonPairText(document, "tranid") != OrderId(last))
        return QStringLiteral("last order does not decipher: ") + OrderId(last);
    return {};
}

} // namespace

TKillRoundsResult RunKillRounds(const QString& childProgram, const QString& folder, int rounds,
                                quint32 seed) {
    TKillRoundsResult result;
    // The same seed gives the same sequence of waits, although the child's own timing still varies
    // between runs.
    QRandomGenerator random(seed);
    QSet<int> acknowledged;
    int next = 0;
    const QString path = QDir(folder).filePath(QStringLiteral("OrderList.db"));
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.setProgram(childProgram);
        // The child is told the folder, owner, key prefix and the first order number to use.
        child.setArguments({folder, kKillOwner, kKillKeyPrefix, QString::number(next)});
        child.start();
        if (!child.waitForStarted(10000)) {
            result.Failure = QStringLiteral("child did not start: ") + child.errorString();
            return result;
        }
        // Half the kills fall anywhere from the start (opening, maintenance, inserts), half among inserts.
        if (random.bounded(2) == 0) {
            QThread::usleep(random.bounded(120000u));
        } else {
            // This waits until the child prints its first acknowledgement, or for at most 10 s.
            child.waitForReadyRead(10000);
            QThread::usleep(random.bounded(250000u)); // an order, its finish or cancel take ~0.1 s with fsync
        }
        child.kill();
        child.waitForFinished(10000);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        // A child that exits on its own was not interrupted by the kill, so the round cannot test
        // anything.
        if (child.exitStatus() != QProcess::CrashExit) {
            result.Failure = QStringLiteral("child ended by itself (%1): %2").arg(child.exitCode()).arg(err);
            return result;
        }
        const int first = next;
        int last = -1;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            if (line.startsWith("replaced")) {
                result.Failure = QStringLiteral("the database was found damaged and replaced");
                return result;
            }
            last = line.toInt();
            acknowledged.insert(last);
            next = std::max(next, last + 1);
        }
        if (last < 0)
            ++result.RoundsWithoutInsert;
        // Errors from the SQLite wrapper during the checks become a failure of that round rather
        // than escaping.
        try {
            const QString problem = CheckDatabase(path, acknowledged, last, first);
            if (!problem.isEmpty()) {
                result.Failure = QStringLiteral("round %1: %2").arg(round).arg(problem);
                return result;
            }
        } catch (const TSqliteError& error) {
            result.Failure = QStringLiteral("round %1: %2").arg(round).arg(QString::fromUtf8(error.what()));
            return result;
        }
        ++result.Rounds;
    }
    // This counts distinct order numbers acknowledged over all rounds.
    result.Acknowledged = static_cast<int>(acknowledged.size());
    return result;
}

} // namespace tav::testing
