// The chat view's layout, position rule and painting, rendered offscreen.
#include "chat/ChatView.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>

using namespace tav::chat;

namespace {

// The view's size in these tests; bubbleGeometry derives its wrap width and edge limits from
// kWidth.
constexpr int kWidth = 436;
constexpr int kHeight = 355;
// Fill of the first four corner pictures, expected inside the other side's bubble in
// bubbleColours.
const QColor kTeal(0x49, 0xBA, 0xB2);

// A view as the dialog makes it, with plain pictures of the designed sizes.
std::unique_ptr<TQvChatConrol> MakeView(int width = kWidth, int height = kHeight) {
    auto view = std::make_unique<TQvChatConrol>();
    QFont font(QStringLiteral("NanumBarunGothic"));
    font.setPixelSize(13);
    view->setFont(font);
    view->resize(width, height);
    // Eight 20x20 corner pictures, four teal and then four white, the two fills that bubbleColours
    // expects for the other side's and the own bubbles.
    QPixmap corner(20, 20);
    std::vector<QPixmap> corners;
    for (int i = 0; i < 8; ++i) {
        corner.fill(i < 4 ? kTeal : QColor(Qt::white));
        corners.push_back(corner);
    }
    view->setPngList(std::move(corners));
    // The date label picture is 40 pixels high, the 40 in the 5 + 40 + 25 that dateLabels checks.
    QPixmap label(133, 40);
    label.fill(QColor(0xF4, 0xF4, 0xF4));
    view->setPngDTRound(label);
    return view;
}

// Paints the view once (the layout happens in a paint, as on screen).
QImage Paint(TQvChatConrol& view) {
    return view.grab().toImage();
}

QDateTime At(int day, int hour, int minute = 0) {
    // Times are built in local time, so the day change between hour 23 of one day and hour 0 of
    // the next is the one the view sees.
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

class TestChatView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortMessageStaysAtTheBottom_data();
    void shortMessageStaysAtTheBottom();
    void dateLabels();
    void dateLabelText_data();
    void dateLabelText();
    void bubbleGeometry();
    void bubbleColours();
    void addingWhileScrolledUpJumpsToBottom();
    void scrollRequestsAndKeys();
    void repaintDrawsOnlyVisibleBubbles();
};

void TestChatView::shortMessageStaysAtTheBottom_data() {
    // A request of -1 means the row presses its key instead of calling Scroll.
    QTest::addColumn<int>("request"); // -1: a key instead
    QTest::addColumn<int>("key");
    QTest::newRow("top") << int(TQvChatConrol::sbTop) << 0;
    QTest::newRow("line up") << int(TQvChatConrol::sbLineUp) << 0;
    QTest::newRow("page down") << int(TQvChatConrol::sbPageDown) << 0;
    QTest::newRow("bottom") << int(TQvChatConrol::sbBottom) << 0;
    // sbThumbTrack is given 100 as its position, the same second argument that every request row
    // passes.
    QTest::newRow("thumb at 100") << int(TQvChatConrol::sbThumbTrack) << 0;
    QTest::newRow("Home key") << -1 << int(Qt::Key_Home);
    QTest::newRow("Up key") << -1 << int(Qt::Key_Up);
}

void TestChatView::shortMessageStaysAtTheBottom() {
    QFETCH(int, request);
    QFETCH(int, key);
    // At 600 pixels one bubble fills far less than the view, so the bottom position, BottomPos -
    // 600, is negative.
    auto view = MakeView(kWidth, 600);
    view->AddMsg(At(15, 10), true, true, QStringLiteral("곧 도착합니다"));
    Paint(*view);
    const int bottomPosition = view->BottomPos() - 600;
    QVERIFY(bottomPosition < 0);
    QCOMPARE(view->ScrollPos(), bottomPosition);
    if (request >= 0)
        view->Scroll(TQvChatConrol::TScrollRequest(request), 100);
    else
        QTest::keyClick(view.get(), Qt::Key(key));
    // With content shorter than the view, no request or key moves it from that negative position.
    QCOMPARE(view->ScrollPos(), bottomPosition);
    // The bubble sits just above the view's bottom edge.
    const QRect shown = view->BubbleRect(0).translated(0, -view->ScrollPos());
    // bottom() is inclusive, so bottom() + 1 is the bubble's lower edge; one kSlotGap below that
    // is the view's edge.
    QCOMPARE(shown.bottom() + 1 + TQvChatConrol::kSlotGap, 600);
}

void TestChatView::dateLabels() {
    auto view = MakeView();
    // Fourteen messages on one day (indexes 0 to 13), then index 14 on the next, so labels are
    // expected only at 0 and 14.
    view->AddMsg(At(14, 23, 10), true, true, QStringLiteral("출발했습니다"));
    view->AddMsg(At(14, 23, 40), false, true, QStringLiteral("감사합니다"));
    for (int i = 0; i < 12; ++i) // the first day's label scrolls far out of view
        view->AddMsg(At(14, 23, 50), true, true, QStringLiteral("위치 공유 %1").arg(i));
    view->AddMsg(At(15, 0, 5), true, false, QStringLiteral("도착했습니다"));
    Paint(*view);
    QVERIFY(view->HasDateLabel(0));
    QVERIFY(!view->HasDateLabel(1));
    QVERIFY(view->HasDateLabel(14));
    QCOMPARE(view->DateLabelCount(), 2);
    // A slot with a label is 5 + 40 + 25 pixels taller than one without.
    const int withLabel = view->BubbleRect(0).top() - TQvChatConrol::kFirstTop;
    QCOMPARE(withLabel, 70);
    QCOMPARE(view->BubbleRect(1).top(), view->BubbleRect(0).bottom() + 1 + TQvChatConrol::kSlotGap);
}

void TestChatView::dateLabelText_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    // Expected format: year, zero-padded month and day with dots, then the weekday in parentheses.
    QTest::newRow("Tuesday") << QDate(2026, 12, 15) << QStringLiteral("2026.12.15(화)");
    QTest::newRow("Sunday") << QDate(2026, 12, 20) << QStringLiteral("2026.12.20(일)");
    QTest::newRow("Monday") << QDate(2027, 1, 4) << QStringLiteral("2027.01.04(월)");
}

