// The virtual printer program: decoding a byte file into styled lines and a picture of the paper.
#include <QImage>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
QByteArray EucKr(const char* utf8) {
    QStringEncoder encoder("EUC-KR");
    return encoder.encode(QString::fromUtf8(utf8));
}

// The answer to DLE EOT n on the device, or -1 when none comes within a second.
int AskStatus(int fd, char n) {
    const char question[3] = {0x10, 0x04, n};
    if (::write(fd, question, 3) != 3)
        return -1;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1)
        return -1;
    unsigned char answer = 0;
    return ::read(fd, &answer, 1) == 1 ? answer : -1;
}

// Darkest pixel count in a band of rows.
int InkIn(const QImage& image, int top, int bottom) {
    int ink = 0;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}
} // namespace

class TestVirtualPrinter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesFileAndDrawsPaper() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray bytes = "\x1B@";
        bytes +=
            QByteArray("\x1D\x42\xFF", 3) + EucKr(" 사전결제 ") + QByteArray("\x1D\x42\x00", 3) + "tag\n\r";
        bytes += "\x1B\x45\x01" + EucKr("굵게") + "\n\r\x1B@";
        bytes += "\x1B\x45\x01" + EucKr("버려짐") + "\x1B@";
        bytes += "\x1B!\x18" + EucKr("크게") + "\n\r\x1B@";
        bytes += "\x1Bi" + EucKr("둘째 장") + "\n\r\x1Bi";
        const QString raw = dir.filePath(QStringLiteral("in.bin"));
        const QString png = dir.filePath(QStringLiteral("paper.png"));
        QFile file(raw);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        QProcess tool;
        tool.start(qEnvironmentVariable("TAV_PROGRAM_DIR") + QStringLiteral("/virtual-printer"),
                   {QStringLiteral("--decode"), raw, QStringLiteral("--png"), png});
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 5),
                 (QStringList{QStringLiteral("<rev> 사전결제 </rev>tag"), QStringLiteral("<b>굵게</b>"),
                              QStringLiteral("<b><big>크게</big></b>"),
                              QStringLiteral("------------------- cut -------------------"),
                              QStringLiteral("둘째 장")}));

        const QImage paper(png);
        QVERIFY(!paper.isNull());
        // The reverse cell is solid black; the normal line has some ink but far less.
        const int reverseRow = InkIn(paper, 16, 42);
        const int boldRow = InkIn(paper, 42, 68);
        QVERIFY2(reverseRow > 10 * 12 * 20, qPrintable(QString::number(reverseRow)));
        QVERIFY2(boldRow > 20 && boldRow < reverseRow / 2, qPrintable(QString::number(boldRow)));
    }

    // A word on the running program's input switches it: paper end is answered as such, and off
    // line answers nothing.
    void switchedWhileRunning() {
        QProcess tool;
        tool.start(qEnvironmentVariable("TAV_PROGRAM_DIR") + QStringLiteral("/virtual-printer"),
                   {QStringLiteral("--pty")});
        QVERIFY(tool.waitForReadyRead(10000));
        const QByteArray device = tool.readLine().trimmed();
        const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        QCOMPARE(AskStatus(fd, 4), 0x12);
        QByteArray said;
        tool.write("paper-end\n");
        QTRY_VERIFY2((said += tool.readAllStandardOutput()).contains("printer mode: paper-end"),
                     said.constData());
        QCOMPARE(AskStatus(fd, 1), 0x1A);
        QCOMPARE(AskStatus(fd, 4), 0x7E);
        tool.write("offline\n");
        QTRY_VERIFY2((said += tool.readAllStandardOutput()).contains("printer mode: offline"),
                     said.constData());
        QCOMPARE(AskStatus(fd, 1), -1);
        ::close(fd);
        tool.terminate();
        QVERIFY(tool.waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestVirtualPrinter)
#include "test_virtual_printer.moc"
