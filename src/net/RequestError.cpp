/*
 * Turns failed transfers into log lines and into text callers read like an answer, and wraps them
 * in TRequestError for callers that want an exception instead. ErrorEnvelope builds the JSON that
 * MapRequestError returns for most failures, and Code picks the number a failure carries.
 */
#include "net/RequestError.h"

#include "core/DiagnosticLog.h"

#include <nlohmann/json.hpp>

namespace tav {

namespace {
constexpr int kLogLevel = 13;
}

QString ErrorEnvelope(const QString& code, const QString& message) {
    nlohmann::ordered_json envelope;
    envelope["rspCode"] = code.toStdString();
    envelope["rspMsg"] = message.toStdString();
    // Indent -1 keeps the envelope on one line, and error_handler_t::replace swaps invalid UTF-8
    // for a replacement character instead of throwing, so building it does not fail on odd message
    // bytes.
    return QString::fromStdString(
        envelope.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void MapRequestError(const TTransferResult& failure, QString& result) {
    switch (failure.Failure) {
    case TTransferFailure::None:
        return;
    case TTransferFailure::HttpStatus: {
        const QString body = QString::fromUtf8(failure.Body);
        PrintLog(kLogLevel, QStringLiteral("http error - (%1)%2").arg(failure.Status).arg(LogQuote(body)));
        // Status 500 passes the server's own body on unchanged; status 404 with body "x" becomes
        // {"rspCode":"404","rspMsg":"x"}.
        result = failure.Status == 500 ? body : ErrorEnvelope(QString::number(failure.Status), body);
        return;
    }
    case TTransferFailure::Socket:
        PrintLog(
            kLogLevel,
            QStringLiteral("%1 - (%2)%3").arg(failure.KindName).arg(failure.SocketCode).arg(failure.Message));
        result = ErrorEnvelope(QString::number(failure.SocketCode), failure.KindName);
        return;
    case TTransferFailure::ClosedGracefully:
        return;
    case TTransferFailure::Client:
        PrintLog(kLogLevel, QStringLiteral("Error: ") + LogQuote(failure.Message));
        result = ErrorEnvelope(QStringLiteral("0"), failure.Message);
        return;
    }
}

TRequestError::TRequestError(TTransferResult failure)
    : std::runtime_error(failure.Message.toStdString()), FFailure(std::move(failure)) {}

int TRequestError::Code() const {
    switch (FFailure.Failure) {
    case TTransferFailure::HttpStatus:
        return static_cast<int>(FFailure.Status);
    case TTransferFailure::Socket:
        return FFailure.SocketCode;
    default:
        return 0;
    }
}

} // namespace tav