void TestChatView::dateLabelText() {
    QFETCH(QDate, day);
    QFETCH(QString, text);
    QCOMPARE(TQvChatConrol::DateLabelText(day), text);
}

void TestChatView::bubbleGeometry() {
    auto view = MakeView();
    const QString longText =
        QStringLiteral("사장님 안녕하세요. 지금 매장 앞에 도착했는데 주차할 곳이 없어서 "
                       "건너편 골목에 잠시 세워 두었습니다. 음식이 준비되면 알려주세요.");
    const QString shortText = QStringLiteral("네");
    view->AddMsg(At(15, 9), true, true, longText);
    view->AddMsg(At(15, 9), true, true, shortText);
    view->AddMsg(At(15, 9), false, true, shortText);
    Paint(*view);
    // Messages are measured at 10 points, overriding the 13-pixel font the view was given, so
    // these metrics reproduce the view's wrapping.
    QFont messageFont = view->font();
    messageFont.setPointSize(10);
    const QFontMetrics metrics(messageFont);
    // 436 - 168 = 268 pixels of text width, the width used for the wrap check here.
    const int wrap = kWidth - 168;
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, wrap, 100000), Qt::TextWordWrap, longText);
    QVERIFY(wrapped.height() > metrics.height()); // it does wrap
    const QRect longBubble = view->BubbleRect(0);
    // The other side's bubble starts at x 20 and ends by 436 - 108 = 328; its height is the
    // wrapped text plus 32, and a short bubble is its text width plus 40.
    QCOMPARE(longBubble.left(), 20);
    QVERIFY(longBubble.right() + 1 <= kWidth - 108);
    QCOMPARE(longBubble.height(), wrapped.height() + 32); // shown whole
    const QRect shortBubble = view->BubbleRect(1);
    QCOMPARE(shortBubble.width(),
             metrics.boundingRect(QRect(0, 0, wrap, 100000), Qt::TextWordWrap, shortText).width() + 40);
    const QRect own = view->BubbleRect(2);
    // The own bubble ends 20 pixels from the right edge and has the same width as the other side's
    // bubble with the same text.
    QCOMPARE(own.right() + 1, kWidth - 20);
    QCOMPARE(own.width(), shortBubble.width());
}

