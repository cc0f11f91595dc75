// InsertNewOrder of realistic documents against the floor: the same SQLite inserts with the same
// cipher work done outside the handler. Usage: bench_store_insert [orders] [folder...]
#include "BenchStore.h"
#include "core/AppInfo.h"
#include "platform/Paths.h"
#include "store/DBHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace tav;
using namespace tav::bench;

namespace {

std::vector<QString> Documents(int count, const QString& tag) {
    std::vector<QString> texts;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i)
        texts.push_back(
            testing::Text(BigOrder(QStringLiteral("%1%2").arg(tag).arg(i, 9, 10, QLatin1Char('0')), now)));
    return texts;
}

// Inserts every text through the handler's own InsertNewOrder. The timer starts only after the
// handler is built, so opening and setting up the file are not counted. Any result other than
// srNewOrder is reported on stderr, and the run goes on.
double HandlerSeconds(const QString& folder, const std::vector<QString>& texts) {
    TDBHandler::TOptions options;
    options.UserNumber = kOwner;
    options.KeyPrefix = kKeyPrefix;
    options.Folder = folder;
    TDBHandler db(options);
    QElapsedTimer timer;
    timer.start();
    for (const QString& text : texts)
        if (db.InsertNewOrder(text) != srNewOrder)
            std::fprintf(stderr, "insert failed\n");
    return timer.nsecsElapsed() / 1e9;
}

// The floor: what any store of these orders must do — encipher the document and insert the row.
double FloorSeconds(const QString& folder, const std::vector<QString>& texts) {
    {
        // Building and at once destroying a handler here gives the floor the same fresh file and
        // table the handler would use. The braces close it before the raw connection below opens
        // the file.
        TDBHandler::TOptions options; // the same fresh file with the same table
        options.UserNumber = kOwner;
        options.KeyPrefix = kKeyPrefix;
        options.Folder = folder;
        TDBHandler create(options);
    }
    TSqliteDb db(QDir(folder).filePath(QStringLiteral("OrderList.db")), TSqliteDb::TMode::ReadWriteCreate);
    auto insert =
        db.Prepare("INSERT INTO OrderList  (TranId, MediaId, OrderDateTime, OrderStatus, OrderDetail, JSON, "
                   "RiderJSON)  VALUES  (:TranId, :MediaId, :OrderDateTime, :OrderStatus, :OrderDetail, "
                   ":JSON, :RiderJSON)");
    // One timestamp serves every row and is made before the timer starts, so the floor times only
    // the cipher work and the insert.
    const QString at = OrderTimeText(QDateTime::currentDateTime());
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    for (const QString& text : texts) {
        // Ids run F000000000, F000000001, … so each row gets its own TranId, and each its own key
        // below.
        const QString id = QStringLiteral("F%1").arg(n++, 9, 10, QLatin1Char('0'));
        auto use = insert->Use();
        insert->Bind(":TranId", id);
        insert->Bind(":MediaId", QStringLiteral("M0001"));
        insert->Bind(":OrderDateTime", at);
        insert->Bind(":OrderStatus", 0);
        insert->Bind(":OrderDetail", QString());
        // The key is prefix, owner and id joined, as the handler keys a row. The encryption
        // happens inside the timed loop because it belongs to the floor's cost.
        insert->Bind(":JSON", EncryptString(text, kKeyPrefix + kOwner + id));
        insert->Bind(":RiderJSON", QString());
        insert->Execute();
    }
    return timer.nsecsElapsed() / 1e9;
}

// Each of the three rounds writes to fresh subfolders of one temporary folder, such as "0h" and
// "0f". The figures are the medians of the rounds. As an example, 1000 orders in 0.5 s print 2000
// orders/s, and a ratio of 1.1 means the handler took 10% longer than the floor.
void Measure(const QString& where, const QString& label, int count) {
    QTemporaryDir dir(QDir(where).filePath(QStringLiteral("bench-store-XXXXXX")));
    if (!dir.isValid()) {
        std::printf("%s: no temporary folder\n", qPrintable(where));
        return;
    }
    // The documents are built once and outside every timer, so both paths insert the same texts.
    const auto texts = Documents(count, QStringLiteral("H"));
    std::vector<double> handler, floor;
    for (int round = 0; round < 3; ++round) {
        const QString sub = dir.filePath(QString::number(round));
        handler.push_back(HandlerSeconds(sub + QStringLiteral("h"), texts));
        floor.push_back(FloorSeconds(sub + QStringLiteral("f"), texts));
    }
    const double h = Median(handler), f = Median(floor);
    std::printf(
        "%-28s %-9s InsertNewOrder %8.0f orders/s   floor %8.0f orders/s   ratio %.3f (target <= 1.2)\n",
        qPrintable(where), qPrintable(label), count / h, count / f, h / f);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The count is at least 10 and 1000 when no count is given. A non-numeric argument reads as 0
    // and so becomes 10.
    const int count = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    QStringList folders;
    for (int i = 2; i < argc; ++i)
        folders << QString::fromLocal8Bit(argv[i]);
    if (folders.isEmpty()) {
        folders << QDir::tempPath();
        if (QDir(QStringLiteral("/dev/shm")).exists())
            folders << QStringLiteral("/dev/shm"); // no disk sync: shows the handler's own cost
    }
    // The size printed is that of one sample document in UTF-8.
    std::printf("%d orders of %lld bytes each, median of 3 runs\n", count,
                static_cast<long long>(
                    testing::Text(BigOrder(QStringLiteral("X000000001"), QDateTime::currentDateTime()))
                        .toUtf8()
                        .size()));
    for (const QString& folder : folders)
        Measure(folder, QStringLiteral("no log"), count);
    // The desk logs one line per insert; measure with the daily log on too.
    QTemporaryDir home;
    // The data home points into a fresh temporary folder for this second pass, and the settings
    // file is created there too.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    TAppInfo settings(QDir(home.path()).filePath(QStringLiteral("Pref.ini")));
    for (const QString& folder : folders)
        Measure(folder, QStringLiteral("with log"), count);
    return 0;
}
