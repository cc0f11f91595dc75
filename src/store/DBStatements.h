#pragma once

#include "store/DBHandler.h"

namespace tav {

// The handler's statements, prepared once when the database is open.
struct TDBHandler::TStatements {
    std::unique_ptr<TSqliteStatement> OrderList, ProcessingList, DoneList, Item;
    std::unique_ptr<TSqliteStatement> CountNew, CountProcess, CountDone, ToBeDone, Imminent;
    std::unique_ptr<TSqliteStatement> Insert, UpdateState, UpdateRider, MoveStatus, ChangeStatus;
    std::unique_ptr<TSqliteStatement> HideRead, HideWrite;
};

} // namespace tav