void TestChatView::bubbleColours() {
    auto view = MakeView();
    view->AddMsg(At(15, 9), true, true, QStringLiteral("라이더입니다 픽업 갑니다"));
    view->AddMsg(At(15, 9, 1), false, false, QStringLiteral("네 준비되어 있어요"));
    const QImage image = Paint(*view);
    // BubbleRect is in content coordinates and the image in view coordinates, so rectangles are
    // shifted up by the scroll position.
    const int offset = -view->ScrollPos();
    const QRect other = view->BubbleRect(0).translated(0, offset);
    const QRect own = view->BubbleRect(1).translated(0, offset);
    // Inside the bubble, between text lines' edges: the fill colours.
    QCOMPARE(image.pixelColor(other.left() + 10, other.center().y()), kTeal);
    QCOMPARE(image.pixelColor(own.right() - 10, own.center().y()), QColor(Qt::white));
    // Ten pixels below the own bubble is expected to be the background colour, which the side
    // column scans below compare against.
    QCOMPARE(image.pixelColor(kWidth / 2, own.bottom() + 10), QColor(0xE4, 0xE4, 0xE4));
    // The side columns: something drawn left of the own bubble and right of the other side's.
    bool drawnRight = false, drawnLeft = false;
    // Scans up to 100 pixels beside each bubble, over its lowest 40 rows, for any pixel other than
    // the background.
    for (int x = other.right() + 11; x < other.right() + 100 && x < kWidth; ++x)
        for (int y = other.bottom() - 40; y < other.bottom(); ++y)
            drawnRight = drawnRight || image.pixelColor(x, y) != QColor(0xE4, 0xE4, 0xE4);
    for (int x = own.left() - 100; x < own.left() - 10; ++x)
        for (int y = own.bottom() - 40; y < own.bottom(); ++y)
            drawnLeft = drawnLeft || image.pixelColor(x, y) != QColor(0xE4, 0xE4, 0xE4);
    QVERIFY(drawnRight);
    QVERIFY(drawnLeft);
}

void TestChatView::addingWhileScrolledUpJumpsToBottom() {
    auto view = MakeView();
    for (int i = 0; i < 30; ++i)
        view->AddMsg(At(15, 9, i), i % 2 == 0, true, QStringLiteral("메시지 %1").arg(i));
    Paint(*view);
    // A paint after adding places the view at the bottom, BottomPos - kHeight.
    QCOMPARE(view->ScrollPos(), view->BottomPos() - kHeight);
    view->Scroll(TQvChatConrol::sbTop);
    QCOMPARE(view->ScrollPos(), 0);
    // Adding while scrolled to the top still jumps to the bottom, and the new bubble (index 30)
    // ends inside the view.
    view->AddMsg(At(15, 10), true, true, QStringLiteral("새 메시지"));
    Paint(*view);
    QCOMPARE(view->ScrollPos(), view->BottomPos() - kHeight);
    QVERIFY(view->BubbleRect(30).bottom() - view->ScrollPos() < kHeight);
}

void TestChatView::scrollRequestsAndKeys() {
    auto view = MakeView();
    for (int i = 0; i < 30; ++i)
        view->AddMsg(At(15, 9, i), true, true, QStringLiteral("메시지 %1").arg(i));
    Paint(*view);
    const int bottom = view->BottomPos() - kHeight;
    QTest::keyClick(view.get(), Qt::Key_Home);
    QCOMPARE(view->ScrollPos(), 0);
    QTest::keyClick(view.get(), Qt::Key_Down);
    // Down moves one 48-pixel line, PageDown one view height, and Up takes 48 back, leaving
    // exactly kHeight.
    QCOMPARE(view->ScrollPos(), 48);
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    QCOMPARE(view->ScrollPos(), 48 + kHeight);
    QTest::keyClick(view.get(), Qt::Key_Up);
    QCOMPARE(view->ScrollPos(), kHeight);
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    QCOMPARE(view->ScrollPos(), 0);
    QTest::keyClick(view.get(), Qt::Key_End);
    QCOMPARE(view->ScrollPos(), bottom);
    // SetVScrollPos clamps to the range 0 to the bottom position, both above and below.
    view->SetVScrollPos(1000000);
    QCOMPARE(view->ScrollPos(), bottom);
    view->SetVScrollPos(-50);
    QCOMPARE(view->ScrollPos(), 0);
    view->ClearChatList();
    QCOMPARE(view->Count(), 0);
    // After ClearChatList there are no messages and the bottom position is 0.
    QCOMPARE(view->BottomPos(), 0);
}

void TestChatView::repaintDrawsOnlyVisibleBubbles() {
    auto view = MakeView();
    // 200 messages, of which only the few in view may be painted, both at the bottom and after
    // scrolling to the top.
    for (int i = 0; i < 200; ++i)
        view->AddMsg(At(15, 9), i % 2 == 0, true, QStringLiteral("메시지 %1").arg(i));
    Paint(*view);
    QVERIFY(view->LastPaintedBubbles() < 10);
    view->Scroll(TQvChatConrol::sbTop);
    Paint(*view);
    QVERIFY(view->LastPaintedBubbles() >= 1);
    QVERIFY(view->LastPaintedBubbles() < 10);
    QVERIFY(!view->LayoutStale());
}

QTEST_MAIN(TestChatView)
#include "test_chat_view.moc"
