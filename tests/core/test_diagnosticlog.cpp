/*
 * Drives TDiagnosticLog against temporary folders. It writes one file per day, named by date,
 * starting with a UTF-8 byte order mark and holding CR LF lines stamped with the time. Where exact
 * stamps matter, a FixedClock held by a ScopedClock sets the time, and the expected stamps show
 * the log follows it. The slots check the on/off switch, quiet loss on an unwritable path, whole
 * lines under concurrent writes and the 90-day purge. They also check LogQuote, whose capped and
 * escaped text reaches the file while standard error gets the line with the quoted part hidden.
 */
#include "core/DiagnosticLog.h"
#include "core/LogLine.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace tav;
using namespace Qt::StringLiterals;

class TestDiagnosticLog : public QObject {
    Q_OBJECT

    static QByteArray Read(const QString& path) {
        // Returns an empty array for a missing file, so an absent file and an empty one compare
        // alike.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Touch(const QDir& dir, const QString& name) {
        QFile file(dir.filePath(name));
        // A failing QVERIFY returns from this helper only; the failure is still recorded, but the
        // calling slot goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void oneFilePerDayWithMarkAtStart() {
        QTemporaryDir root;
        const QString folder = root.filePath(u"Tavdesk/Log"_s);
        platform::FixedClock clock(QDateTime(QDate(2024, 3, 9), QTime(23, 59, 58)));
        const platform::ScopedClock scope(clock);
        // The second argument switches writing on; the folder two levels down does not exist yet,
        // and the expectations show Write creates it.
        TDiagnosticLog log(folder, true);
        log.Write(1, u"첫 줄"_s);
        // Now 23:59:59, still the first day, so the line joins the first file.
        clock.advanceSeconds(1);
        log.Write(1, u"second"_s);
        clock.advanceSeconds(2); // 2024-03-10 00:00:01
        log.Write(1, u"new day"_s);

        const QByteArray first = Read(QDir(folder).filePath(u"20240309.log"_s));
        // The byte order mark appears once at the start of each file, not before later lines.
        QCOMPARE(first, QByteArray("\xEF\xBB\xBF[2024-03-09 23:59:58] ") + u"첫 줄"_s.toUtf8() +
                            "\r\n[2024-03-09 23:59:59] second\r\n");
        QCOMPARE(Read(QDir(folder).filePath(u"20240310.log"_s)),
                 QByteArray("\xEF\xBB\xBF[2024-03-10 00:00:01] new day\r\n"));
    }

    void switchedOffWritesNothing() {
        QTemporaryDir root;
        const QString folder = root.filePath(u"Tavdesk/Log"_s);
        // Switched off, Write does not even create the folder.
        TDiagnosticLog log(folder, false);
        log.Write(1, u"x"_s);
        QVERIFY(!QDir(folder).exists());
    }

    void unwritableFolderLosesLineQuietly() {
        QTemporaryDir root;
        const QString blocker = root.filePath(u"file-not-folder"_s);
        // A plain file sits where the folder should be, so creating the log folder below it fails.
        Touch(QDir(root.path()), u"file-not-folder"_s);
        TDiagnosticLog log(blocker + u"/Log"_s, true);
        log.Write(1, u"lost"_s); // must neither throw nor crash
        QVERIFY(!QFile::exists(blocker + u"/Log"_s));
    }

    void linesFromThreadsStayWhole() {
        QTemporaryDir root;
        TDiagnosticLog log(root.path(), true);
        // 200 characters per line, long enough that interleaved writes would show as broken lines.
        const QString line = QString(200, QLatin1Char('x'));
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(QThread::create([&] {
                for (int i = 0; i < 50; ++i)
                    log.Write(1, line);
            }));
        for (auto& thread : threads)
            thread->start();
        for (auto& thread : threads)
            thread->wait();
        const QList<QByteArray> lines =
            Read(QDir(root.path()).filePath(LogFileName(platform::Now().date()))).mid(3).split('\n');
        QCOMPARE(lines.size(), 201); // 200 lines and the empty rest after the last CR LF
        for (qsizetype i = 0; i < 200; ++i)
            QVERIFY(lines.at(i).endsWith(line.toLatin1() + '\r'));
    }

    // With today at 2024-04-01, 20240102 (exactly 90 days back) stays and 20240101 goes. notes.log
    // and 20231231.backup.log also go, which makes the count of 3. The .txt file, the folder named
    // like a log and today's file stay.
    void purgeKeepsNinetyDays() {
        QTemporaryDir root;
        const QDir dir(root.path());
        for (const QString& name : {u"20240101.log"_s, u"20240102.log"_s, u"notes.log"_s, u"20231231.txt"_s,
                                    u"20231231.backup.log"_s, u"20240401.log"_s})
            Touch(dir, name);
        QVERIFY(dir.mkdir(u"20230101.log"_s)); // a folder is no log file
        const platform::FixedClock clock(QDateTime(QDate(2024, 4, 1), QTime(9, 0, 0)));
        const platform::ScopedClock scope(clock);
        TDiagnosticLog log(root.path(), true);
        QCOMPARE(log.PurgeOld(), 3);
        // Folders are listed too, so the check proves the folder named like a log was not removed.
        QStringList left = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        left.sort();
        QCOMPARE(left,
                 (QStringList{u"20230101.log"_s, u"20231231.txt"_s, u"20240102.log"_s, u"20240401.log"_s}));
    }

