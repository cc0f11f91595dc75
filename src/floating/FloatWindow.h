#pragma once

#include "platform/FloatingLink.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace tav::floating {

// The floating button: the badge picture as a borderless, always-on-top window without a taskbar
// entry. It can be dragged anywhere (snapping to the screen edges), a double click brings the desk to
// the front, it hides while the desk is the active window and ends when the desk is gone.
class TfrmTavfloatMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSnapDistance = 5;
    static constexpr int kPictureWidth = 120;
    static constexpr int kPictureHeight = 135;

    // `arguments`: the program's arguments without its name; exactly two numbers identify the desk.
    explicit TfrmTavfloatMain(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfrmTavfloatMain() override;

    // A number of the command line, with or without surrounding double quotes; -1 when unreadable.
    static qint64 ReadHandle(const QString& text);
    // Left = (screen width div 3) x 2, Top = 0.
    static QPoint DefaultPosition(const QRect& screen);
    // Where a window dragged to `window` lands when an edge of `area` is within `distance` pixels.
    static QPoint SnapToEdges(const QRect& window, const QRect& area, int distance);
    // Where a button saved at `window` shows: there, when it lies on one of `screens`; otherwise
    // (its screen is gone) moved onto `primaryArea`, to the edge nearest to where it was.
    static QPoint PlaceOnScreens(const QRect& window, const QList<QRect>& screens, const QRect& primaryArea);

    bool PictureLoaded() const { return !FPicture.isNull(); }
    qint64 ApplicationHandle() const { return FApplicationHandle; }
    qint64 MainWindowHandle() const { return FMainWindowHandle; }
    // 255: the badge shows; 0: it is invisible (the window keeps its place).
    int ButtonAlpha() const { return FAlpha; }
    void SetButtonAlpha(int alpha);
    // What the desk last said: it (or one of its dialogs) is the active window.
    bool DeskActive() const { return FDeskActive; }
    QTimer& VisibleTimer() { return tmVisible; }
    void tmVisibleTimer();

Q_SIGNALS:
    // The button has closed (its position is saved); the program ends.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void LoadFloatImage();
    void FormShow();
    void FormClose();
    bool DeskRunning() const;

    QImage FPicture; // premultiplied ARGB, drawn where a compositor blends it
    QImage FSolid;   // the same colours without their alpha, inside the window shape otherwise
    bool FComposited = false;
    bool FUseLink = false; // exactly two readable numbers were given
    qint64 FApplicationHandle = -1;
    qint64 FMainWindowHandle = -1;
    int FAlpha = 255;
    bool FDeskActive = false;
    bool FShownOnce = false;
    bool FClosed = false;
    std::optional<QPoint> FDragOffset;
    platform::FloatingLinkClient FLink;
    QTimer tmVisible;
};

} // namespace tav::floating
