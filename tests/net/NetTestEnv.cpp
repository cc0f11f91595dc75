/*
 * Helpers for the net tests: a free loopback address with no listener, incremental reads of the
 * simulator's request log, and TNetTestEnv. TNetTestEnv writes a "Pref.ini" into its temporary
 * folder and builds TAppInfo from it. It then splits today's diagnostic log into entries, and
 * MarkLog and NewLogEntries use a stored entry count to isolate the entries each test step adds.
 */
#include "NetTestEnv.h"

#include "SimulatorFixture.h"
#include "core/DiagnosticLog.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>

namespace tav::test {

QString ClosedPortUrl() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port, which is released again before the address is
    // returned.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there any more
    return QStringLiteral("https://127.0.0.1:%1").arg(port);
}

nlohmann::ordered_json TakeRequests(const SimulatorFixture& sim, long long& seen) {
    const nlohmann::ordered_json requests = sim.Requests(seen);
    for (const auto& request : requests)
        seen = std::max(seen, request.value("seq", seen));
    return requests;
}

TNetTestEnv::TNetTestEnv(const QMap<QString, QString>& values) {
    // Standard paths then resolve to test locations instead of the user's folders.
    QStandardPaths::setTestModeEnabled(true);
    const QString ini = FDir.filePath(QStringLiteral("Pref.ini"));
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("System Setting/IsDebug"), 1);
        // Written after IsDebug, so a caller's value for that key replaces the default.
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    FInfo = std::make_unique<TAppInfo>(ini);
    // Earlier entries, including any from this construction, are excluded from NewLogEntries.
    MarkLog();
}

TNetTestEnv::~TNetTestEnv() = default;

QStringList TNetTestEnv::LogEntries() const {
    QFile file(QDir(LogFolderPath()).filePath(LogFileName(platform::Now().date())));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // An entry starts with its time stamp at a line start; messages may hold line breaks.
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] "),
                                          QRegularExpression::MultilineOption);
    QStringList entries;
    qsizetype from = -1;
    auto it = stamp.globalMatch(text);
    qsizetype messageStart = 0;
    while (it.hasNext()) {
        const auto match = it.next();
        if (from >= 0)
            entries << text.mid(messageStart, match.capturedStart() - messageStart).chopped(2);
        from = match.capturedStart();
        messageStart = match.capturedEnd();
    }
    if (from >= 0) {
        QString last = text.mid(messageStart);
        if (last.endsWith(QLatin1String("\r\n")))
            last.chop(2);
        entries << last;
    }
    return entries;
}

QStringList TNetTestEnv::NewLogEntries() const {
    // If the log has fewer entries than the mark, mid returns an empty list.
    return LogEntries().mid(FMark);
}

void TNetTestEnv::MarkLog() {
    FMark = LogEntries().size();
}

} // namespace tav::test
