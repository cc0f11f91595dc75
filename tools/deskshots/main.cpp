// tav-deskshots: opens the desk's windows against a running server (the program folder's "Pref.ini"),
// logs in, and saves PNG screenshots of the login page, the orders tab, the settings tab, the
// message boxes, the three order lists, the order window with its accept, deny and cancel pages
// (accepting and finishing orders on the way), the order search, the day report, the printer setup with its
// port list (printing an order on the port named first in TAV_EXTRA_SERIAL_PORTS when one is given, a
// failed print at paper end and the question about receipts left unprinted after an outage), the shop
// information dialog, the tutorial, the four pages of the delivery-agency tab and the branch chat. With
// --tutorial-sources it also writes the four desk views the tutorial pages are drawn from
// (tools/artwork/make-desk-artwork). Run it with QT_QPA_PLATFORM=offscreen; scripts/screenshots sets
// everything up.
#include "alerts/MediaInfo.h"
#include "alerts/TrayPopup.h"
#include "alerts/TrayPopupList.h"
#include "alerts/Tutorial.h"
#include "chat/BranchChat.h"
#include "chat/ChatView.h"
#include "controls/QvCombo.h"
#include "core/AppInfo.h"
#include "delivery/DistAddr.h"
#include "delivery/KeyPads.h"
#include "delivery/RegOrderPage.h"
#include "delivery/RiderMain.h"
#include "desk/BlackLayer.h"
#include "desk/ConfirmMessage.h"
#include "desk/DeskPrinting.h"
#include "desk/DeskWatch.h"
#include "desk/DeskWindows.h"
#include "desk/ReadyCheck.h"
#include "desk/SalesReportPage.h"
#include "desk/StatusPopup.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "desk/orders/SearchOrderFrame.h"
#include "platform/Paths.h"
#include "print/PortList.h"
#include "print/PrintService.h"
#include "print/PrinterSetup.h"
#include "store/PrintJournal.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace tav;

