// A long shift at the counter in minutes: the desk as main() assembles it (DeskWindows), offscreen,
// logged in against the order server simulator over real HTTPS, while the bench plays the owner.
// Orders arrive at a high rate; the 1-second poll tick is driven by the bench so that a cycle runs
// after every owner step, and a fixed clock (the simulator's clock kept in step) moves ten minutes
// per round, so that reminders, auto-commit after 180 minutes and day changes happen as in a shift.
// Every new order is opened (cancellation check) and accepted with a time, or denied, or left
// until the platform cancels it; accepted orders are printed on a capture printer; "qveatout"
// orders are carried by riders 11, 12, 13 and finished by auto-commit, "qvs" orders are finished
// by the owner. Tray notes are clicked away; the done list and the order search are opened now
// and then. Each owner step waits, handling events, until the desk's coroutine steps it started
// have ended (the cycle, the cancellation check, the action, the print). Every 500 orders it prints
// what the process holds and where the time on the wall went per order; at the end it checks the
// database.
//
// Usage: soak_shift [orders] [report every]   (default 5000 and 500; fewer orders for a quick run)

#include "BenchDesk.h"
#include "ProcessFigures.h"
#include "alerts/TrayPopup.h"
#include "alerts/TrayPopupList.h"
#include "core/AppInfo.h"
#include "desk/DeskWindows.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "desk/orders/SearchOrderFrame.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "print/CurrentPrinter.h"
#include "print/EscPosHandler.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <sqlite3.h>

using namespace tav;
using Main = desk::TFrmTavdeskMain;
using Json = nlohmann::ordered_json;
using test::SimulatorFixture;

namespace {

constexpr int kRoundSeconds = 600;  // the clock moves ten minutes per round
constexpr int kOpenListsEvery = 40; // rounds
const char* const kShops[] = {SimulatorFixture::kChickenShop, SimulatorFixture::kBunsikShop,
                              SimulatorFixture::kPizzaShop};

double Ms(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Lets posted events (window close messages, deferred deletes) run.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// CPU time of the calling (user-interface) thread in milliseconds: the desk's own work, which other
// programs on a shared machine do not stretch as they stretch the time on the wall.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The machine's load over the last minute, as the kernel gives it; the soak shares the machine.
QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 0);
}

// One kind of timing, on the wall and in CPU time: the last one, and the average since the last
// report.
struct TTimes {
    struct TPair {
        double Wall = 0;
        double Cpu = 0;
    };
    TPair Last;
    TPair Sum;
    int Count = 0;
    TPair AtFirstReport; // the average reported first (after the warm-up)
    TPair AtLastReport;

    // Starts one timing; Stop() adds it.
    void Start() {
        FWall.start();
        FCpuStart = ThreadCpuMs();
    }
    void Stop() {
        Last = {Ms(FWall), ThreadCpuMs() - FCpuStart};
        Sum.Wall += Last.Wall;
        Sum.Cpu += Last.Cpu;
        ++Count;
    }
    TPair Average() const { return Count ? TPair{Sum.Wall / Count, Sum.Cpu / Count} : TPair{}; }
    // Keeps the average for the targets and starts the next one.
    void Reported(bool first) {
        if (first)
            AtFirstReport = Average();
        AtLastReport = Average();
        Sum = {};
        Count = 0;
    }

private:
    QElapsedTimer FWall;
    double FCpuStart = 0;
};

// Where a round's time on the wall goes: the phase entered last takes the time until the next.
enum class TPhase { Simulator, Cycle, Ticks, OpenAndAnswer, Print, Finish, Lists, Count };
const char* const kPhaseNames[] = {"simulator", "cycle", "ticks", "open+answer", "print", "done", "lists"};

