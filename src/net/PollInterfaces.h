#pragma once

#include <QString>

namespace tav {

// Takes one document fetched by polling, on the user-interface thread, and returns the change bits
// of storing it (0: nothing changed, the id's polling stops for this poll).
class IOrderDocumentSink {
public:
    virtual ~IOrderDocumentSink() = default;
    virtual int InsertNewOrder(const QString& json) = 0;
    // The poll whose documents came here has ended: no more come from it. On the user-interface
    // thread, before the poll's future ends.
    virtual void PollEnded() {}
};

// Grave polling errors that the main window answers with its restart notice.
enum TGraveNetworkError : int {
    GraveAccessViolation = 1,
    GraveTlsFailure = 2,
};

class IPollEvents {
public:
    virtual ~IPollEvents() = default;
    // Runs on the user-interface thread; the reporting thread waits until it returns.
    virtual void OnGraveNetworkError(int kind) = 0;
};

// 0 for an ordinary error message; otherwise the TGraveNetworkError it stands for.
int GraveNetworkErrorKind(const QString& message);

} // namespace tav
