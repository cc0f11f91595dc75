#pragma once

#include "print/PrintQueue.h"
#include "print/PrinterHandler.h"
#include "print/ReceiptComposer.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace tav {

// The bytes a port printer gets for what `compose` prints on it (opened, closed around it).
QByteArray PortPrinterBytes(quint8 lineFeed, const std::function<void(TPrinterHandler&)>& compose);
// Port printer bytes split after their first cut: the customer copy and the store copy (one
// whole copy when there is no cut).
std::vector<TPrintCopy> SplitAtFirstCut(const QByteArray& bytes);
// The order's two copies as port printer bytes, each ending with its cut.
std::vector<TPrintCopy> OrderCopyBytes(const nlohmann::ordered_json& order, const TReceiptContext& ctx,
                                       quint8 lineFeed);

} // namespace tav
