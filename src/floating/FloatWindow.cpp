/*
 * Shows one fixed-size picture as a frameless, always-on-top window that draws no focus. Its shape
 * comes from the picture's alpha. The constructor loads the picture and reads the desk's two
 * handles, and only with both of them and a picture does it talk to the desk over FLink. On the
 * first show, FormShow places the window at its saved or default spot and connects the link. From
 * then on a one-second timer closes the window when the desk is gone and hides it while the desk
 * is active. Mouse handlers drag it with edge snapping, and FormClose saves the position once and
 * emits Closed.
 */
#include "floating/FloatWindow.h"

#include "desk/DeskConstants.h"
#include "platform/SingleInstance.h"
#include "platform/UserSettings.h"
#include "platform/WindowComposition.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace tav::floating {

namespace {
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");

// The window shape: every pixel whose alpha reaches `threshold`.
QBitmap ShapeFromAlpha(const QImage& picture, int threshold) {
    // Colour 1 marks the pixels that belong to the window. With threshold 128, alpha 127 falls
    // outside and 128 inside; with threshold 1, every pixel that is not fully transparent is
    // inside.
    QImage shape(picture.size(), QImage::Format_MonoLSB);
    shape.setColorCount(2);
    shape.setColor(0, qRgb(255, 255, 255)); // outside
    shape.setColor(1, qRgb(0, 0, 0));       // inside
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            shape.setPixel(x, y, qAlpha(picture.pixel(x, y)) >= threshold ? 1 : 0);
    return QBitmap::fromImage(shape);
}
} // namespace

TfrmTavfloatMain::TfrmTavfloatMain(const QStringList& arguments, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("frmTavfloatMain"));
    setWindowTitle(QStringLiteral("Tavfloat"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    FComposited = platform::CompositorRunning();
    // FormCreate
    LoadFloatImage();
    // With any other count of arguments both handles stay -1, and the link is never used.
    if (arguments.size() == 2) {
        FApplicationHandle = ReadHandle(arguments[0]);
        FMainWindowHandle = ReadHandle(arguments[1]);
    }
    // The link needs the picture and both handles readable.
    FUseLink = PictureLoaded() && FApplicationHandle != -1 && FMainWindowHandle != -1;
    setFixedSize(kPictureWidth, kPictureHeight);
    if (PictureLoaded()) {
        if (FComposited)
            setAttribute(Qt::WA_TranslucentBackground);
        // Where a compositor blends the surround away, the shape only lets clicks through it; where
        // none runs, the shape is what keeps the square box from showing.
        setMask(ShapeFromAlpha(FPicture, FComposited ? 1 : 128));
    }

    connect(&FLink, &platform::FloatingLinkClient::CloseRequested, this, &QWidget::close);
    connect(&FLink, &platform::FloatingLinkClient::DeskActiveChanged, this,
            [this](bool active) { FDeskActive = active; });
    connect(&FLink, &platform::FloatingLinkClient::Problem, this,
            [](const QString& text) { qWarning("Tavfloat: %s", qPrintable(text)); });
    // Checks once a second whether the desk still runs and whether it is active.
    tmVisible.setInterval(1000);
    connect(&tmVisible, &QTimer::timeout, this, &TfrmTavfloatMain::tmVisibleTimer);
    tmVisible.start();
}

TfrmTavfloatMain::~TfrmTavfloatMain() = default;

// Quotes are stripped only when they surround the text. "\"123\"" and " 42 " read as 123 and 42; a
// single quote mark or "abc" gives -1.
qint64 TfrmTavfloatMain::ReadHandle(const QString& text) {
    QString number = text.trimmed();
    if (number.size() >= 2 && number.startsWith(QLatin1Char('"')) && number.endsWith(QLatin1Char('"')))
        number = number.mid(1, number.size() - 2).trimmed();
    bool ok = false;
    const qint64 value = number.toLongLong(&ok);
    return ok ? value : -1;
}

QPoint TfrmTavfloatMain::DefaultPosition(const QRect& screen) {
    // The division comes first: a 1920-wide screen gives x 1280, and a 1000-wide one gives 333
    // times 2, which is 666.
    return {(screen.width() / 3) * 2, 0};
}

// Each axis snaps on its own, and the left and top edges win over the right and bottom. QRect's
// right() is left plus width minus 1: in an area ending at 1919, a 120-wide window at x 1795 has
// right 1914, within 5, and lands at 1919 − 120 + 1 = 1800.
QPoint TfrmTavfloatMain::SnapToEdges(const QRect& window, const QRect& area, int distance) {
    QPoint at = window.topLeft();
    if (qAbs(window.left() - area.left()) <= distance)
        at.setX(area.left());
    else if (qAbs(window.right() - area.right()) <= distance)
        at.setX(area.right() - window.width() + 1);
    if (qAbs(window.top() - area.top()) <= distance)
        at.setY(area.top());
    else if (qAbs(window.bottom() - area.bottom()) <= distance)
        at.setY(area.bottom() - window.height() + 1);
    return at;
}

QPoint TfrmTavfloatMain::PlaceOnScreens(const QRect& window, const QList<QRect>& screens,
                                        const QRect& primaryArea) {
    // Touching any screen by a single pixel is enough to keep the spot.
    for (const QRect& screen : screens)
        if (screen.intersects(window))
            return window.topLeft();
    if (primaryArea.isEmpty())
        return window.topLeft();
    // Clamping keeps the whole window inside the primary area: at x 3000 on an area ending at
    // 1919, a 120-wide window goes to x 1800.
    const int x = std::clamp(window.left(), primaryArea.left(), primaryArea.right() - window.width() + 1);
    const int y = std::clamp(window.top(), primaryArea.top(), primaryArea.bottom() - window.height() + 1);
    return {x, y};
}

void TfrmTavfloatMain::LoadFloatImage() {
    QImage picture(QStringLiteral(":/floating/FLOAT_IMG"));
    // Only a picture with an alpha channel of the window's size will do.
    if (picture.isNull() || !picture.hasAlphaChannel() ||
        picture.size() != QSize(kPictureWidth, kPictureHeight))
        return;
    // The premultiplied copy is drawn when composited; the alpha-free copy is drawn inside the
    // mask when there is no compositor.
    FPicture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    FSolid = picture.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_RGB32);
}

void TfrmTavfloatMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag is set before FormShow because FormShow calls show() again through SetButtonAlpha.
    // Later shows from the timer must not place the window again.
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
}

void TfrmTavfloatMain::FormShow() {
    if (!PictureLoaded())
        return;
    // Without a primary screen the default is the empty rectangle's spot, (0, 0), and no clamping
    // is done.
    const QScreen* primary = QGuiApplication::primaryScreen();
    QPoint at = DefaultPosition(primary ? primary->geometry() : QRect());
    // Saved Left and Top values override the default; missing ones keep it.
    if (const std::unique_ptr<QSettings> settings = platform::OpenUserSettings()) {
        settings->beginGroup(QLatin1String(platform::kGroupFloatingButton));
        at.setX(platform::ReadInt(*settings, kLeft, at.x()));
        at.setY(platform::ReadInt(*settings, kTop, at.y()));
    }
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    at = PlaceOnScreens(QRect(at, QSize(kPictureWidth, kPictureHeight)), screens,
                        primary ? primary->availableGeometry() : QRect());
    SetButtonAlpha(255);
    move(at);
    if (FUseLink) {
        // The link name is built from both handles, and the token is read from the environment.
        // The window's id is then sent so the desk knows the window.
        FLink.Connect(platform::FloatingLinkName(FApplicationHandle, FMainWindowHandle),
                      qgetenv(platform::kFloatingTokenVariable));
        FLink.SendShown(static_cast<qint64>(winId()));
    }
}

void TfrmTavfloatMain::SetButtonAlpha(int alpha) {
    // Any positive alpha shows the badge fully and zero or less hides it, so 100 gives 255.
    FAlpha = alpha > 0 ? 255 : 0;
    if (FAlpha == 0) {
        hide();
        return;
    }
    show();
    raise(); // stays above the others also where no window manager keeps it there
    update();
}

void TfrmTavfloatMain::tmVisibleTimer() {
    // A missing desk ends the button even while it is hidden.
    if (!DeskRunning()) {
        close();
        return;
    }
    // Without the desk's main window handle or a picture, the timer never changes visibility.
    if (FMainWindowHandle != -1 && PictureLoaded())
        SetButtonAlpha(FDeskActive ? 0 : 255);
}

bool TfrmTavfloatMain::DeskRunning() const {
    // With the link the desk counts as running while it is connected; without it, while the desk's
    // single-instance lock is held.
    if (FUseLink)
        return FLink.IsConnected();
    return platform::SingleInstance::IsRunning(QLatin1String(desk::kInstanceLockName));
}

void TfrmTavfloatMain::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
    QWidget::closeEvent(event);
}

void TfrmTavfloatMain::FormClose() {
    // Guards against a second close, so the position is saved and Closed is emitted once.
    if (FClosed)
        return;
    FClosed = true;
    tmVisible.stop();
    // A window that was never placed does not overwrite the saved spot.
    if (PictureLoaded() && FShownOnce) {
        if (const std::unique_ptr<QSettings> settings = platform::OpenUserSettings()) {
            settings->beginGroup(QLatin1String(platform::kGroupFloatingButton));
            settings->setValue(kLeft, x());
            settings->setValue(kTop, y());
            settings->endGroup();
            settings->sync();
        }
    }
    Q_EMIT Closed();
}

void TfrmTavfloatMain::paintEvent(QPaintEvent* /*event*/) {
    if (!PictureLoaded())
        return;
    QPainter painter(this);
    if (FComposited) {
        // Source mode writes the picture's alpha as it is instead of blending it over what was
        // there before.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, FPicture);
    } else {
        painter.drawImage(0, 0, FSolid);
    }
}

void TfrmTavfloatMain::mousePressEvent(QMouseEvent* event) {
    // Any button drags: the whole picture is the handle.
    FDragOffset = event->globalPosition().toPoint() - pos();
    event->accept();
}

void TfrmTavfloatMain::mouseMoveEvent(QMouseEvent* event) {
    // Moves only between a press and its release.
    if (!FDragOffset)
        return;
    const QPoint target = event->globalPosition().toPoint() - *FDragOffset;
    const QRect wanted(target, size());
    // The screen under the window's centre gives the edges to snap to; without one, the snapping
    // is skipped and the raw target is used.
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = this->screen();
    move(screen ? SnapToEdges(wanted, screen->availableGeometry(), kSnapDistance) : target);
    event->accept();
}

void TfrmTavfloatMain::mouseReleaseEvent(QMouseEvent* event) {
    FDragOffset.reset();
    event->accept();
}

void TfrmTavfloatMain::mouseDoubleClickEvent(QMouseEvent* event) {
    // Ends any drag the first press of the double click started.
    FDragOffset.reset();
    event->accept();
    if (FApplicationHandle == -1 || !FUseLink)
        return;
    FLink.SendSetActive();
    SetButtonAlpha(0); // until a timer tick finds another program in front
}

} // namespace tav::floating
