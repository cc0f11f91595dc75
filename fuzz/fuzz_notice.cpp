// The emergency notice document as the desk's notice check reads it: the time window, and for a
// notice open now the popup filled from it, shown modally, checked for its end and answered by
// its first shown button (which may name a web page).
//
// Input: the notice document's text as the fetch returns it.

#include "FuzzEnvironment.h"
#include "alerts/EmergencyNotice.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

using namespace tav;
using namespace tav::alerts;

namespace {
QWidget* Main = nullptr;
TfrmEmergencyPopup* Popup = nullptr;
QString Document;

// What an owner does with an open notice: the popup's own end check runs, then the first
// button shown is pressed.
QCoro::Task<> AnswerPopup() {
    co_await Popup->tmCheckCloseTimer();
    if (!Popup->isVisible())
        co_return;
    for (int i = 0; i < 3; ++i) {
        if (Popup->Buttons()[static_cast<size_t>(i)].Label->isVisible()) {
            Popup->lbBtn1Click(i);
            co_return;
        }
    }
    Popup->reject();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Widgets);
    Main = &fuzz::KeepForProcess<QWidget>();
    Main->resize(900, 600);
    Main->show();
    Popup = new TfrmEmergencyPopup(Main);
    Popup->SetUrlOpener([](const QString& url) {
        if (!IsWebAddress(url)) {
            std::fprintf(stderr, "the notice opened a page that is no web address: %s\n", qPrintable(url));
            std::abort();
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<QByteArray> body = fuzz::AnswerBody(data, size);
    if (!body)
        return 0;
    Document = QString::fromUtf8(*body);
    const TNoticeFetch fetch = [](const QString&) { return Document; };
    TNoticeHost host;
    host.Window = Main;
    // The popup is about to open: the owner answers it once it is shown.
    host.ShowDimLayer = [] { QTimer::singleShot(0, Popup, [] { AnswerPopup(); }); };
    TEmergencyNoticeCheck check(*Popup, host, fetch);
    // The check's fetch and the popup's end check run on request workers; their answers come back
    // through the events handled here.
    const QCoro::Task<> run = check.CheckEmergencyNotice();
    while (!run.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    fuzz::DrainEvents();
    return 0;
}
