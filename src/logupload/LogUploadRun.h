#pragma once

#include <QString>
#include <QStringList>

namespace tav {

// One run of the log uploader with its arguments (program name excluded): packs the logs of the
// day range into "<first>-<last>.zip" in the temporary folder and posts it to the address.
// Returns the error line to print, or an empty text when the run ended without error (including
// the silent ends for unusable arguments).
QString RunLogUpload(const QStringList& arguments);

} // namespace tav
