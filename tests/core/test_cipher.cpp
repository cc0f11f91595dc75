/*
 * Checks the string cipher from outside. EncryptString output is base64 of an 8-byte salt, a
 * 16-byte vector and a ciphertext as long as the input, wrapped at 76 characters with CR LF.
 * OpensslDecrypt reads that layout with the openssl tool, deriving the key as SHA-256 of salt plus
 * key text, so the format is proven against a second AES implementation. The other slots check
 * round trips, different output on each call and empty results on empty or broken input.
 */
#include "core/Cipher.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTest>

using namespace tav;

class TestCipher : public QObject {
    Q_OBJECT

    // Decrypts with the openssl command (a separate AES implementation): CBC over the whole
    // blocks, and CFB for the tail, which is exactly "encrypt the chaining value and XOR".
    static QByteArray OpensslDecrypt(const QByteArray& raw, const QByteArray& keyText) {
        // Layout read here: bytes 0 to 7 are the salt, 8 to 23 the vector, and the rest the
        // ciphertext. The test below checks that the decoded size is 24 plus the plain size.
        const QByteArray salt = raw.left(8);
        const QByteArray iv = raw.mid(8, 16);
        const QByteArray cipher = raw.mid(24);
        const QByteArray key = QCryptographicHash::hash(salt + keyText, QCryptographicHash::Sha256);
        // Rounds down to whole 16-byte blocks: 29 cipher bytes give whole = 16 and a 13-byte tail,
        // while 5 give 0, so the tail is everything.
        const qsizetype whole = cipher.size() / 16 * 16;
        // Feeds the input to one openssl run with the raw hex key and vector. -nopad is passed
        // because the ciphertext carries no padding. It waits at most 10 seconds and returns
        // whatever reached standard output, so a failed run shows up as a mismatch rather than an
        // error.
        auto run = [&](const char* mode, const QByteArray& vector, const QByteArray& input) {
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("enc"), QStringLiteral("-d"), QLatin1String(mode),
                           QStringLiteral("-nopad"), QStringLiteral("-K"), QString::fromLatin1(key.toHex()),
                           QStringLiteral("-iv"), QString::fromLatin1(vector.toHex())});
            openssl.write(input);
            openssl.closeWriteChannel();
            openssl.waitForFinished(10000);
            return openssl.readAllStandardOutput();
        };
        QByteArray plain;
        if (whole > 0)
            plain += run("-aes-256-cbc", iv, cipher.left(whole));
        // The tail's chaining value is the last whole cipher block, or the header vector when
        // there are no whole blocks.
        if (whole < cipher.size())
            plain += run("-aes-256-cfb", whole == 0 ? iv : cipher.mid(whole - 16, 16), cipher.mid(whole));
        return plain;
    }

private Q_SLOTS:
    // Rows trace the base64 size. 5 chars make 29 raw bytes, padded to 30, giving 40 characters
    // with one '='. 40 chars make 64 bytes and 88 characters, with one break after 76. 100 chars
    // make 124 bytes and 168 characters, in lines of 76, 76 and 16.
    void sizesAndLineBreaks_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("base64Chars");
        QTest::addColumn<int>("lineBreaks");
        QTest::newRow("5 chars") << 5 << 40 << 0;
        QTest::newRow("40 chars") << 40 << 88 << 1;
        QTest::newRow("100 chars") << 100 << 168 << 2;
    }
    void sizesAndLineBreaks() {
        QFETCH(int, length);
        QFETCH(int, base64Chars);
        QFETCH(int, lineBreaks);
        // Plain ASCII text, so its UTF-8 byte count equals length.
        const QString text = EncryptString(QString(length, QLatin1Char('a')), QStringLiteral("key"));
        QCOMPARE(text.count(QStringLiteral("\r\n")), lineBreaks);
        QString flat = text;
        // Breaks are removed before decoding so the size checks see the bare base64 text.
        flat.remove(QStringLiteral("\r\n"));
        QCOMPARE(flat.size(), base64Chars);
        QCOMPARE(QByteArray::fromBase64(flat.toLatin1()).size(), 24 + length);
        // every line but the last holds exactly 76 characters
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QCOMPARE(lines.at(i).size(), 76);
        // 29 bytes leave 2 over a multiple of 3, hence exactly one pad character.
        if (length == 5)
            QVERIFY(text.endsWith(QLatin1Char('=')) && !text.endsWith(QStringLiteral("==")));
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("plain");
        // Lengths sit around the 16-byte block size, covering tail-only, exact-block and
        // block-plus-tail inputs.
        for (int n : {1, 15, 16, 17, 32, 33})
            QTest::newRow(qPrintable(QStringLiteral("%1 chars").arg(n))) << QString(n, QLatin1Char('x'));
        QTest::newRow("korean and emoji") << QStringLiteral("서울시 강남구 역삼동 😀 주문");
    }
    void roundTrip() {
        QFETCH(QString, plain);
        const QString key = QStringLiteral("prefix-user01");
        const QString first = EncryptString(plain, key);
        const QString second = EncryptString(plain, key);
        QVERIFY(first != second); // fresh salt and vector
        QCOMPARE(DecryptString(first, key), plain);
        QCOMPARE(DecryptString(second, key), plain);
        // The format carries no check value: a wrong key gives other bytes, which match a short
        // text by chance (one byte in 256 times), so only texts of 8 bytes or more are compared.
        if (plain.toUtf8().size() >= 8)
            QVERIFY(DecryptString(first, QStringLiteral("other-key")) != plain);
    }

    void independentAesDecryptsOutput_data() {
        QTest::addColumn<QByteArray>("plain");
        // Rows take each helper path: the CFB tail alone, CBC alone, and both together.
        QTest::newRow("short tail only") << QByteArray("hello");
        QTest::newRow("one block") << QByteArray("0123456789abcdef");
        QTest::newRow("blocks and tail")
            << QString(QStringLiteral("주문번호 12345, 메모: 문 앞에 두세요")).toUtf8();
    }
    void independentAesDecryptsOutput() {
        QFETCH(QByteArray, plain);
        const QByteArray key("secret-key-0001");
        const QByteArray text = EncryptBytes(plain, key);
        QByteArray flat = text;
        flat.replace("\r\n", "");
        const QByteArray raw = QByteArray::fromBase64(flat);
        // No padding: the ciphertext is exactly as long as the plain bytes.
        QCOMPARE(raw.size(), 24 + plain.size());
        QCOMPARE(OpensslDecrypt(raw, key), plain);
    }

    void failuresGiveEmptyText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("not base64") << QStringLiteral("@@@not base64@@@");
        // Twenty bytes decode to less than the 24-byte header, so there is nothing to decrypt.
        QTest::newRow("too short") << QString::fromLatin1(QByteArray(20, 'a').toBase64());
    }
    void failuresGiveEmptyText() {
        QFETCH(QString, text);
        QCOMPARE(DecryptString(text, QStringLiteral("k")), QString());
    }

    // Empty input gives empty output rather than a bare salt-and-vector header.
    void emptyPlainGivesEmpty() { QCOMPARE(EncryptString(QString(), QStringLiteral("k")), QString()); }
};

// Runs the slots without a GUI application; the moc include follows because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestCipher)
#include "test_cipher.moc"
