/*
 * Runs the built Tavctl as a separate process and checks its stdout, stderr and exit code. It
 * covers the version, address masking, phone formatting, per-command and overall help, and the
 * encrypt and decrypt commands, which are checked against the library's own EncryptString and
 * DecryptString. Every error case must exit nonzero, write to stderr, and leave stdout empty.
 */
#include "TavVersion.h"
#include "core/Cipher.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

// Runs the real Tavctl program.
class TestTavctl : public QObject {
    Q_OBJECT

    struct Run {
        int code;
        QString out;
        QString err;
    };
    // Waits up to 20 seconds and then reads the exit code and both streams, whatever the wait
    // returned.
    static Run Tavctl(const QStringList& args) {
        QProcess process;
        process.start(QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(u"Tavctl"_s), args);
        process.waitForFinished(20000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private Q_SLOTS:
    void answers_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        // The version printed is the build's TAV_VERSION_TEXT followed by a newline.
        QTest::newRow("version") << QStringList{u"version"_s} << QStringLiteral(TAV_VERSION_TEXT "\n");
        // Only the last part of the address, the unit, is replaced by "****".
        QTest::newRow("mask-address")
            << QStringList{u"mask-address"_s, u"서울특별시 강남구 역삼동 123-4 101호"_s}
            << u"서울특별시 강남구 역삼동 123-4 ****\n"_s;
        // The area code 02 has two digits, so 0212345678 becomes (02)1234-5678.
        QTest::newRow("format-phone")
            << QStringList{u"format-phone"_s, u"0212345678"_s} << u"(02)1234-5678\n"_s;
        // A command's own help is its usage line, whatever else is on the line.
        QTest::newRow("format-phone --help")
            << QStringList{u"format-phone"_s, u"--help"_s} << u"usage: Tavctl format-phone TEXT\n"_s;
        // --help still wins after a stray word, which on its own would count as too many words.
        QTest::newRow("version --help after a stray word")
            << QStringList{u"version"_s, u"x"_s, u"--help"_s} << u"usage: Tavctl version\n"_s;
    }
    void answers() {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const Run run = Tavctl(args);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, QString());
    }

    // The help says which commands print customers' personal data.
    void helpNamesPersonalDataCommands() {
        const Run run = Tavctl({u"--help"_s});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(u"These commands print personal data of customers (orders, phone numbers, "
                                  u"addresses, deciphered texts): decrypt, orders, receipt.\n"_s),
                 qPrintable(run.out));
        QVERIFY(run.out.contains(
            u"orders --owner N [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--csv] [--key-prefix P]"_s));
    }

    void cipherRoundTripWithTheLibrary() {
        // The text includes an emoji, a character outside the basic plane, to test that such
        // characters survive the cipher.
        const Run encrypted = Tavctl({u"encrypt"_s, u"--key"_s, u"k1"_s, u"주문 메모 😀"_s});
        QCOMPARE(encrypted.code, 0);
        // trimmed() drops the newline Tavctl adds before the library deciphers the output with the
        // same key.
        QCOMPARE(DecryptString(encrypted.out.trimmed(), u"k1"_s), u"주문 메모 😀"_s);
        const Run decrypted = Tavctl({u"decrypt"_s, u"--key"_s, u"k1"_s, EncryptString(u"abc"_s, u"k1"_s)});
        QCOMPARE(decrypted.out, u"abc\n"_s);
    }

    void errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{u"frobnicate"_s};
        QTest::newRow("missing key") << QStringList{u"encrypt"_s, u"text"_s};
        QTest::newRow("key without value") << QStringList{u"encrypt"_s, u"text"_s, u"--key"_s};
        // "--x" is not an option of format-phone, so the whole command fails.
        QTest::newRow("unknown option") << QStringList{u"format-phone"_s, u"--x"_s, u"1"_s, u"010"_s};
        QTest::newRow("too many words") << QStringList{u"format-phone"_s, u"010"_s, u"011"_s};
        QTest::newRow("undecryptable") << QStringList{u"decrypt"_s, u"--key"_s, u"k"_s, u"@@@"_s};
    }
    // Errors are only required to exit nonzero and print something to stderr. The exact texts are
    // not checked.
    void errors() {
        QFETCH(QStringList, args);
        const Run run = Tavctl(args);
        QVERIFY(run.code != 0);
        QCOMPARE(run.out, QString());
        QVERIFY(!run.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTavctl)
#include "test_tavctl.moc"
