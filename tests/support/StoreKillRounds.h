#pragma once

// Kills a child process that inserts orders at random moments, and checks the database after each kill.

#include <QString>

namespace tav::testing {

inline const QString kKillOwner = QStringLiteral("77001");
inline const QString kKillKeyPrefix = QStringLiteral("kill-test-key#");

struct TKillRoundsResult {
    int Rounds = 0;
    int Acknowledged = 0;        // inserts the children reported as returned
    int RoundsWithoutInsert = 0; // killed while opening (maintenance, VACUUM) before any insert returned
    QString Failure;             // empty when every check held
};

// Runs `rounds` children of `childProgram` on the database in `folder`. After every kill: the
// integrity check says "ok", every acknowledged order is present, the last one deciphers, and every
// order the round wrote is masked exactly when its status has ended.
TKillRoundsResult RunKillRounds(const QString& childProgram, const QString& folder, int rounds, quint32 seed);

} // namespace tav::testing
