// The whole desk against the order server simulator over real HTTPS, through its main window: two
// orders arrive and ring, one is accepted and its action reaches the server word for word, a rider
// carries the other, the platform cancels a third (a tray note tells), the first is printed on a
// serial printer (a pseudo-terminal) and finished, and its customer data are masked in the file.

#include "DeskTestSupport.h"
#include "OrderDocs.h"
#include "PseudoTerminalSetup.h"
#include "alerts/EmergencyNotice.h"
#include "alerts/TrayPopup.h"
#include "alerts/TrayPopupList.h"
#include "desk/BlackLayer.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "net/Tokens.h"
#include "print/CurrentPrinter.h"
#include "print/EucKr.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;
using Json = nlohmann::ordered_json;

namespace {

orders::TFrOrderItem* CardOf(orders::TFrOrdersTab& tab, const QString& tranId) {
    for (orders::TFrOrderItem* card : tab.Cards())
        if (card->TranId() == tranId)
            return card;
    return nullptr;
}

QStringList CardIds(orders::TFrOrdersTab& tab) {
    QStringList ids;
    for (const orders::TFrOrderItem* card : tab.Cards())
        ids << card->TranId();
    ids.sort();
    return ids;
}

int StoredStatus(const QString& tranId) {
    const auto row = DBHandler ? DBHandler->GetItem(tranId) : std::nullopt;
    return row ? row->OrderStatus : -1;
}

QString Counts(Main& main) {
    return QStringList{main.CountText(Main::ListWaiting), main.CountText(Main::ListProcessing),
                       main.CountText(Main::ListDone)}
        .join(u'/');
}

// The raw bodies of the action requests the server received, oldest first.
QStringList ActionBodies(const SimulatorFixture& sim) {
    QStringList bodies;
    for (const auto& entry : sim.Requests())
        if (entry.value("path", "") == "/api/v2/ord/rpt")
            bodies << QString::fromStdString(entry.value("body", ""));
    return bodies;
}

// Opens the order window from a card of the list shown.
bool OpenFromCard(Main& main, const QString& tranId) {
    orders::TFrOrderItem* card = CardOf(*main.OrdersFrame(), tranId);
    if (!card)
        return false;
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(300, 60));
    // The window opens once the cancellation check answered.
    return QTest::qWaitFor([&main] { return main.OrderWindow()->isVisible(); }, 10000) &&
           main.OrderWindow()->TranId() == tranId;
}

QPushButton* TimeButtonFor(orders::TFrmOrderDetail& window, int minutes) {
    for (int i = 0; i < orders::kTimeButtonCount; ++i)
        if (window.TimeButton(i)->text() == u"%1분"_s.arg(minutes) && window.TimeButton(i)->isEnabled())
            return window.TimeButton(i);
    return nullptr;
}

// Width of what the label draws: the columns holding any pixel other than its background.
int InkWidth(QLabel* label) {
    const QImage image = label->grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : right - left + 1;
}

// The label draws all of its text, tags included: as markup these texts would show a word or
// a letter and hide the rest behind the comment.
bool DrawsLiterally(QLabel* label) {
    const int ink = InkWidth(label);
    const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
    if (ink * 10 >= textWidth * 8)
        return true;
    qWarning("%s draws %d of %d pixels", qPrintable(label->text()), ink, textWidth);
    return false;
}

