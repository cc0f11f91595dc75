// The virtual printer program: decoding a byte file into styled lines and a picture of the paper.
#include <QImage>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray EucKr(const char* utf8) {
    QStringEncoder encoder("EUC-KR");
    return encoder.encode(QString::fromUtf8(utf8));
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
};

QTEST_GUILESS_MAIN(TestVirtualPrinter)
#include "test_virtual_printer.moc"
