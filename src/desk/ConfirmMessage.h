#pragma once

#include "controls/LazyWindow.h"

#include <QCoroTask>
#include <QDialog>

class QLabel;
#include <QFrame>

namespace tav::desk {

// The desk's own alert and yes/no question: 1 for "확인", 2 for "취소" or any key.
class TFrmBConfirmMessage : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TFrmBConfirmMessage(QWidget* parent = nullptr);

    int ShowAlert(const QString& AMessaage, const QString& ATitle = QStringLiteral("PC 접수"));
    int ShowConfirm(const QString& AMessaage, const QString& ATitle = QStringLiteral("PC 접수"));
    // The alert asked halfway through a flow: opened, not exec()'d, and awaited.
    QCoro::Task<int> AwaitAlert(const QString& AMessaage, const QString& ATitle = QStringLiteral("PC 접수"));
    // The question (OK and cancel) asked halfway through a flow, awaited the same way.
    QCoro::Task<int> AwaitConfirm(const QString& AMessaage,
                                  const QString& ATitle = QStringLiteral("PC 접수"));

    QString Title() const;
    QString Message() const;
    bool CancelShown() const;
    QWidget* OkButton() const;
    QWidget* CancelButton() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int ShowModal(const QString& message, const QString& title, bool question);
    QCoro::Task<int> AwaitModal(QString message, QString title, bool question);
    void Prepare(const QString& message, const QString& title, bool question);

    QLabel* FTitle = nullptr;
    QLabel* FMessage = nullptr;
    QFrame* FCancel = nullptr;
    QFrame* FOk = nullptr;
};

// The desk's one question box: the first one made, or made by the desk when first asked for.
extern controls::TLazyWindow<TFrmBConfirmMessage> FrmBConfirmMessage;

} // namespace tav::desk
