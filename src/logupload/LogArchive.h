#pragma once

#include "logupload/UploadError.h"

#include <QString>
#include <vector>

namespace tav {

// The days n with first <= n <= last for which `folder` holds a file named "<n>.log", in
// increasing order: the same files as trying every number of the range, without walking a range
// of millions of numbers.
std::vector<int> LogDaysInRange(const QString& folder, int first, int last);

// Writes a ZIP archive at `archivePath` (replacing any file there) with one Deflate entry per day,
// named "<day>.log" without folder. No day gives a valid empty archive. The path must be absolute.
TUploadResult WriteLogArchive(const QString& archivePath, const QString& folder,
                              const std::vector<int>& days);

} // namespace tav
