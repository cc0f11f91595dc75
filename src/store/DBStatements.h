#pragma once

#include "store/DBHandler.h"

namespace tav {

// "Class Name: <class>, <message>": how the store logs a failure it caught.
inline QString ExceptionLine(const char* className, const std::exception& error) {
    return QStringLiteral("Class Name: ") + QLatin1String(className) + QStringLiteral(", ") +
           QString::fromUtf8(error.what());
}

// GetList's query for `filter`, with the accept-time column where the file has it; throws
// std::invalid_argument on a status that is not known.
std::string ListSql(const TListFilter& filter, bool withAcceptTime = false);

// The handler's statements, prepared once when the database is open.
struct TDBHandler::TStatements {
    std::unique_ptr<TSqliteStatement> OrderList, ProcessingList, DoneList, Item;
    std::unique_ptr<TSqliteStatement> CountNew, CountProcess, CountDone, ToBeDone, Imminent;
    std::unique_ptr<TSqliteStatement> Insert, UpdateState, UpdateRider, MoveStatus, ChangeStatus, AcceptTime;
    std::unique_ptr<TSqliteStatement> HideRead, HideWrite;
};

} // namespace tav
