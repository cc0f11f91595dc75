/*
 * Checks MaskAddress, which keeps the region words and a street part starting at a dong, eup,
 * myeon, ga or ri name with its first lot number, then replaces everything after it with a space
 * and four stars. An address with nothing to keep becomes five stars. Hostile inputs check that
 * masking ends and never lengthens the text by more than five characters.
 */
#include "core/AddressMask.h"

#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

class TestAddressMask : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mask_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("masked");
        QTest::newRow("lot number and room")
            << u"서울특별시 강남구 역삼동 123-4 101호"_s << u"서울특별시 강남구 역삼동 123-4 ****"_s;
        // the street part must begin with a dong, eup, myeon, ga or ri name: a bare road name keeps the
        // region only
        QTest::newRow("road name without dong")
            << u"서울특별시 마포구 월드컵로 212 3층"_s << u"서울특별시 마포구 ****"_s;
        QTest::newRow("province, city, district") << u"경기도 성남시 분당구 정자동 178-1 A동 1203호"_s
                                                  << u"경기도 성남시 분당구 정자동 178-1 ****"_s;
        QTest::newRow("metropolitan city")
            << u"부산광역시 해운대구 우동 1408 센텀빌 5층"_s << u"부산광역시 해운대구 우동 1408 ****"_s;
        QTest::newRow("first number alternative wins over 번지")
            << u"인천광역시 남동구 구월동 1138번지 2층"_s << u"인천광역시 남동구 구월동 1138 ****"_s;
        QTest::newRow("no region, street only") << u"역삼동 123-4 101호"_s << u"역삼동 123-4 ****"_s;
        // Without a street part, only the recognised region words stay.
        QTest::newRow("region only") << u"서울특별시 강남구 어딘가"_s << u"서울특별시 강남구 ****"_s;
        QTest::newRow("long building description after the number")
            << u"서울특별시 강남구 역삼동 123-4 "_s + QString(400, QChar(0xB3D9))
            << u"서울특별시 강남구 역삼동 123-4 ****"_s;
        QTest::newRow("nothing matches") << u"123 Main Street"_s << u"*****"_s;
        QTest::newRow("empty") << QString() << u"*****"_s;
    }
    void mask() {
        QFETCH(QString, address);
        QFETCH(QString, masked);
        QCOMPARE(MaskAddress(address), masked);
    }

    // A long, hostile text must come back (masked or hidden) instead of running the pattern for ever.
    void hostileInputEnds_data() {
        QTest::addColumn<QString>("address");
        QString nested;
        for (int i = 0; i < 1250; ++i)
            nested += u"가1동"_s;
        // 1250 repetitions of a short piece ending in 동, closed by an x, give a 3751-character
        // text built from many candidate street parts.
        QTest::newRow("repeated dong pieces") << nested + u"x"_s;
        QTest::newRow("digits and dashes")
            << (u"서울시 강남구 "_s + QString(2500, QLatin1Char('1')) + QString(2500, QLatin1Char('-')));
        QTest::newRow("hangul run") << QString(5000, QChar(0xAC00));
    }
    void hostileInputEnds() {
        QFETCH(QString, address);
        const QString masked = MaskAddress(address);
        QVERIFY(masked == u"*****"_s || masked.endsWith(u" ****"_s));
        // The bound allows for the five-star result of an input shorter than five characters, such
        // as the empty one.
        QVERIFY(masked.size() <= address.size() + 5);
    }
};

QTEST_GUILESS_MAIN(TestAddressMask)
#include "test_addressmask.moc"