class TPhaseClock {
public:
    void Enter(TPhase phase) {
        if (FTimer.isValid())
            FMs[int(FCurrent)] += Ms(FTimer);
        FTimer.start();
        FCurrent = phase;
    }
    // "phase ms, ..." per order over the orders since the last Take, and starts again.
    QString Take(int orders) {
        Enter(FCurrent);
        QString text;
        double total = 0;
        for (double ms : FMs)
            total += ms;
        const double per = orders > 0 ? 1.0 / orders : 0.0;
        text = QStringLiteral("%1 ms/order (").arg(total * per, 0, 'f', 0);
        for (int i = 0; i < int(TPhase::Count); ++i)
            text += QStringLiteral("%1%2 %3")
                        .arg(i ? QStringLiteral(", ") : QString(), QLatin1String(kPhaseNames[i]))
                        .arg(FMs[i] * per, 0, 'f', 0);
        FMs.fill(0);
        return text + QLatin1Char(')');
    }

private:
    QElapsedTimer FTimer;
    TPhase FCurrent = TPhase::Simulator;
    std::array<double, int(TPhase::Count)> FMs{};
};

enum class TPlan { Accept, Deny, PlatformCancel };

struct TOrder {
    QString TranId;
    bool Rider = false; // "qveatout": riders carry it, auto-commit finishes it
    TPlan Plan = TPlan::Accept;
    int Expected = osNew;
    int RiderStage = 0; // rider documents queued so far
    bool Printed = false;
    bool OwnerDone = false;
};

class Soak {
public:
    Soak(int target, int reportEvery) : FTarget(target), FReportEvery(reportEvery) {}

    int Run();

private:
    bool Start();
    void Round();
    void Poll();
    void AutoCommitTick();
    void CloseTrayNotes();
    void HandleWaiting();
    void HandleProcessing();
    void OpenListsNowAndThen();
    // True once the order tab's step, the order window's action and the order turn have ended.
    bool StepEnded();
    orders::TFrOrderItem* CardFor(const QString& tranId);
    bool OpenFromCard(const QString& tranId);
    bool Accept();
    bool Deny();
    void MoveClock(int seconds);
    void Report(bool force = false);
    int FinalChecks();

    Main& main() { return FDesk.main(); }
    orders::TFrOrdersTab& tab() { return *main().OrdersFrame(); }
    orders::TFrmOrderDetail& window() { return *main().OrderWindow(); }

    int FTarget;
    int FReportEvery;
    int FRound = 0;
    int FHandedOut = 0;
    int FNextReport = 0;
    int FFailures = 0;
    QDateTime FStartReal;
    platform::FixedClock FClock{QDateTime::currentDateTime()};
    std::unique_ptr<platform::ScopedClock> FScopedClock;
    bench::BenchDesk FDesk;
    SimulatorFixture& FSim = FDesk.Sim;
    QStringList FPrinted; // the capture printer's lines of the last receipt
    std::map<QString, TOrder> FOrders;
    std::vector<QString> FCancelNextRound;
    TPhaseClock FPhases;
    int FOrdersAtLastReport = 0;
    TTimes FCycle;   // the poll cycles
    TTimes FRebuild; // the waiting list's rebuilds
    int FLastRebuildCards = 0;
    double FLastDoneMs = 0;
    int FLastDoneCards = 0;
    double FLastSearchMs = 0;
    int FLastSearchRows = 0;
    int FNotesClosed = 0;
    int FPrints = 0;
    int FAutoCommitted = 0;
    bool FHaveBase = false;
    bench::Figures FBase;
    bench::Figures FLast;
    std::vector<std::string> FProblems;

    void Problem(const std::string& text) {
        if (FProblems.size() < 50)
            FProblems.push_back(text);
        ++FFailures;
    }
};

bool Soak::Start() {
    FStartReal = QDateTime::currentDateTime();
    // The shift starts at 10:00 of the day after today, so that the simulator's clock (moved with
    // ours) never goes back.
    FClock.set(QDateTime(QDate::currentDate().addDays(1), QTime(10, 0)));
    const bool started = FDesk.Start([this] {
        FScopedClock = std::make_unique<platform::ScopedClock>(FClock);
        MoveClock(0);
    });
    if (!started)
        return false;
    AppInfo->SetUsePrinter(true);
    AppInfo->SetAutoCancelWarn(5);
    SetCurrentPrinter(std::make_unique<TESCPOSHandler>(&FPrinted));
    if (!FDesk.Login())
        return false;
    // The bench drives the poll and auto-commit ticks itself, one cycle per round.
    main().PollTimer().stop();
    main().AutoCommitTimer().stop();
    return true;
}

