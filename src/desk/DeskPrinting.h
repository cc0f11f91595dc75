#pragma once

#include <QCoroTask>
#include <QPointer>

namespace tav {
class TPrinterThread;
class TPrintService;
struct TPrinterSetupHost;
} // namespace tav
namespace tav::alerts {
class TTrayPopupList;
}

namespace tav::desk {

class TFrmTavdeskMain;

// The print service in the desk: the order link prints through it, the journal opens at login
// (copies left by an earlier run are printed or asked about), a failed copy raises a tray note
// and marks its card, and the settings tab's printer row shows the printer's state.
void LinkPrintService(TFrmTavdeskMain& main, TPrintService& service, alerts::TTrayPopupList& tray);

// The printer setup's questions go to the desk's printer thread: a test print or a detection asks
// the port printer afresh whether it answers status questions, and a saved set-up makes the
// thread forget what it knew of that port (a replaced printer is asked again).
void LinkPrinterSetup(TPrinterSetupHost& host, TPrintService& service);

// The test print of the stored set-up through the desk's printer thread (the ready-for-service
// check's "시험 인쇄"); empty when printed, else why not.
QCoro::Task<QString> TestPrintStored(TPrinterThread& thread);

// After a login: copies an earlier run left unprinted are printed again, or asked about with one
// question (copies left "sent", or older than 30 minutes).
QCoro::Task<> ResumeLeftoverPrints(QPointer<TFrmTavdeskMain> main, QPointer<TPrintService> service);

// The question after an outage.
inline constexpr const char16_t* kAskLeftoverPrints = u"미출력 영수증 %1건이 있습니다. 지금 인쇄할까요?";

} // namespace tav::desk
