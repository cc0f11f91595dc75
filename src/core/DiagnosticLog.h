#pragma once

#include <QDate>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

namespace tav {

// Folder of the daily log files: <local app data>/Tavdesk/Log
QString LogFolderPath();
// "YYYYMMDD.log" of a local date.
QString LogFileName(const QDate& day);

// Deletes the files of `folder` matching `patterns` whose day, the "YYYYMMDD" that `dayOfName` takes
// from the file name, lies before the day 90 days ago (a day that is no number counts as 1). Logs and
// damaged database copies are kept this long. Returns how many were deleted.
int PurgeDatedFiles(const QString& folder, const QStringList& patterns,
                    const std::function<QString(const QString& fileName)>& dayOfName);

// The daily diagnostic log: one UTF-8 file per local day, "[yyyy-mm-dd hh:nn:ss] message" lines.
class TDiagnosticLog {
public:
    explicit TDiagnosticLog(QString folder = LogFolderPath(), bool enabled = true);

    // Appends one line and copies it to the debug output. Safe from any thread; never fails loudly.
    void Write(int level, const QString& message);

    // Deletes "*.log" files whose name up to the first dot reads as a date before 90 days ago
    // (a name that is no number counts as 1). Returns how many were deleted.
    int PurgeOld();

    bool enabled() const { return m_enabled; }
    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
    bool m_enabled;
    QMutex m_lock;
};

// A text from outside (a server's answer) as it may be quoted in a log line: at most `maxBytes`
// bytes of its UTF-8 form, cut at a character boundary, then "…(n bytes)" with its whole size, so
// that one huge answer cannot flood the log. Shorter texts come back unchanged.
inline constexpr int kLogQuoteBytes = 2048;
QString LogQuote(const QString& text, int maxBytes = kLogQuoteBytes);

// Writes through the settings object's log when one exists; otherwise the line is dropped,
// since nothing may write a log before the settings object is created.
void PrintLog(int level, const QString& message);

} // namespace tav