namespace {

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Turns the loop until `done` answers true, at most `limitMs`.
bool WaitFor(const std::function<bool()>& done, int limitMs = 15000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        Wait(20);
    return done();
}

QCoro::Task<> Collect(QCoro::Task<bool> flow, std::shared_ptr<std::optional<bool>> result) {
    result->emplace(co_await std::move(flow));
}

// Runs an order window's action to its end; whether the order moved.
bool Finish(QCoro::Task<bool> flow) {
    auto result = std::make_shared<std::optional<bool>>();
    Collect(std::move(flow), result);
    return WaitFor([&result] { return result->has_value(); }) && **result;
}

// The main window with the windows laid over it (dim layer, boxes), as the owner sees them.
QImage Compose(QWidget& main, const QList<QWidget*>& over) {
    QImage image = main.grab().toImage();
    QPainter painter(&image);
    for (QWidget* window : over) {
        if (!window || !window->isVisible())
            continue;
        const QPoint at = window->geometry().topLeft() - main.geometry().topLeft();
        painter.setOpacity(window->windowOpacity());
        QPixmap picture = window->grab();
        if (!window->mask().isEmpty()) {
            QPixmap shaped(picture.size());
            shaped.fill(Qt::transparent);
            QPainter p(&shaped);
            p.setClipRegion(window->mask());
            p.drawPixmap(0, 0, picture);
            p.end();
            picture = shaped;
        }
        painter.drawPixmap(at, picture);
    }
    return image;
}

bool Save(const QImage& image, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    const bool ok = image.save(path);
    std::fprintf(stderr, "tav-deskshots: %s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    return ok;
}

// The desk with a tray note standing at its lower right corner, as on the owner's screen.
QImage WithTrayNote(desk::TFrmTavdeskMain& main, alerts::TTrayPopupList& tray) {
    if (tray.Notes().empty())
        tray.ShowNewOrder(0, QStringLiteral("새로운 주문이 있습니다."));
    Wait(700); // the note's slide and colour settle
    QImage image = Compose(main, {});
    const std::vector<alerts::TFrmTrayPopup*> notes = tray.Notes();
    if (!notes.empty()) {
        QPainter painter(&image);
        alerts::TFrmTrayPopup* note = notes.front();
        painter.drawPixmap(image.width() - note->width() - 16, image.height() - note->height() - 16,
                           note->grab());
    }
    return image;
}

// Shows a modal window of the desk over the dim layer and saves it once it stands.
int ShootModal(desk::TFrmTavdeskMain& main, QDialog* dialog, const std::function<void()>& show,
               const QString& out, const QString& name) {
    int failures = 0;
    QTimer::singleShot(300, dialog, [&, dialog] {
        failures += !Save(Compose(main, {desk::frmBlackLayer, dialog}), out, name);
        dialog->done(QDialog::Accepted);
    });
    main.ShowDimLayer();
    show();
    main.HideDimLayer();
    return failures;
}

// Opens the first card of the list shown in the order window, as a click on it would.
orders::TFrmOrderDetail* OpenFirstCard(desk::TFrmTavdeskMain& main) {
    const auto cards = main.OrdersFrame()->Cards();
    if (cards.empty())
        return nullptr;
    main.OrdersFrame()->OrderDetailClick(cards.front());
    orders::TFrmOrderDetail* window = main.OrderWindow();
    // The window opens once the server's cancellation check answered.
    if (!WaitFor([window] { return window->isVisible(); }, 5000))
        return nullptr;
    Wait(300);
    return window;
}

// The three lists and the order window's pages, moving orders on with the window's own actions.
int ShootOrders(desk::TFrmTavdeskMain& main, const QString& out, const QString& sources) {
    using Main = desk::TFrmTavdeskMain;
    int failures = 0;
    const auto shot = [&](const QString& name) {
        failures += !Save(Compose(main, {desk::frmBlackLayer, main.OrderWindow()}), out, name);
    };
    main.SelectList(Main::ListWaiting);
    Wait(200);
    orders::TFrmOrderDetail* window = OpenFirstCard(main);
    if (!window) {
        std::fprintf(stderr, "tav-deskshots: no waiting order could be opened\n");
        return 1;
    }
    shot(QStringLiteral("07-order-window.png"));
    window->btnAcceptClick();
    Wait(100);
    shot(QStringLiteral("08-order-accept.png"));
    if (!sources.isEmpty())
        failures += !Save(Compose(main, {desk::frmBlackLayer, main.OrderWindow()}), sources,
                          QStringLiteral("tutorial-3-time-choice.png"));
    window->BackToOrderPage();
    window->btnDenyClick();
    Wait(100);
    shot(QStringLiteral("09-order-deny.png"));
    window->BackToOrderPage();
    failures += !Finish(window->ProcessAccecptOrder(30));
    Wait(300);
    // A second accepted order stays in progress after the first is finished.
    if ((window = OpenFirstCard(main)))
        failures += !Finish(window->ProcessAccecptOrder(20));
    Wait(300);
    main.SelectList(Main::ListProcessing);
    Wait(200);
    shot(QStringLiteral("10-list-in-progress.png"));
    if (!(window = OpenFirstCard(main)))
        return failures + 1;
    window->btnCancelClick();
    Wait(100);
    shot(QStringLiteral("11-order-cancel.png"));
    window->BackToOrderPage();
    failures += !Finish(window->ProcessDoneOrder());
    Wait(300);
    main.SelectList(Main::ListDone);
    Wait(200);
    shot(QStringLiteral("12-list-done.png"));
    main.SelectList(Main::ListWaiting);
    Wait(200);
    shot(QStringLiteral("13-list-waiting.png"));
    // The order search with today's orders, newest at the top.
    main.SelectList(Main::ListSearch);
    if (orders::TFrSearchOrder* search = main.OrdersFrame()->SearchFrame()) {
        search->btnSearchClick();
        Wait(200);
        shot(QStringLiteral("14-order-search.png"));
    } else {
        ++failures;
    }
    // The day's takings of the orders handled above.
    main.SelectList(Main::ListReport);
    Wait(200);
    if (main.OrdersFrame()->ReportPage() && main.OrdersFrame()->ReportPage()->isVisible())
        shot(QStringLiteral("24-sales-report.png"));
    else
        ++failures;
    return failures;
}

// The printer setup with its port list open; then the port is saved, printing switched on and the
// first order in progress printed from its card.
// The virtual printer switched to paper end through the file named in TAV_PRINTER_MODE (the demo's
// printer-mode pipe): a card print fails, its card is marked "인쇄 실패"; then the paper is back.
void SwitchPrinter(const char* mode) {
    QFile control(qEnvironmentVariable("TAV_PRINTER_MODE"));
    if (control.open(QIODevice::WriteOnly | QIODevice::Append)) {
        control.write(mode);
        control.write("\n");
    }
}

int ShootPaperEnd(desk::TFrmTavdeskMain& main, const QString& out) {
    if (qEnvironmentVariable("TAV_PRINTER_MODE").isEmpty())
        return 0;
    SwitchPrinter("paper-end");
    Wait(300);
    const auto cards = main.OrdersFrame()->Cards();
    if (cards.empty())
        return 1;
    const int printsBefore = main.OrderLink().PrintClicksEnded();
    main.OrderLink().OrderPrintClick(cards.front());
    const bool ended =
        WaitFor([&main, printsBefore] { return main.OrderLink().PrintClicksEnded() > printsBefore; });
    Wait(300);
    const bool saved = Save(Compose(main, {}), out, QStringLiteral("29-print-failed-mark.png"));
    SwitchPrinter("ready");
    Wait(500);
    return ended && main.OrderLink().LastPrintResult() == TOrderPrintResult::Failed && saved ? 0 : 1;
}

// After an outage: two copies queued 45 minutes ago are not printed by themselves; the owner gets
// the one question the desk asks after a login, and answers no.
int ShootLeftoverQuestion(desk::TFrmTavdeskMain& main, TPrintService& service, const QString& out) {
    if (qEnvironmentVariable("TAV_PRINTER_MODE").isEmpty())
        return 0;
    TPrintJournal* journal = service.Journal();
    main.SelectList(desk::TFrmTavdeskMain::ListProcessing);
    Wait(200);
    const auto cards = main.OrdersFrame()->Cards();
    if (!journal || cards.empty())
        return 1;
    journal->Queue(cards.front()->TranId(), {TPrintJob::Customer, TPrintJob::Store}, TPrintJob::Automatic,
                   QDateTime::currentDateTime().addSecs(-45 * 60));
    desk::ResumeLeftoverPrints(&main, &service);
    if (!WaitFor([] { return desk::FrmBConfirmMessage->isVisible(); }))
        return 1;
    Wait(300);
    const bool saved = Save(Compose(main, {desk::frmBlackLayer, desk::FrmBConfirmMessage}), out,
                            QStringLiteral("30-print-leftovers-question.png"));
    desk::FrmBConfirmMessage->done(desk::TFrmBConfirmMessage::mrCancel);
    Wait(300);
    return saved ? 0 : 1;
}

int ShootPrinting(desk::TFrmTavdeskMain& main, const QString& out) {
    using Main = desk::TFrmTavdeskMain;
    const QString port = qEnvironmentVariable(kExtraSerialPortsVariable).section(QLatin1Char(':'), 0, 0);
    int failures = 0;
    main.SelectTab(Main::ConfigTab);
    Wait(200);
    QTimer::singleShot(400, &main, [&] {
        frmPrinterTest->cbComPort->DropDown();
        Wait(300);
        failures +=
            !Save(Compose(main, {desk::frmBlackLayer, frmPrinterTest, frmPrinterTest->cbComPort->Menu()}),
                  out, QStringLiteral("15-printer-setup.png"));
        frmPrinterTest->cbComPort->Menu()->hide();
        if (port.isEmpty()) {
            frmPrinterTest->imgCloseClick();
            return;
        }
        frmPrinterTest->cbComPort->SetText(port);
        // Saved even when nothing changed (the button is then disabled): the demo's settings persist.
        frmPrinterTest->btnSaveClick();
    });
    main.ShowDimLayer();
    const bool saved = main.Links().ShowPrinterSetup && main.Links().ShowPrinterSetup(&main);
    main.HideDimLayer();
    if (port.isEmpty())
        return failures;
    if (!saved || !AppInfo)
        return failures + 1;
    AppInfo->SetUsePrinter(true);
    main.SelectTab(Main::OrdersTab);
    main.SelectList(Main::ListProcessing);
    Wait(200);
    const auto cards = main.OrdersFrame()->Cards();
    if (cards.empty())
        return failures + 1;
    const int printsBefore = main.OrderLink().PrintClicksEnded();
    main.OrderLink().OrderPrintClick(cards.front());
    const bool ended =
        WaitFor([&main, printsBefore] { return main.OrderLink().PrintClicksEnded() > printsBefore; });
    failures += ended && main.OrderLink().LastPrintResult() == TOrderPrintResult::Printed ? 0 : 1;
    failures += ShootPaperEnd(main, out);
    // Then the day report, as "요약 인쇄" prints it: the last paper of the run.
    Wait(500);
    main.SelectList(Main::ListReport);
    auto* report = qobject_cast<desk::TFrSalesReport*>(main.OrdersFrame()->ReportPage());
    const TOrderPrintResult printed = report ? report->btnPrintClick() : TOrderPrintResult::NotACard;
    return failures + (printed == TOrderPrintResult::Printed || printed == TOrderPrintResult::Queued ? 0 : 1);
}

// The branch chat as the delivery-agency tab's "메세지" opens it, once its conversation has arrived.
int ShootBranchChat(desk::TFrmTavdeskMain& main, chat::TBranchChat& branchChat, const QString& out) {
    // The owner's registration and the rooms' refresh run on their own after the login.
    for (int i = 0; i < 100 && !branchChat.HasChat(); ++i)
        Wait(100);
    if (!branchChat.HasChat()) {
        std::fprintf(stderr, "tav-deskshots: no chat service in Pref.ini, no branch chat picture\n");
        return 1;
    }
    branchChat.CheckNewMessage();
    for (int i = 0; i < 100 && branchChat.Refreshing(); ++i)
        Wait(100);
    struct TOpened {
        bool Ended = false;
        bool Opened = false;
    };
    const auto opened = std::make_shared<TOpened>();
    main.ShowDimLayer();
    branchChat.OpenBranchChat(&main).then([opened](bool result) {
        opened->Opened = result;
        opened->Ended = true;
    });
    int failures = 1;
    if (opened->Ended && !opened->Opened) {
        std::fprintf(stderr, "tav-deskshots: no branch channel known\n");
    } else {
        Wait(1500);
        if (chat::TDlgBranchChat* dialog = branchChat.ChatMessageList().Find(branchChat.BranchChannel())) {
            dialog->ChatCtrl()->Scroll(chat::TQvChatConrol::sbTop); // both days in view
            Wait(100);
            failures = !Save(Compose(main, {desk::frmBlackLayer, dialog}), out,
                             QStringLiteral("19-branch-chat.png"));
            dialog->close();
        }
        for (int i = 0; i < 100 && !opened->Ended; ++i)
            Wait(50);
    }
    main.HideDimLayer();
    return failures;
}

// The delivery-agency tab's four pages; the registration page with an address typed on its key pad.
int ShootDelivery(desk::TFrmTavdeskMain& main, const QString& out) {
    if (!main.findChild<QWidget*>(QStringLiteral("pnTabDelivery"))->isVisible()) {
        std::fprintf(stderr, "tav-deskshots: the delivery-agency tab is not shown\n");
        return 1;
    }
    main.SelectTab(desk::TFrmTavdeskMain::DeliveryTab); // builds the tab's frame the first time
    delivery::TFrRiderMain* frame = main.DeliveryFrame();
    if (!frame) {
        std::fprintf(stderr, "tav-deskshots: the delivery-agency tab has no frame\n");
        return 1;
    }
    const QString names[4] = {
        QStringLiteral("20-delivery-list.png"), QStringLiteral("21-delivery-register.png"),
        QStringLiteral("22-delivery-find-order.png"), QStringLiteral("23-delivery-card-history.png")};
    int failures = 0;
    for (int page = 0; page < 4; ++page) {
        frame->SelectPage(page);
        if (page == delivery::TFrRiderMain::rpRegOrder) {
            delivery::TFrRegOrderPage* reg = frame->RegOrderPage();
            reg->AddressEditor()->JibunField()->setFocus();
            for (const char* key : {"1", "2", "-", "3", "공백", "번지"})
                reg->AddressPad()->PressKey(QString::fromUtf8(key));
        }
        Wait(200);
        failures += !Save(Compose(main, {}), out, names[page]);
    }
    frame->SelectPage(delivery::TFrRiderMain::rpDelivering);
    return failures;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("NanumBarunGothic"), 10));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("program-folder"), QStringLiteral("folder with Pref.ini and Resources/"),
                      QStringLiteral("dir")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("folder for the PNG files"), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("login id"), QStringLiteral("id")});
    parser.addOption(
        {QStringLiteral("password"), QStringLiteral("login password"), QStringLiteral("password")});
    parser.addOption({QStringLiteral("tutorial-sources"),
                      QStringLiteral("folder for the desk views the tutorial pages are drawn from"),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("stop-server-pid"),
                      QStringLiteral("process id of the order server simulator: stopped at the end, for the "
                                     "status line of an unreachable server"),
                      QStringLiteral("pid")});
    parser.process(app);
    const QString sources = parser.value(QStringLiteral("tutorial-sources"));
    if (!sources.isEmpty() && !QDir().mkpath(sources)) {
        std::fprintf(stderr, "tav-deskshots: cannot make %s\n", qPrintable(sources));
        return 2;
    }
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty() || !QDir().mkpath(out)) {
        std::fprintf(stderr, "tav-deskshots: --out is required\n");
        return 2;
    }
    if (parser.isSet(QStringLiteral("program-folder")))
        platform::SetProgramFolderOverride(parser.value(QStringLiteral("program-folder")));

    desk::DeskWindows windows;
    desk::TFrmTavdeskMain& main = windows.main();
    main.setGeometry(0, 0, 1024, 768);
    main.show();
    Wait(300); // first show and the auto-login tick
    int failures = 0;
    failures += !Save(Compose(main, {}), out, QStringLiteral("01-login.png"));

    main.IdEdit()->setText(parser.value(QStringLiteral("user")));
    main.PasswordEdit()->setText(parser.value(QStringLiteral("password")));
    if (!sources.isEmpty())
        failures += !Save(Compose(main, {}), sources, QStringLiteral("tutorial-1-login.png"));
    // The tutorial is shot below, on purpose; the login does not open it (and records nothing).
    main.Links().ShowTutorial = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
    main.lbOkClick();
    for (int waited = 0; main.LoginRunning() && waited < 30000; waited += 50)
        Wait(50);
    if (main.CurrentPage() != desk::TFrmTavdeskMain::MainPage) {
        std::fprintf(stderr, "tav-deskshots: login failed: %s\n", qPrintable(main.LoginMessage()));
        Save(Compose(main, {}), out, QStringLiteral("01-login-failed.png"));
        return 1;
    }
    // Let the polling cycle bring the first orders in.
    QElapsedTimer waited;
    waited.start();
    while (main.CountText(desk::TFrmTavdeskMain::ListWaiting).toInt() < 4 && waited.elapsed() < 40000)
        Wait(250);
    failures += !Save(Compose(main, {}), out, QStringLiteral("02-orders.png"));
    if (!sources.isEmpty())
        failures += !Save(WithTrayNote(main, windows.trayPopups()), sources,
                          QStringLiteral("tutorial-2-new-order.png"));
    windows.trayPopups().CloseAllTray();
    // The status line under the lists (the first cycles answered), and the ready-for-service check the
    // login opened.
    failures += !Save(Compose(main, {}), out, QStringLiteral("26-status-line-green.png"));
    if (desk::TFrmReadyCheck* ready = windows.watch().ReadyCheck()) {
        Wait(500); // its printer and sound lines answered
        failures += !Save(Compose(main, {ready}), out, QStringLiteral("27-ready-check.png"));
        ready->close();
    }

    main.SelectTab(desk::TFrmTavdeskMain::ConfigTab);
    Wait(200);
    failures += !Save(Compose(main, {}), out, QStringLiteral("03-settings.png"));
    if (!sources.isEmpty())
        failures += !Save(Compose(main, {}), sources, QStringLiteral("tutorial-4-settings.png"));

    // "운영정보" from the settings tab, and the tutorial on its second page.
    auto* mediaInfo = main.findChild<alerts::TFrmMediaInfo*>();
    failures += ShootModal(
        main, mediaInfo, [&] { mediaInfo->ShowMediaInfo(&main); }, out, QStringLiteral("17-shop-info.png"));
    auto* tutorial = main.findChild<alerts::TFrmTutorial*>();
    tutorial->SetActivePage(1);
    failures += ShootModal(
        main, tutorial,
        [&] {
            // Opened over the desk, not run in a loop of its own: the shot is taken while it shows.
            tutorial->ShowTutorial(&main);
            Wait(600);
        },
        out, QStringLiteral("18-tutorial.png"));

    // The close question over the dim layer.
    QTimer::singleShot(300, &main, [&] {
        failures += !Save(Compose(main, {desk::frmBlackLayer, desk::FrmBConfirmMessage}), out,
                          QStringLiteral("04-close-question.png"));
        desk::FrmBConfirmMessage->done(desk::TFrmBConfirmMessage::mrCancel);
    });
    main.ShowDimLayer();
    desk::FrmBConfirmMessage->ShowConfirm(QStringLiteral("PC 접수를 종료하시겠습니까?"),
                                          QStringLiteral("PC 접수"));
    main.HideDimLayer();

    // An alert.
    QTimer::singleShot(300, &main, [&] {
        failures += !Save(Compose(main, {desk::frmBlackLayer, desk::FrmBConfirmMessage}), out,
                          QStringLiteral("05-alert.png"));
        desk::FrmBConfirmMessage->done(desk::TFrmBConfirmMessage::mrOk);
    });
    main.ShowDimLayer();
    desk::FrmBConfirmMessage->ShowAlert(
        QStringLiteral("PC접수는 바로결제 승인 후\r이용이 가능합니다.\r승인시까지\r조금만 기다려주세요."),
        QStringLiteral("PC 접수"));
    main.HideDimLayer();

    // The status popup.
    main.SelectTab(desk::TFrmTavdeskMain::OrdersTab);
    main.ShowStatus(QStringLiteral("인터넷 연결 후 다시 시도해주세요.\r(10061)"), 30);
    Wait(200);
    failures += !Save(Compose(main, {desk::FrmStatusPopup}), out, QStringLiteral("06-status-popup.png"));
    desk::FrmStatusPopup->hide();

    failures += ShootOrders(main, out, sources);
    failures += ShootPrinting(main, out);
    failures += ShootLeftoverQuestion(main, windows.printService(), out);
    failures += ShootDelivery(main, out);
    failures += ShootBranchChat(main, windows.branchChat(), out);

    // The order server goes away: three cycles later the line is red and the owner has a tray note.
    const qint64 serverPid = parser.value(QStringLiteral("stop-server-pid")).toLongLong();
    if (serverPid > 0) {
        windows.trayPopups().CloseAllTray();
        main.SelectTab(desk::TFrmTavdeskMain::OrdersTab);
        main.SelectList(desk::TFrmTavdeskMain::ListWaiting);
        ::kill(static_cast<pid_t>(serverPid), SIGTERM);
        const auto down = [&windows] {
            return windows.watch().Server().FailedInRow() >= desk::TServerState::kFailedCyclesForRed;
        };
        if (WaitFor(down, 200000)) {
            Wait(1200); // the line's next refresh
            failures += !Save(WithTrayNote(main, windows.trayPopups()), out,
                              QStringLiteral("28-status-line-red.png"));
        } else {
            std::fprintf(stderr, "tav-deskshots: the status line did not turn red\n");
            ++failures;
        }
    }

    main.SetSkipCloseQuestion(true);
    main.close();
    return failures == 0 ? 0 : 1;
}