void Soak::MoveClock(int seconds) {
    FClock.advanceSeconds(seconds);
    const qint64 offset = QDateTime::currentDateTime().secsTo(FClock.now());
    if (FSim.Control("PUT", "clock", Json{{"offset_seconds", offset}}).Status != 200)
        Problem("the simulator's clock did not move");
}

void Soak::Poll() {
    const int before = main().CyclesRun();
    // The ticks that only count down, then the one that starts the cycle; timed to the cycle's end
    // (it goes on from the events handled while it waits for the server).
    for (int tick = 0; tick <= 40 && main().PollCountdown() > 0; ++tick)
        main().tmCheckNewOrderTimer();
    FCycle.Start();
    main().tmCheckNewOrderTimer();
    const bool ended = bench::WaitUntil([this] { return !main().CycleRunning(); }, 60000);
    FCycle.Stop();
    if (main().CyclesRun() != before + 1)
        Problem("a poll cycle did not run");
    if (!ended)
        Problem("a poll cycle did not end within a minute");
    Settle();
}

void Soak::AutoCommitTick() {
    for (int tick = 0; tick < 60; ++tick)
        main().tmAutoCommitTimer();
    Settle();
}

void Soak::CloseTrayNotes() {
    for (alerts::TFrmTrayPopup* note : FDesk.Windows->trayPopups().Notes()) {
        if (!note->isVisible())
            continue;
        QTest::mouseClick(note->CloseMark(), Qt::LeftButton);
        ++FNotesClosed;
    }
    Settle();
}

bool Soak::StepEnded() {
    return tab().isEnabled() && !main().OrderLink().RequestRunning() && !window().ActionRunning();
}

orders::TFrOrderItem* Soak::CardFor(const QString& tranId) {
    for (orders::TFrOrderItem* card : tab().Cards())
        if (card->TranId() == tranId)
            return card;
    return nullptr;
}

bool Soak::OpenFromCard(const QString& tranId) {
    orders::TFrOrderItem* card = CardFor(tranId);
    if (!card)
        return false;
    // The window opens once the cancellation check has answered.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(300, 60));
    bench::WaitUntil([this] { return StepEnded(); });
    return window().isVisible() && window().TranId() == tranId;
}

bool Soak::Accept() {
    window().btnAcceptClick();
    QPushButton* chosen = nullptr;
    for (int i = 0; i < orders::kTimeButtonCount && !chosen; ++i)
        if (window().TimeButton(i)->isVisible() && window().TimeButton(i)->isEnabled())
            chosen = window().TimeButton(i);
    if (chosen) {
        QTest::mouseClick(chosen, Qt::LeftButton);
    } else {
        window().TypedTime()->clear();
        QTest::keyClicks(window().TypedTime(), QStringLiteral("30"));
        QTest::mouseClick(window().TypedTimeConfirm(), Qt::LeftButton);
    }
    return bench::WaitUntil([this] { return window().isHidden() && StepEnded(); });
}

bool Soak::Deny() {
    window().btnDenyClick();
    QTest::mouseClick(window().DenyReasonButton(0), Qt::LeftButton);
    return bench::WaitUntil([this] { return window().isHidden() && StepEnded(); });
}

void Soak::HandleWaiting() {
    FPhases.Enter(TPhase::OpenAndAnswer);
    FRebuild.Start();
    main().SelectTab(Main::OrdersTab);
    main().SelectList(Main::ListWaiting);
    FRebuild.Stop();
    FLastRebuildCards = int(tab().Cards().size());

    QStringList waiting;
    for (const orders::TFrOrderItem* card : tab().Cards())
        waiting << card->TranId();
    for (const QString& tranId : waiting) {
        auto found = FOrders.find(tranId);
        if (found == FOrders.end()) {
            Problem("a waiting card of an order the simulator did not hand out: " + tranId.toStdString());
            continue;
        }
        TOrder& order = found->second;
        if (order.Plan == TPlan::PlatformCancel) {
            if (order.Expected == osNew) {
                FCancelNextRound.push_back(tranId);
                order.Expected = osCanceledByPlatform;
            }
            continue;
        }
        if (order.Expected != osNew)
            continue;
        if (!OpenFromCard(tranId)) {
            Problem("the order window did not open for " + tranId.toStdString());
            continue;
        }
        const bool moved = order.Plan == TPlan::Deny ? Deny() : Accept();
        if (!moved) {
            Problem("the order window stayed open for " + tranId.toStdString());
            window().CloseDetail();
        }
        order.Expected = order.Plan == TPlan::Deny ? osDenied : osAccepted;
        Settle();
    }
}

