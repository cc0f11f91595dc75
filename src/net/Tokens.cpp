/*
 * Keeps the delivery-agency token and the owner-login token in one process-wide store behind a
 * mutex, and builds from them the header list that new request objects copy. Each getter and
 * setter holds the lock only for its own read or write. TokenHeaders reads the two tokens through
 * those getters and passes each value through AddHeader. A value holding a carriage return, a line
 * feed or a NUL character therefore never becomes a header; it is logged and left out.
 */
#include "net/Tokens.h"

#include "core/AppInfo.h"

#include <QMutex>

namespace tav {

namespace {

struct TTokenStore {
    QMutex lock;
    QString xAuth;
    QString app;
};

// A function-local static is built on the first call from whichever thread makes it, so the mutex
// exists before anyone locks it.
TTokenStore& Store() {
    static TTokenStore store;
    return store;
}

// A value with a line break would let a server-given token add headers of its own.
bool IsSafeHeaderValue(const QString& value) {
    return !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) &&
           !value.contains(QChar(0));
}

void AddHeader(THeaderList& headers, const char* name, const QString& value) {
    if (IsSafeHeaderValue(value)) {
        headers.emplace_back(QByteArray(name), value.toUtf8());
        return;
    }
    PrintLog(13, QStringLiteral("AddRequestHeaders: header %1 dropped, its value holds a line break")
                     .arg(QLatin1String(name)));
}

} // namespace

QString XAuthToken() {
    QMutexLocker guard(&Store().lock);
    return Store().xAuth;
}

void SetXAuthToken(const QString& token) {
    QMutexLocker guard(&Store().lock);
    Store().xAuth = token;
}

QString AppToken() {
    QMutexLocker guard(&Store().lock);
    return Store().app;
}

void SetAppToken(const QString& token) {
    QMutexLocker guard(&Store().lock);
    Store().app = token;
}

void ClearTokens() {
    QMutexLocker guard(&Store().lock);
    Store().xAuth.clear();
    Store().app.clear();
}

THeaderList TokenHeaders() {
    const QString app = AppToken();
    const QString xAuth = XAuthToken();
    THeaderList headers;
    if (!app.isEmpty())
        AddHeader(headers, "X-APP-TOKEN", app);
    if (!xAuth.isEmpty()) {
        // Without AppInfo the owner number is empty, and an empty value passes the check, so
        // "X-MchN" is then sent with an empty value.
        const QString owner = AppInfo ? AppInfo->UserInfo().UserNumber() : QString();
        AddHeader(headers, "X-MchN", owner);
        AddHeader(headers, "X-Auth", xAuth);
    }
    return headers;
}

} // namespace tav
