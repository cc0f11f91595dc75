// Answers of the order server and the platform's side services, each read by the desk's own
// reader after the request layer's checks: the login and shop-list answer, the server command (with the JSON
// inside `rspMsg`), the delivery agency's token answer, the update document, the cancel-code list and the
// cancellation check's answer, the live check's answer.
//
// Input: one answer body; every reader gets it.

#include "FuzzEnvironment.h"
#include "core/AppInfo.h"
#include "core/JsonText.h"
#include "net/CancelCheck.h"
#include "net/ServerApi.h"

using namespace tav;

namespace {
// The store's and the window's side of the cancellation check.
class TQuietReporter : public ICancelCheckReporter {
public:
    void ShowStatusPopup(const QString&, int) override {}
    bool MoveToOrderStatus(int, const QString&, const nlohmann::ordered_json& record) override {
        // The record becomes the order's stored state: it is written out as text.
        return !record.dump().empty();
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<QByteArray> body = fuzz::AnswerBody(data, size);
    if (!body)
        return 0;
    const QString answer = QString::fromUtf8(*body);

    ReadLoginAnswer(answer);
    const TServerCommand command = ReadServerCommand(answer);
    if (command.Kind == TServerCommand::TKind::UploadLogs)
        (void)command.Load.dump();

    QString token;
    ReadAccessToken(answer, token);
    ReadUpdateVersion(answer);
    JudgeLiveCheckAnswer(answer, 31);

    // The cancel-code list replaces the reasons each time, so every input starts from its own list.
    const nlohmann::ordered_json list = ParseJson(answer);
    AppInfo->ProcessCancelCode(list.is_array() ? list : nlohmann::ordered_json::array());

    TQuietReporter reporter;
    JudgeCancelCheckAnswer(QStringLiteral("261215000001"), answer, reporter);
    return 0;
}