void Soak::HandleProcessing() {
    FPhases.Enter(TPhase::Simulator);
    // The rider documents of the "qveatout" orders, one stage per round.
    for (auto& [tranId, order] : FOrders) {
        if (!order.Rider || order.Expected != osAccepted || order.RiderStage >= 3)
            continue;
        const int state = osRiderAssigned + order.RiderStage;
        if (order.RiderStage == 0 || order.Printed) {
            if (!FSim.SetRiderState(tranId.toStdString(), state))
                Problem("the simulator did not take a rider state");
            ++order.RiderStage;
        }
    }
    bool printing = false;
    bool finishing = false;
    for (const auto& [tranId, order] : FOrders) {
        printing = printing || (order.Expected == osAccepted && !order.Printed);
        finishing =
            finishing || (!order.Rider && order.Expected == osAccepted && order.Printed && !order.OwnerDone);
    }
    if (!printing && !finishing)
        return;
    FPhases.Enter(TPhase::Print);
    main().SelectList(Main::ListProcessing);
    QStringList finishNow;
    QStringList printNow;
    for (const orders::TFrOrderItem* card : tab().Cards()) {
        auto found = FOrders.find(card->TranId());
        if (found == FOrders.end())
            continue;
        const TOrder& order = found->second;
        if (!order.Printed)
            printNow << order.TranId;
        else if (!order.Rider && !order.OwnerDone)
            finishNow << order.TranId;
    }
    // Each card is looked up when it is clicked: the list may be rebuilt while a print runs.
    for (const QString& tranId : printNow) {
        TOrder& order = FOrders[tranId];
        orders::TFrOrderItem* card = CardFor(tranId);
        if (!card) {
            Problem("no card to print " + tranId.toStdString());
            continue;
        }
        FPrinted.clear();
        const int printsEnded = main().OrderLink().PrintClicksEnded();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->PrintBoxRect().center());
        bench::WaitUntil([&] { return main().OrderLink().PrintClicksEnded() > printsEnded && StepEnded(); });
        if (main().OrderLink().LastPrintResult() != TOrderPrintResult::Printed ||
            !FPrinted.join(QLatin1Char('\n')).contains(order.TranId))
            Problem("a receipt was not printed for " + order.TranId.toStdString());
        FPrinted.clear();
        order.Printed = true;
        ++FPrints;
        Settle();
    }
    // "qvs" orders printed in an earlier round are finished now.
    FPhases.Enter(TPhase::Finish);
    for (const QString& tranId : finishNow) {
        TOrder& order = FOrders[tranId];
        if (!OpenFromCard(tranId)) {
            Problem("the order window did not open to finish " + tranId.toStdString());
            continue;
        }
        QTest::mouseClick(window().DoneBar(), Qt::LeftButton);
        if (!bench::WaitUntil([this] { return window().isHidden() && StepEnded(); })) {
            Problem("the order window stayed open after done for " + tranId.toStdString());
            window().CloseDetail();
        }
        order.OwnerDone = true;
        order.Expected = osDone;
        Settle();
    }
}

