#pragma once

#include "core/AppInfo.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace tav::desk {

// The desk's main window. Its first show creates the settings object and writes the start banner;
// closing asks the owner first, logs the owner out and writes the end banner.
class TFrmTavdeskMain : public QWidget {
    Q_OBJECT
public:
    explicit TFrmTavdeskMain(QWidget* parent = nullptr);
    ~TFrmTavdeskMain() override;

    // Close without asking (an update took over, or the owner closed from the emergency notice).
    void SetSkipCloseQuestion(bool skip) { FSkipCloseQuestion = skip; }
    bool SkipCloseQuestion() const { return FSkipCloseQuestion; }

    // The question asked before closing; returns true on OK. Replaceable so that the shared question
    // box can take over and tests can answer.
    using AskFunction = std::function<bool(const QString& text, const QString& title)>;
    void SetAskFunction(AskFunction ask) { FAsk = std::move(ask); }
    // Sends the logout request and waits for it; set by the login subsystem.
    void SetLogoutFunction(std::function<void()> logout) { FLogout = std::move(logout); }

    // Brings the window to the front in its normal state (a second start asked for it).
    void BringToFront();

    bool IsShownOnce() const { return FShownOnce; }

Q_SIGNALS:
    void FirstShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    std::unique_ptr<TAppInfo> FAppInfo;
    bool FSkipCloseQuestion = false;
    bool FShownOnce = false;
    AskFunction FAsk;
    std::function<void()> FLogout;
};

} // namespace tav::desk
