// Helper of the kill test: opens an owner database as a login does and inserts orders until it is
// killed, printing the number of every order whose writes have returned. Every third order is then
// finished, every third cancelled.
#include "OrderDocs.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: store_insert_child FOLDER OWNER KEYPREFIX FIRST\n");
        return 2;
    }
    try {
        tav::TDBHandler::TOptions options;
        options.Folder = args.at(1);
        options.UserNumber = args.at(2);
        options.KeyPrefix = args.at(3);
        tav::TDBHandler db(options);
        if (!db.DamagedFileKept().isEmpty()) {
            std::printf("replaced\n");
            std::fflush(stdout);
        }
        const QDateTime now = QDateTime::currentDateTime();
        for (int n = args.at(4).toInt();; ++n) {
            const QString id = QStringLiteral("K%1").arg(n, 9, 10, QLatin1Char('0'));
            if (db.InsertNewOrder(tav::testing::Text(tav::testing::NewOrderDoc(id, now))) != tav::srNewOrder)
                return 3;
            // Every third order is finished and every third cancelled: status and masking together.
            if (n % 3 == 1 &&
                !db.MoveToOrderStatus(tav::osDone, id, nlohmann::ordered_json{{"ordstatus", "2"}}))
                return 3;
            if (n % 3 == 2 &&
                db.InsertNewOrder(tav::testing::Text(tav::testing::StatusDoc(id, "2"))) != tav::srCanceled)
                return 3;
            std::printf("%d\n", n);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store_insert_child: %s\n", error.what());
        return 4;
    }
}