QLabel* LabelShowing(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

class TestDeskStory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // The test home is kept between runs: every run starts from an empty order database.
    void init() {
        QDir(TDBHandler::DatabaseFolder(QString::fromLatin1(SimulatorFixture::kDemoOwnerNo)))
            .removeRecursively();
    }
    void cleanup() {
        FreeCurrentPrinter();
        ClearTokens();
    }

    void documentTextsShowLiterally() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        s.main().PollTimer().stop();
        s.main().AutoCommitTimer().stop();

        // An order whose memo, address and menu name hold tags and an open comment.
        const QString memo = u"<b>x</b><!--"_s;
        const QString address = u"<i>강남구</i><!-- 역삼동 123-45 테헤란빌딩 -->"_s;
        const QString menu = u"<u>짜장면</u><!--"_s;
        const QString tranId = u"78"_s + QDateTime::currentDateTime().toString(u"MMddHHmmss"_s);
        Json document = testing::NewOrderDoc(tranId, QDateTime::currentDateTime().addSecs(-60),
                                             u"01012345678"_s, address);
        document["mediaid"] = SimulatorFixture::kBunsikShop;
        document["dlvInfo"]["memo"] = memo.toStdString();
        document["ordInfo"][0]["menu"] = menu.toStdString();
        document["ordInfo"][0]["opt"] = "";
        QCOMPARE(s.sim.EnqueueOrderDocument(document), tranId.toStdString());
        QVERIFY(PollOnce(s.main()));
        QVERIFY(OpenFromCard(s.main(), tranId));
        for (const QString& text : {memo, address, menu}) {
            QLabel* label = LabelShowing(s.main().OrderWindow(), text);
            QVERIFY2(label && label->isVisible(), qPrintable(text));
            QVERIFY2(DrawsLiterally(label), qPrintable(text));
        }
        s.main().OrderWindow()->close();

        // The emergency notice's title, message and button caption.
        auto* notice = s.main().findChild<alerts::TfrmEmergencyPopup*>(u"TfrmEmergencyPopup"_s);
        QVERIFY(notice);
        const Json noticeDocument = {{"Title", "<b>점검</b><!-- 안내"},
                                     {"Content", "<h1>x</h1><!-- 오늘 밤 점검합니다"},
                                     {"Btn_List", Json::array({{{"Btn_Nm", "<i>확인</i><!--"}}})}};
        notice->FillNotice(&s.main(), noticeDocument);
        for (QLabel* label : {notice->TitleLabel(), notice->MessageLabel(), notice->Buttons()[1].Label})
            QVERIFY2(DrawsLiterally(label), qPrintable(label->text()));
    }

    void ordersFromArrivalToMasking() {
        vprinter::TPseudoTerminalPrinter pty;
        QString error;
        if (!pty.Start(&error))
            QSKIP(qPrintable(u"no pseudo-terminal here: "_s + error));

        // Logged in; a "qvs" order (a known customer) and a "qveatout" order wait on the server.
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        AppInfo->SetUseSoundAlert(SoundNewOrder);
        AppInfo->SetUsePrinter(true);
        QVERIFY(s.Login());
        s.main().PollTimer().stop();
        s.main().AutoCommitTimer().stop();
        QVERIFY(s.main().OrdersFrame() && s.main().OrderWindow());
        orders::TFrOrdersTab& tab = *s.main().OrdersFrame();
        orders::TFrmOrderDetail& window = *s.main().OrderWindow();

        // 12 characters, never one of the simulator's own (those begin with the date).
        const QString shopOrder = u"77"_s + QDateTime::currentDateTime().toString(u"MMddHHmmss"_s);
        Json document = testing::NewOrderDoc(shopOrder, QDateTime::currentDateTime().addSecs(-60));
        document["mediaid"] = SimulatorFixture::kBunsikShop;
        QCOMPARE(s.sim.EnqueueOrderDocument(document), shopOrder.toStdString());
        const QString riderOrder = QString::fromStdString(s.sim.EnqueueOrder(SimulatorFixture::kChickenShop));
        QVERIFY(!riderOrder.isEmpty());

        // One poll stores both: the desk rings and lists them as waiting.
        s.main().SelectTab(Main::ConfigTab);
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(StoredStatus(shopOrder), int(osNew));
        QCOMPARE(StoredStatus(riderOrder), int(osNew));
        QVERIFY(s.main().RingUntilClick());
        QCOMPARE(s.counters.newOrderPopups, 1);
        QCOMPARE(s.main().CurrentTab(), int(Main::OrdersTab));
        QCOMPARE(s.main().ListIndex(), int(Main::ListWaiting));
        QCOMPARE(s.main().CountText(Main::ListWaiting), u"2"_s);
        QVERIFY(s.main().NewBadgeShown());
        QStringList waitingIds{shopOrder, riderOrder};
        waitingIds.sort();
        QCOMPARE(CardIds(tab), waitingIds);

        // The "qvs" order is accepted with a typed 30 minutes; the server gets exactly this request.
        QVERIFY(OpenFromCard(s.main(), shopOrder));
        window.btnAcceptClick();
        QCOMPARE(window.CurrentPage(), int(orders::TFrmOrderDetail::tsAccept));
        QVERIFY(window.TypedTime()->isVisible());
        QTest::keyClicks(window.TypedTime(), u"30"_s);
        const QDateTime acceptedAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        {
            platform::FixedClock clock(acceptedAt);
            platform::ScopedClock scoped(clock);
            QTest::mouseClick(window.TypedTimeConfirm(), Qt::LeftButton);
            QTRY_VERIFY(window.isHidden()); // the request is built after the check, on this clock
        }
        QCOMPARE(StoredStatus(shopOrder), int(osAccepted));
        const QString expectedAccept =
            uR"({"tranid":"%1","mediatype":"PC","domain":"qvs","mediaid":"3001002","receptTime":"%2",)"
            uR"("ordstatus":"1","orddetail":"30","mid":"demo"})"_s.arg(
                shopOrder, acceptedAt.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s));
        QCOMPARE(ActionBodies(s.sim), QStringList{expectedAccept});
        Json actions = s.sim.Actions();
        QCOMPARE(actions.size(), size_t(1));
        QCOMPARE(actions[0].value("outcome", ""), std::string("accepted"));
        QCOMPARE(QString::fromStdString(actions[0]["body"].dump()), expectedAccept);
        QTRY_COMPARE(Counts(s.main()), u"1/1/0"_s); // the order window's close message is posted

        // The "qveatout" order is accepted with the 30-minute cooking time button.
        QVERIFY(OpenFromCard(s.main(), riderOrder));
        window.btnAcceptClick();
        QPushButton* thirty = TimeButtonFor(window, 30);
        QVERIFY(thirty);
        QTest::mouseClick(thirty, Qt::LeftButton);
        QTRY_VERIFY(window.isHidden());
        QCOMPARE(StoredStatus(riderOrder), int(osAccepted));
        actions = s.sim.Actions();
        QCOMPARE(actions.size(), size_t(2));
        QCOMPARE(actions[1]["body"].value("tranid", ""), riderOrder.toStdString());
        QCOMPARE(actions[1]["body"].value("orddetail", ""), std::string("30"));
        QTRY_COMPARE(Counts(s.main()), u"0/2/0"_s);

        // Rider documents carry the "qveatout" order through assigned, picked up and delivered.
        s.main().SelectList(Main::ListProcessing);
        for (const int state : {int(osRiderAssigned), int(osRiderPickedUp), int(osRiderDelivered)}) {
            QVERIFY(s.sim.SetRiderState(riderOrder.toStdString(), state));
            QVERIFY(PollOnce(s.main()));
            QCOMPARE(StoredStatus(riderOrder), state);
            QCOMPARE(Counts(s.main()), u"0/2/0"_s);
            QCOMPARE(s.main().ListIndex(), int(Main::ListProcessing));
            QVERIFY(CardOf(tab, riderOrder));
            QCOMPARE(CardOf(tab, riderOrder)->OrderStatus(), state);
        }

        // A third order arrives and the platform cancels it: a tray note says so.
        const QString cancelled = QString::fromStdString(s.sim.EnqueueOrder(SimulatorFixture::kPizzaShop));
        QVERIFY(!cancelled.isEmpty());
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(StoredStatus(cancelled), int(osNew));
        QCOMPARE(Counts(s.main()), u"1/2/0"_s);
        QVERIFY(s.sim.CancelOnPlatform(cancelled.toStdString()));
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(StoredStatus(cancelled), int(osCanceledByPlatform));
        QCOMPARE(Counts(s.main()), u"0/2/1"_s);
        QStringList cancelNotes;
        alerts::TFrmTrayPopup* cancelNote = nullptr;
        for (alerts::TFrmTrayPopup* note : s.windows->trayPopups().Notes())
            if (note->MessageType() == mtCancelOrder) {
                cancelNotes << note->MessageText();
                cancelNote = note;
            }
        QCOMPARE(cancelNotes, QStringList{u"[%1]\r주문이 취소되었습니다."_s.arg(cancelled)});

        // A click on the note's text opens the cancelled order, closing an order window already open.
        s.main().SelectList(Main::ListProcessing);
        QVERIFY(OpenFromCard(s.main(), riderOrder));
        QTest::mouseClick(cancelNote->MessageLabel(), Qt::LeftButton);
        QTRY_COMPARE(window.TranId(), cancelled);
        QVERIFY(window.isVisible());
        QCOMPARE(window.OrderStatus(), int(osCanceledByPlatform));
        QTest::qWait(50); // the first window's close message has been handled by now
        QVERIFY(desk::frmBlackLayer->isVisible());
        window.CloseDetail();
        QTRY_VERIFY(!desk::frmBlackLayer->isVisible());

        // The accepted "qvs" order is printed from its card's print box.
        s.main().SelectList(Main::ListProcessing);
        PrintOnPseudoTerminal(pty);
        orders::TFrOrderItem* card = CardOf(tab, shopOrder);
        QVERIFY(card);
        QVERIFY(card->IsPrintLabelVisible());
        const int printsBefore = s.main().OrderLink().PrintClicksEnded();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->PrintBoxRect().center());
        QTRY_COMPARE_WITH_TIMEOUT(s.main().OrderLink().PrintClicksEnded(), printsBefore + 1, 10000);
        QCOMPARE(int(s.main().OrderLink().LastPrintResult()), int(TOrderPrintResult::Printed));
        const auto printed = [&pty] { return FromEucKr(pty.Received()); };
        QTRY_VERIFY2_WITH_TIMEOUT(printed().contains(u"[고객용]"_s) && printed().contains(u"[매장용]"_s) &&
                                      printed().contains(u"주문번호 : "_s + shopOrder),
                                  qPrintable(printed()), 10000);
        QVERIFY(window.isHidden());

        // The "qvs" order is finished from the order window of its in-progress card.
        QVERIFY(OpenFromCard(s.main(), shopOrder));
        QVERIFY(window.DoneBar()->isVisible());
        QVERIFY(window.AcceptButton()->isHidden() && window.DenyButton()->isHidden());
        QTest::mouseClick(window.DoneBar(), Qt::LeftButton);
        QTRY_VERIFY(window.isHidden());
        QCOMPARE(StoredStatus(shopOrder), int(osDone));
        QCOMPARE(ActionBodies(s.sim).size(), 3);
        const Json done = Json::parse(ActionBodies(s.sim).last().toStdString());
        QCOMPARE(done.value("tranid", ""), shopOrder.toStdString());
        QCOMPARE(done.value("ordstatus", ""), std::string("2"));
        QTRY_COMPARE(Counts(s.main()), u"0/1/2"_s);

        // Its phone and address are masked in the database file, read through a connection of its own.
        TDBHandler::TOptions options;
        options.UserNumber = QString::fromLatin1(SimulatorFixture::kDemoOwnerNo);
        options.KeyPrefix = AppInfo->AuthKeyPrefix();
        options.Folder = QFileInfo(DBHandler->FileName()).path();
        options.Mode = TDBHandler::TOpenMode::ReadOnly;
        TDBHandler file(options);
        const auto row = file.GetItem(shopOrder);
        QVERIFY(row);
        QCOMPARE(row->OrderStatus, int(osDone));
        const Json stored = file.ReadDocument(shopOrder, row->JSON);
        QCOMPARE(stored["dlvInfo"].value("phone", ""), std::string("010********"));
        QCOMPARE(QString::fromStdString(stored["dlvInfo"].value("addr", "")),
                 u"서울특별시 강남구 역삼동 123-45 ****"_s);
        QCOMPARE(stored.value("tranid", ""), shopOrder.toStdString());
    }
};

QTEST_MAIN(TestDeskStory)
#include "test_deskstory.moc"
