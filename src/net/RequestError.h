#pragma once

#include "net/HttpClient.h"

#include <QString>
#include <stdexcept>

namespace tav {

// The error envelope {"rspCode": code, "rspMsg": message}: always valid JSON, both values strings.
QString ErrorEnvelope(const QString& code, const QString& message);

// Turns a failed transfer into the text the caller reads like an answer, and writes its log line:
// HTTP 500 gives the body as it came; another HTTP status the envelope of the status and the body;
// a socket error the envelope of its number and kind; a connection the server closed without an
// answer leaves `result` as it was; anything else the envelope of 0 and the message.
void MapRequestError(const TTransferResult& failure, QString& result);

// Raised by the request methods that leave error handling to their callers.
class TRequestError : public std::runtime_error {
public:
    explicit TRequestError(TTransferResult failure);
    const TTransferResult& Failure() const { return FFailure; }
    // The number the failure carries: the HTTP status, the socket error number, or 0.
    int Code() const;
    QString Message() const { return FFailure.Message; }

private:
    TTransferResult FFailure;
};

} // namespace tav
