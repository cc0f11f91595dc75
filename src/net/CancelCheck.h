#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace tav {

// What the cancellation check does outside the server link: the status popup and the store's move.
class ICancelCheckReporter {
public:
    virtual ~ICancelCheckReporter() = default;
    virtual void ShowStatusPopup(const QString& text, int timeout) = 0;
    // Moves the order to `status` with `record` as its state record.
    virtual bool MoveToOrderStatus(int status, const QString& tranId,
                                   const nlohmann::ordered_json& record) = 0;
};

// The cancel-check address: owner number, order number and domain, each URL-encoded.
QString CancelCheckAddress(const QString& tranId, const QString& domain);

// The check's request: GETs `address` and gives the answer's body, or the error envelope of a
// failure. Blocks until the server answered: run it on a request worker, never on the
// user-interface thread.
QString RequestCancelCheck(const QString& address);
// The decision on an answer already fetched, on the user-interface thread; true means stop.
bool JudgeCancelCheckAnswer(const QString& tranId, const QString& answer, ICancelCheckReporter& reporter);

} // namespace tav