void Soak::OpenListsNowAndThen() {
    if (FRound % kOpenListsEvery != 0)
        return;
    QElapsedTimer timer;
    timer.start();
    main().SelectList(Main::ListDone);
    FLastDoneMs = Ms(timer);
    FLastDoneCards = int(tab().Cards().size());
    main().SelectList(Main::ListSearch);
    if (orders::TFrSearchOrder* search = tab().SearchFrame()) {
        timer.restart();
        QTest::mouseClick(search->SearchButton(), Qt::LeftButton);
        FLastSearchMs = Ms(timer);
        FLastSearchRows = int(search->Rows().size());
    } else {
        Problem("the order search did not open");
    }
    main().SelectTab(Main::ConfigTab);
    main().SelectTab(Main::OrdersTab);
    main().SelectList(Main::ListWaiting);
    Settle();
}

void Soak::Round() {
    ++FRound;
    FPhases.Enter(TPhase::Simulator);
    MoveClock(kRoundSeconds);
    for (const QString& tranId : FCancelNextRound)
        if (!FSim.CancelOnPlatform(tranId.toStdString()))
            Problem("the simulator did not cancel " + tranId.toStdString());
    FCancelNextRound.clear();

    const int arriving = std::min(1 + FRound % 3, FTarget - FHandedOut);
    for (int i = 0; i < arriving; ++i) {
        const int n = FHandedOut + i;
        const char* shop = kShops[n % 3];
        const QString tranId = QString::fromStdString(FSim.EnqueueOrder(shop));
        if (tranId.isEmpty()) {
            Problem("the simulator did not queue an order");
            continue;
        }
        TOrder order;
        order.TranId = tranId;
        order.Rider = shop != SimulatorFixture::kBunsikShop;
        order.Plan = n % 19 == 7 ? TPlan::Deny : n % 23 == 11 ? TPlan::PlatformCancel : TPlan::Accept;
        FOrders[tranId] = order;
    }
    FHandedOut += arriving;

    FPhases.Enter(TPhase::Cycle);
    Poll();
    FPhases.Enter(TPhase::Ticks);
    AutoCommitTick();
    main().tmIminentCancelationTimer();
    CloseTrayNotes();
    HandleWaiting();
    HandleProcessing();
    FPhases.Enter(TPhase::Ticks);
    CloseTrayNotes();
    FPhases.Enter(TPhase::Lists);
    OpenListsNowAndThen();
    main().SelectList(Main::ListWaiting);
    Settle();
}

void Soak::Report(bool force) {
    if (!force && FHandedOut < FNextReport)
        return;
    // Measured in the same state every time: the waiting list shown, tray notes closed.
    const bench::Figures f = bench::Figures::Now();
    const QDateTime now = platform::Now();
    std::printf(
        "%5d orders  %s  rss %6.1f MB (anon %5.1f, heap %5.1f, SQLite %4.1f)  objects %6d  widgets %5d  "
        "fds %3d  "
        "threads %2lld  timers %3d  "
        "cycle %6.1f ms, CPU %5.1f (avg %6.1f, CPU %5.1f)  rebuild %5.1f ms, CPU %4.1f (avg %5.1f, "
        "CPU %4.1f, %d cards)  done list %6.1f ms "
        "(%d cards)  search %6.1f ms (%d rows)  real %4llds\n",
        FHandedOut, qPrintable(now.toString(QStringLiteral("MM-dd HH:mm"))), double(f.RssKb) / 1024.0,
        double(f.AnonKb) / 1024.0, double(f.HeapKb) / 1024.0, double(sqlite3_memory_used()) / 1048576.0,
        f.Objects, f.Widgets, f.Fds, f.Threads, f.Timers, FCycle.Last.Wall, FCycle.Last.Cpu,
        FCycle.Average().Wall, FCycle.Average().Cpu, FRebuild.Last.Wall, FRebuild.Last.Cpu,
        FRebuild.Average().Wall, FRebuild.Average().Cpu, FLastRebuildCards, FLastDoneMs, FLastDoneCards,
        FLastSearchMs, FLastSearchRows, FStartReal.secsTo(QDateTime::currentDateTime()));
    std::printf("       time on the wall: %s, load %s\n",
                qPrintable(FPhases.Take(FHandedOut - FOrdersAtLastReport)), qPrintable(LoadAverage()));
    FOrdersAtLastReport = FHandedOut;
    std::fflush(stdout);
    if (!FHaveBase)
        FBase = f;
    FLast = f;
    FCycle.Reported(!FHaveBase);
    FRebuild.Reported(!FHaveBase);
    FHaveBase = true;
    while (FNextReport <= FHandedOut)
        FNextReport += FReportEvery;
}

