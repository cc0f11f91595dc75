// The day report in the desk as main() assembles it: two orders arrive by polling, one is accepted
// in the order window; the orders tab's "매출 요약" button shows their figures, prints them on the
// capture printer and saves them as CSV through the file dialog.

#include "DeskTestSupport.h"
#include "OrderDocs.h"
#include "OrderWindowSteps.h"
#include "desk/SalesReportPage.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "print/CurrentPrinter.h"
#include "print/EscPosHandler.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

#include <QFileDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;

namespace {

QStringList Simplified(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines)
        out << line.simplified();
    return out;
}

} // namespace

class TestDeskReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void reportShownPrintedAndSaved() {
        if (QTime::currentTime() < QTime(0, 5))
            QSKIP("the orders of a minute ago would fall on yesterday");
        // The figures count every order of the day: start from an empty store.
        QDir(TDBHandler::DatabaseFolder(QString::fromUtf8(SimulatorFixture::kDemoOwnerNo)))
            .removeRecursively();
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        QStringList printed;
        SetCurrentPrinter(std::make_unique<TESCPOSHandler>(&printed));
        AppInfo->SetUsePrinter(true);

        // A prepaid order and one paid in cash on delivery arrive.
        const QString stamp = QDateTime::currentDateTime().toString(u"MMddHHmmss"_s);
        const QString first = u"71"_s + stamp, second = u"72"_s + stamp;
        for (const QString& tranId : {first, second}) {
            nlohmann::ordered_json document =
                testing::NewOrderDoc(tranId, QDateTime::currentDateTime().addSecs(-60));
            document["mediaid"] = SimulatorFixture::kBunsikShop;
            if (tranId == second) {
                document["payInfo"]["prepost"] = "2";
                document["payInfo"]["method"] = "1";
                document["payInfo"]["pay"] = "23000";
            }
            QCOMPARE(s.sim.EnqueueOrderDocument(document), tranId.toStdString());
        }
        QVERIFY(PollOnce(s.main()));

        // The first is accepted with 30 minutes.
        AcceptWithThirtyMinutes(s.main(), first);
        if (QTest::currentTestFailed())
            return;

        // The fifth list button shows the page in place of the list.
        auto* button = s.main().findChild<QWidget*>(u"pnBtnReport"_s);
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        auto* page = qobject_cast<desk::TFrSalesReport*>(s.main().OrdersFrame()->ReportPage());
        QVERIFY(page);
        QVERIFY(page->isVisible());
        QVERIFY(!s.main().OrdersFrame()->ListBox()->isVisible());
        const TDayReport& report = page->Report();
        QCOMPARE(report.Day, QDate::currentDate());
        QCOMPARE(report.Group(TReportGroup::InProgress).Count, 1);
        QCOMPARE(report.Group(TReportGroup::InProgress).Amount, qint64(57000));
        QCOMPARE(report.Group(TReportGroup::Waiting).Count, 1);
        QCOMPARE(report.Group(TReportGroup::Waiting).Amount, qint64(23000));
        QCOMPARE(report.PayKind(TPayKind::Prepaid).Count, 1);
        // Accepted about a minute after its order time, as the accept time the desk kept says.
        QCOMPARE(report.WaitCounted, 1);
        QVERIFY2(report.AverageWaitSeconds >= 55 && report.AverageWaitSeconds < 300,
                 qPrintable(QString::number(report.AverageWaitSeconds)));
        QCOMPARE(report.Unreadable, 0);

        // "요약 인쇄" prints the report on the current printer.
        QTest::mouseClick(page->PrintButton(), Qt::LeftButton);
        const QStringList lines = Simplified(printed);
        QVERIFY2(lines.contains(u"영업일 : "_s + OrderDateText(QDate::currentDate())),
                 qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.contains(u"처리중 1건 57,000원"_s), qPrintable(lines.join(u'\n')));
        QVERIFY(lines.contains(u"전체 주문 2건 80,000원"_s));
        QVERIFY(lines.contains(u"만나서결제 현금 0건 0원"_s)); // the cash order still waits

        // "엑셀로 저장" asks where, starting in the Documents folder, and writes the file chosen.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"report.csv"_s);
        QTest::mouseClick(page->ExportButton(), Qt::LeftButton);
        QFileDialog* dialog = page->ExportDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().absolutePath(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // as the dialog's save button does
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray csv = file.readAll();
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QVERIFY(csv.contains(first.toUtf8() + ','));
        QVERIFY(csv.contains(second.toUtf8() + ','));
        QVERIFY(!csv.contains("01012345678"));

        // Another list puts the orders back in place of the page.
        s.main().SelectList(Main::ListWaiting);
        QVERIFY(!page->isVisible());
        QVERIFY(s.main().OrdersFrame()->ListBox()->isVisible());
        FreeCurrentPrinter();
        s.windows.reset();
    }
};

QTEST_MAIN(TestDeskReport)
#include "test_deskreport.moc"