    // The cap is 2048 UTF-8 bytes; over it, the kept part is followed by the full byte size. 700
    // copies of U+AC00 at 3 bytes each make 2100 bytes, and 682 characters fill 2046 bytes.
    void logQuoteCapsLongTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << QStringLiteral("{\"rspCode\":\"200\"}")
                               << QStringLiteral("{\"rspCode\":\"200\"}");
        QTest::newRow("exactly the cap")
            << QString(2048, QLatin1Char('a')) << QString(2048, QLatin1Char('a'));
        QTest::newRow("one byte over") << QString(2049, QLatin1Char('a'))
                                       << QString(2048, QLatin1Char('a')) + QStringLiteral("…(2049 bytes)");
        // 700 three-byte characters: the cut falls inside the 683rd, which is left out whole.
        QTest::newRow("Korean, cut at a character")
            << QString(700, QChar(0xAC00)) << QString(682, QChar(0xAC00)) + QStringLiteral("…(2100 bytes)");
    }
    void logQuoteCapsLongTexts() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // LogQuote wraps the result in the open and close marks; the next test shows they do not
        // reach the file.
        QCOMPARE(LogQuote(text), kLogQuoteOpen + expected + kLogQuoteClose);
    }

    // A quoted text forges no line of the file, and standard error (outside the owner's log file)
    // gets the line without it.
    void quotedTextsStayInTheFile_data() {
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("fileLine");
        QTest::addColumn<QString>("debugLine");
        // CR LF inside a quote is written as the literal text \r\n, so the fake stamped line stays
        // inside the real one.
        QTest::newRow("forged line")
            << u"A1\r\n[2024-03-09 12:00:00] InsertNewOrder: FAKE"_s
            << u"InsertNewOrder: A1\\r\\n[2024-03-09 12:00:00] InsertNewOrder: FAKE."_s
            << u"InsertNewOrder: […]."_s;
        QTest::newRow("lone line feed")
            << u"a\nb"_s << u"InsertNewOrder: a\\nb."_s << u"InsertNewOrder: […]."_s;
        QTest::newRow("quote marks inside the text")
            << QString(u"x"_s + kLogQuoteClose + u" phone 010-1234-5678"_s)
            << u"InsertNewOrder: x\\uE001 phone 010-1234-5678."_s << u"InsertNewOrder: […]."_s;
        // Standard error gets only […] for the quoted part, whatever its length.
        QTest::newRow("capped") << QString(3000, QLatin1Char('d'))
                                << u"InsertNewOrder: "_s + QString(2048, QLatin1Char('d')) +
                                       u"…(3000 bytes)."_s
                                << u"InsertNewOrder: […]."_s;
    }
    void quotedTextsStayInTheFile() {
        QFETCH(QString, quoted);
        QFETCH(QString, fileLine);
        QFETCH(QString, debugLine);
        QTemporaryDir root;
        const platform::FixedClock clock(QDateTime(QDate(2024, 3, 9), QTime(12, 0, 0)));
        const platform::ScopedClock scope(clock);
        TDiagnosticLog log(root.path(), true);
        // Standard error into a file for the one write.
        const QString errPath = root.filePath(u"stderr"_s);
        // Flushes first so that earlier buffered output goes to the real standard error, not the
        // file.
        std::fflush(stderr);
        // Saves descriptor 2 so it can be restored afterwards; without the restore, later test
        // output would land in the temporary file.
        const int saved = ::dup(2);
        const int err = ::open(QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(saved >= 0 && err >= 0);
        ::dup2(err, 2);
        // The only write made while standard error points at the file.
        log.Write(1, u"InsertNewOrder: "_s + LogQuote(quoted) + u"."_s);
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(err);
        // The file keeps the escaped text and CR LF. Standard error gets a prefixed line ending in
        // a bare LF, without the byte order mark.
        QCOMPARE(Read(QDir(root.path()).filePath(u"20240309.log"_s)),
                 QByteArray("\xEF\xBB\xBF[2024-03-09 12:00:00] ") + fileLine.toUtf8() + "\r\n");
        QCOMPARE(QString::fromUtf8(Read(errPath)),
                 u"Tavdesk: [2024-03-09 12:00:00] "_s + debugLine + u"\n"_s);
    }

    void purgeWithoutFolderDoesNothing() {
        QTemporaryDir root;
        // A missing folder is not created just to purge it.
        TDiagnosticLog log(root.filePath(u"absent"_s), true);
        QCOMPARE(log.PurgeOld(), 0);
        QVERIFY(!QDir(root.filePath(u"absent"_s)).exists());
    }
};

QTEST_GUILESS_MAIN(TestDiagnosticLog)
#include "test_diagnosticlog.moc"