int Soak::FinalChecks() {
    // Let the last orders run out: riders deliver, the owner finishes, auto-commit closes the rest.
    for (int i = 0; i < 24; ++i) {
        ++FRound;
        MoveClock(kRoundSeconds);
        for (const QString& tranId : FCancelNextRound)
            FSim.CancelOnPlatform(tranId.toStdString());
        FCancelNextRound.clear();
        Poll();
        AutoCommitTick();
        CloseTrayNotes();
        HandleWaiting();
        HandleProcessing();
        CloseTrayNotes();
    }
    main().SelectList(Main::ListWaiting);
    Settle();

    int checked = 0;
    int wrong = 0;
    int unmasked = 0;
    int missing = 0;
    int finished = 0;
    const Json state = FSim.State();
    std::set<QString> handedOut;
    for (const Json& order : state["orders"])
        handedOut.insert(QString::fromStdString(order.value("tranid", "")));
    for (const auto& [id, queue] : state["queues"].items())
        if (queue.is_array() ? !queue.empty() : (queue.is_number() && queue.get<int>() != 0))
            Problem("the simulator still holds documents for " + id);
    if (int(handedOut.size()) != FHandedOut)
        Problem("the simulator handed out " + std::to_string(handedOut.size()) +
                " orders, the bench queued " + std::to_string(FHandedOut));

    const TOrderRows rows = DBHandler->GetList(TListFilter{});
    std::map<QString, int> seen;
    for (const TOrderRow& row : rows)
        ++seen[row.TranId];
    for (const auto& [tranId, count] : seen) {
        if (count != 1)
            Problem("stored " + std::to_string(count) + " times: " + tranId.toStdString());
        if (!handedOut.count(tranId))
            Problem("stored but never handed out: " + tranId.toStdString());
    }
    for (const QString& tranId : handedOut) {
        const auto row = DBHandler->GetItem(tranId);
        if (!row) {
            ++missing;
            Problem("not stored: " + tranId.toStdString());
            continue;
        }
        ++checked;
        const auto expected = FOrders.find(tranId);
        const int want = expected == FOrders.end()                 ? -1
                         : expected->second.Expected == osAccepted ? osDone
                                                                   : expected->second.Expected;
        if (row->OrderStatus != want) {
            ++wrong;
            Problem("order " + tranId.toStdString() + " ends in status " + std::to_string(row->OrderStatus) +
                    ", expected " + std::to_string(want));
        }
        if (row->OrderStatus == osDone || row->OrderStatus == osCanceledByPlatform ||
            row->OrderStatus == osDenied) {
            ++finished;
            const Json document = DBHandler->ReadDocument(tranId, row->JSON);
            const Json dlv =
                document.is_object() ? document.value("dlvInfo", Json::object()) : Json::object();
            const std::string phone = dlv.value("phone", "");
            const std::string addr = dlv.value("addr", "");
            const bool masked = phone.size() >= 8 && phone.substr(phone.size() - 8) == "********" &&
                                addr.size() >= 4 && addr.substr(addr.size() - 4) == "****";
            if (!masked) {
                ++unmasked;
                Problem("not masked: " + tranId.toStdString() + " " + phone + " / " + addr);
            }
        }
        if (expected != FOrders.end() && expected->second.Rider && expected->second.Expected == osAccepted)
            ++FAutoCommitted;
    }
    std::printf("\nfinal: %zu orders handed out, %d stored rows checked, %d missing, %d in a wrong status, "
                "%d ended (%d by auto-commit), %d of them unmasked, %d receipts printed, %d tray notes "
                "clicked away\n",
                handedOut.size(), checked, missing, wrong, finished, FAutoCommitted, unmasked, FPrints,
                FNotesClosed);
    return checked;
}

