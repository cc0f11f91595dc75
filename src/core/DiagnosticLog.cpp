/*
 * Writes the daily diagnostic log in the desk data folder, one line per entry, and sends each
 * entry to the debug output as well. Text that LogQuote marks with kLogQuoteOpen and
 * kLogQuoteClose keeps its content in the file without the markers, but is shown as a placeholder
 * in the debug output. PurgeDatedFiles deletes dated files more than 90 days old, and PrintLog
 * passes entries to the global AppInfo while one exists.
 */
#include "core/DiagnosticLog.h"

#include "core/AppInfo.h"
#include "core/LogLine.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tav {

QString LogFolderPath() {
    return platform::DeskDataFolder() + QStringLiteral("/Log");
}

QString LogFileName(const QDate& day) {
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

TDiagnosticLog::TDiagnosticLog(QString folder, bool enabled)
    : m_folder(std::move(folder)), m_enabled(enabled) {}

// The level is ignored. The lock keeps entries from threads from mixing and keeps the exists check
// and the mark at the file's start consistent.
void TDiagnosticLog::Write(int /*level*/, const QString& message) {
    if (!m_enabled)
        return;
    QMutexLocker lock(&m_lock);
    const QDateTime now = platform::Now();
    if (!platform::MakePrivateFolder(m_folder)) {
        platform::WriteDebugOutput(QStringLiteral("Tavdesk: log folder unavailable: ") + m_folder);
    } else {
        QFile file(QDir(m_folder).filePath(LogFileName(now.date())));
        const bool existed = file.exists();
        // The log quotes orders and answers of the server: the owner's alone.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly)) {
            if (existed) // written by an older version with wider rights
                file.setPermissions(ownerOnly);
            QByteArray bytes;
            // The UTF-8 byte order mark goes only at the head of a new or empty file, so a file
            // appended to all day has exactly one.
            if (!existed || file.size() == 0)
                bytes = QByteArrayLiteral("\xEF\xBB\xBF");
            const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            bytes += QStringLiteral("[%1] %2").arg(stamp, LogFileText(message)).toUtf8();
            bytes += "\r\n";
            file.write(bytes);
            file.close();
        }
    }
    // The debug output gets the entry even when the folder or file could not be opened.
    const QString stamp = platform::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    platform::WriteDebugOutput(QStringLiteral("Tavdesk: [%1] %2").arg(stamp, LogDebugText(message)));
}

int PurgeDatedFiles(const QString& folder, const QStringList& patterns,
                    const std::function<QString(const QString& fileName)>& dayOfName) {
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    // As yyyyMMdd numbers, days compare in calendar order, so one integer comparison tells whether
    // a file's day is older than the cutoff.
    const int cutoff = platform::Now().date().addDays(-90).toString(QStringLiteral("yyyyMMdd")).toInt();
    int deleted = 0;
    const QFileInfoList entries =
        dir.entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        // Links are skipped both by the filter and by this check, so only plain files in the
        // folder are removed.
        if (!entry.isFile() || entry.isSymLink())
            continue;
        bool ok = false;
        int day = dayOfName(entry.fileName()).toInt(&ok);
        // A name whose day part is not a number counts as day 1, which is below any cutoff, so
        // such a file is deleted too.
        if (!ok)
            day = 1;
        if (day < cutoff && QFile::remove(entry.absoluteFilePath()))
            ++deleted;
    }
    return deleted;
}

namespace {

// CR and LF as escapes (every line of the file is one entry), and the quote marks of a quoted text
// likewise, so that no text can end its quote early.
QString EscapeLineBreaks(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(kLogQuoteOpen, QLatin1String("\\uE000"));
    text.replace(kLogQuoteClose, QLatin1String("\\uE001"));
    return text;
}

} // namespace

QString LogQuote(const QString& text, int maxBytes) {
    const QByteArray utf8 = text.toUtf8();
    QString quoted = text;
    // For maxBytes 4 and "aé€" (6 bytes), the byte at cut 4 is inside the euro sign, so cut backs
    // up to 3, giving "aé…(6 bytes)".
    if (utf8.size() > maxBytes) {
        qsizetype cut = std::max(0, maxBytes);
        // Back up over continuation bytes so that no character is split.
        while (cut > 0 && (static_cast<unsigned char>(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        quoted = QString::fromUtf8(utf8.left(cut)) + QStringLiteral("…(%1 bytes)").arg(utf8.size());
    }
    // Escaping comes after truncation, so the size note gives the length of the original text.
    return kLogQuoteOpen + EscapeLineBreaks(quoted) + kLogQuoteClose;
}

QString LogFileText(const QString& message) {
    QString text = message;
    text.remove(kLogQuoteOpen);
    text.remove(kLogQuoteClose);
    return text;
}

QString LogDebugText(const QString& message) {
    QString text;
    qsizetype from = 0;
    for (qsizetype open = message.indexOf(kLogQuoteOpen); open >= 0;
         open = message.indexOf(kLogQuoteOpen, from)) {
        // Each quoted section becomes a placeholder. A quote left unclosed hides everything after
        // it.
        text += message.mid(from, open - from) + QStringLiteral("[…]");
        const qsizetype close = message.indexOf(kLogQuoteClose, open);
        from = close < 0 ? message.size() : close + 1;
    }
    // Close markers outside any quote are removed here as well.
    return LogFileText(text + message.mid(from));
}

int TDiagnosticLog::PurgeOld() {
    // The day of a name is the part before its first dot, as LogFileName writes it.
    return PurgeDatedFiles(m_folder, {QStringLiteral("*.log")},
                           [](const QString& name) { return name.section(QLatin1Char('.'), 0, 0); });
}

void PrintLog(int level, const QString& message) {
    // Reading the global once means the check and the call use the same pointer.
    if (TAppInfo* info = AppInfo)
        info->PrintLog(level, message);
}

} // namespace tav
