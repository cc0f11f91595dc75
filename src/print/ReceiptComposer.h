#pragma once

#include "print/PrinterHandler.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

namespace tav {

// What a receipt needs besides the order document.
struct TReceiptContext {
    QString TranId;
    QString ShopName;
    QDateTime OrderDate; // local time
    QString ActiveDomain;
    // A copy printed again is marked "[재출력]" under its title; its first print is not.
    bool ReprintCustomer = false;
    bool ReprintStore = false;
};

inline const QString kReprintMark = QStringLiteral("[재출력]");

// Sub-menus nested deeper than this are left out (a document cannot make the printer recurse
// without end).
inline constexpr int kMaxMenuDepth = 32;

// "YYYY/MM/DD(ddd) HH:NN" with the system's short weekday name.
QString FormatOrderDate(const QDateTime& local);
// Prints an item array and, below each item, its sub-menus one level deeper.
void PrintMenuItems(TPrinterHandler& printer, int level, const nlohmann::ordered_json& items);
// The customer copy and then the store copy, on an open printer; the caller closes it.
void PrintReceiptCopies(TPrinterHandler& printer, const nlohmann::ordered_json& order,
                        const TReceiptContext& ctx);

} // namespace tav