int Soak::Run() {
    if (!Start())
        return 2;
    FNextReport = FReportEvery;
    std::printf("shift soak: %d orders, %d minutes of clock per round, riders on shops %s and %s\n", FTarget,
                kRoundSeconds / 60, SimulatorFixture::kChickenShop, SimulatorFixture::kPizzaShop);
    while (FHandedOut < FTarget) {
        Round();
        Report();
    }
    if (FHandedOut % FReportEvery != 0 || !FHaveBase)
        Report(true);
    FinalChecks();

    // Targets: the last report against the first (after the warm-up of 500 orders).
    const bench::Figures& b = FBase;
    const bench::Figures& last = FLast;
    const double rssGrowthMb = double(last.RssKb - b.RssKb) / 1024.0;
    const auto flat = [](long long now, long long base) { return std::llabs(now - base) <= 5; };
    std::printf("\ntargets, %d orders against the first %d:\n", FHandedOut, FReportEvery);
    bool met = true;
    const auto line = [&met](const char* what, bool ok, const QString& detail) {
        met = met && ok;
        std::printf("  %-40s %-56s %s\n", what, qPrintable(detail), ok ? "met" : "NOT MET");
    };
    const auto counts = [](long long base, long long now) {
        return QStringLiteral("%1 -> %2").arg(base).arg(now);
    };
    const auto ratio = [](double base, double now) { return base > 0 ? now / base : 0.0; };
    line("memory <= +10 MB", rssGrowthMb <= 10.0,
         QStringLiteral("%1 MB (anon %2, heap %3)")
             .arg(rssGrowthMb, 0, 'f', 1)
             .arg(double(last.AnonKb - b.AnonKb) / 1024.0, 0, 'f', 1)
             .arg(double(last.HeapKb - b.HeapKb) / 1024.0, 0, 'f', 1));
    line("QObjects flat (+-5)", flat(last.Objects, b.Objects), counts(b.Objects, last.Objects));
    line("widgets flat (+-5)", flat(last.Widgets, b.Widgets), counts(b.Widgets, last.Widgets));
    line("file descriptors flat (+-5)", flat(last.Fds, b.Fds), counts(b.Fds, last.Fds));
    line("threads flat (+-5)", flat(last.Threads, b.Threads), counts(b.Threads, last.Threads));
    line("timers flat (+-5)", flat(last.Timers, b.Timers), counts(b.Timers, last.Timers));
    // Times: the desk's own work (the user-interface thread's CPU time) decides, since the wall time on
    // a machine shared with other work says as much about the others; both are shown.
    const auto timing = [&](const char* what, const TTimes& t) {
        const double cpuRatio = ratio(t.AtFirstReport.Cpu, t.AtLastReport.Cpu);
        line(what, cpuRatio <= 1.2,
             QStringLiteral("CPU %1 -> %2 ms (%3x); wall %4 -> %5 ms (%6x)")
                 .arg(t.AtFirstReport.Cpu, 0, 'f', 2)
                 .arg(t.AtLastReport.Cpu, 0, 'f', 2)
                 .arg(cpuRatio, 0, 'f', 2)
                 .arg(t.AtFirstReport.Wall, 0, 'f', 1)
                 .arg(t.AtLastReport.Wall, 0, 'f', 1)
                 .arg(ratio(t.AtFirstReport.Wall, t.AtLastReport.Wall), 0, 'f', 2));
    };
    timing("poll cycle <= 1.2x (avg per report)", FCycle);
    timing("list rebuild <= 1.2x (avg per report)", FRebuild);
    line("every order stored once, final status, masked", FFailures == 0,
         QStringLiteral("%1 problem(s)").arg(FFailures));
    for (const std::string& problem : FProblems)
        std::printf("    %s\n", problem.c_str());
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const int target = argc > 1 ? std::max(10, std::atoi(argv[1])) : 5000;
    // A home of its own: the soak never touches a real user's settings, logs or databases.
    QTemporaryDir home;
    bench::UsePrivateHome(home);
    bench::ObjectCensus::Instance().Install();
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("NanumBarunGothic"), 10));
    const int reportEvery = argc > 2 ? std::max(10, std::atoi(argv[2])) : 500;
    Soak soak(target, reportEvery);
    return soak.Run();
}
