#pragma once

#include "core/AsyncStep.h"

#include <QDialog>
#include <QPointer>
#include <chrono>

namespace tav::controls {

// A question asked halfway through a flow: the dialog is opened (never exec()) and its end is
// awaited. Its result code, or QDialog::Rejected when it was deleted meanwhile or `limit` passed
// (a dialog still open then is rejected).
inline QCoro::Task<int> AwaitDialog(QDialog* dialog,
                                    std::chrono::milliseconds limit = std::chrono::hours(12)) {
    const QPointer<QDialog> shown(dialog);
    if (!shown)
        co_return QDialog::Rejected;
    shown->open();
    const bool ended = co_await AwaitSignal(shown.data(), &QDialog::finished, limit);
    if (!shown)
        co_return QDialog::Rejected;
    if (!ended) {
        shown->reject();
        co_return QDialog::Rejected;
    }
    co_return shown->result();
}

} // namespace tav::controls
