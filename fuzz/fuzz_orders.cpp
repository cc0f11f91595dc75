// Documents the poll hands over (orders, status changes, riders, cancellations), stored as the desk
// stores them and shown as it shows them: the order document readers, InsertNewOrder on a store
// of its own, the three lists with their cards and counters, and the order window filled with
// every order that made it into a list.
//
// Input: up to eight documents separated by the record separator 0x1E, handed over in turn.

#include "FuzzEnvironment.h"
#include "QuietOrderDeskHost.h"
#include "core/AppInfo.h"
#include "core/JsonText.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrderText.h"
#include "desk/orders/OrdersTab.h"
#include "net/OrderDocument.h"
#include "store/DBHandler.h"

#include <QWidget>
#include <memory>

using namespace tav;
using namespace tav::orders;

namespace {

struct TDesk {
    std::unique_ptr<TDBHandler> Store;
    testing::TQuietOrderDeskHost Host;
    QWidget Main;
    TFrOrdersTab* Tab = nullptr;
    TFrmOrderDetail* Window = nullptr;

    TDesk() {
        TDBHandler::TOptions options;
        options.UserNumber = AppInfo->UserInfo().UserNumber();
        options.KeyPrefix = AppInfo->AuthKeyPrefix();
        options.Folder = fuzz::WorkFolder() + QStringLiteral("/db");
        Store = std::make_unique<TDBHandler>(options);
        Tab = new TFrOrdersTab(Host, &Main);
        Window = new TFrmOrderDetail(Host, &Main);
        Main.resize(1000, 700);
        Tab->resize(1000, 700);
        Tab->SetOrderWindow(Window);
        QObject::connect(Window, &TFrmOrderDetail::OrderListChanged, Tab, &TFrOrdersTab::OrderWindowClosed);
    }
};

TDesk* Desk = nullptr;

void ReadEveryWay(const QString& text) {
    const nlohmann::ordered_json document = ParseJson(text);
    if (!document.is_object())
        return;
    ReadOrderDocument(document);
    ReadStatusDocument(document);
    ReadRiderDocument(document);
    ReadCancelRecord(document);
    CardSummary(document);
}

QStringList ShownOrders() {
    QStringList ids;
    for (TFrOrderItem* card : Desk->Tab->Cards())
        ids << card->TranId();
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Widgets);
    Desk = &fuzz::KeepForProcess<TDesk>();
    fuzz::RunSeedOnce(QStringLiteral("orders/sim-order-1"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const QByteArray& record : fuzz::SplitRecords(fuzz::InputBytes(data, size), 8)) {
        if (!fuzz::PassesRequestLayer(record))
            continue;
        const QString text = QString::fromUtf8(record);
        ReadEveryWay(text);
        Desk->Store->InsertNewOrder(text);
    }

    QStringList shown;
    Desk->Tab->GetOrderList();
    shown << ShownOrders();
    Desk->Tab->GetProcessingList();
    shown << ShownOrders();
    Desk->Tab->GetDoneList();
    shown << ShownOrders();
    Desk->Tab->UpdateCounters();
    // The window is filled and laid out for each order and closed before it is painted.
    for (const QString& tranId : shown) {
        Desk->Tab->ShowOrderDetail(tranId);
        Desk->Window->CloseDetail();
    }
    fuzz::DrainEvents();

    // Every input starts from an empty store.
    Desk->Store->Database().Exec("DELETE FROM OrderList");
    return 0;
}
