#pragma once

#include <QString>
#include <memory>

namespace tav {

// One login of the desk: it ends at logout, at the next login and when its keeper goes away.
class TSessionMark {
public:
    void End() { FEnded = true; }
    bool Ended() const { return FEnded; }

private:
    bool FEnded = false;
};

// What a waiting step holds of the login it started in. After each wait the step asks `Current()`
// and goes on only while it answers true; the first false writes one log line naming the step.
class TSessionGuard {
public:
    TSessionGuard() = default;
    TSessionGuard(std::weak_ptr<TSessionMark> mark, QString step);

    // The login is still the current one and the desk is not ending.
    bool Current() const;
    // The login is still the current one, even while the desk ends: for keeping an answer the
    // server already gave (an accept it took, documents it handed out).
    bool SessionAlive() const;
    const QString& Step() const { return FStep; }

private:
    std::weak_ptr<TSessionMark> FMark;
    QString FStep;
    mutable bool FEndLogged = false;
};

// Owns the current login's mark; the window that runs logins keeps one.
class TSessionKeeper {
public:
    TSessionKeeper();
    ~TSessionKeeper();
    TSessionKeeper(const TSessionKeeper&) = delete;
    TSessionKeeper& operator=(const TSessionKeeper&) = delete;

    // Ends the current login's steps and starts the next login.
    void Renew();
    TSessionGuard Guard(const QString& step) const { return TSessionGuard(FMark, step); }
    // Counts the renewals: tests and logs tell logins apart by it.
    int Number() const { return FNumber; }

private:
    std::shared_ptr<TSessionMark> FMark;
    int FNumber = 0;
};

} // namespace tav
