/*
 * Builds a fixed-size, frameless modal dialog from labels at fixed places: a title bar with a
 * close mark, a page picture, two arrows and four page dots. Clicks on the close mark, arrows and
 * dots reach eventFilter, which ends the dialog or changes the page through SetActivePage.
 * SetActivePage loads the page picture and picks each dot's and arrow's picture from the page
 * number. No picture is read in the constructor: the first show loads the active page, and later
 * showings keep whatever page was last set. ShowTutorial positions the dialog and awaits its end.
 */
#include "alerts/Tutorial.h"

#include "alerts/DialogFrame.h"
#include "controls/AwaitDialog.h"
#include "controls/ControlResources.h"
#include "core/DiagnosticLog.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>

namespace tav::alerts {

namespace {

QString TutorialPath(const QString& fileName) {
    return controls::ResourcePath(QStringLiteral("Tutorial/") + fileName);
}

constexpr int kDotTop = 512;
// One left position per dot, indexed by page.
constexpr int kDotLefts[TFrmTutorial::kPageCount] = {322, 341, 360, 380};

} // namespace

TFrmTutorial::TFrmTutorial(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TFrmTutorial"));
    setWindowTitle(QStringLiteral("Tutorial"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    controls::SetBackgroundColor(this, Qt::white);

    imgClose = AddTitleBar(this, QStringLiteral("PC접수 이렇게 사용하세요"), kTitleHeight, 60);
    // A release on the title bar's close mark ends the dialog in eventFilter.
    imgClose->installEventFilter(this);
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("shpTitleLine"));
    line->setGeometry(0, kTitleHeight, kWidth, 1);
    controls::SetBackgroundColor(line, QColor(0x2B, 0x2C, 0x33));

    // The page picture gets no event filter, so clicks on it do nothing.
    imgPage = AddPicture(QStringLiteral("imgPage"), QRect(119, 79, 475, 403), false);
    imgL = AddPicture(QStringLiteral("imgL"), QRect(40, 251, 29, 60), true);
    imgR = AddPicture(QStringLiteral("imgR"), QRect(644, 251, 29, 60), true);
    for (int i = 0; i < kPageCount; ++i) {
        QLabel* dot =
            AddPicture(QStringLiteral("imgDot%1").arg(i + 1), QRect(kDotLefts[i], kDotTop, 11, 11), true);
        // eventFilter reads this tag as the page to open.
        dot->setProperty("tag", i);
        FDots.append(dot);
    }

    // FormCreate: the page pictures, then page 0. The window is made at every start and seldom shown,
    // so page 0's pictures are read when it is first shown (the page picture alone costs several ms).
    for (int i = 1; i <= kPageCount; ++i)
        FImageFileList.append(TutorialPath(QStringLiteral("Step%1.png").arg(i)));
    FActivePage = 0;
}

void TFrmTutorial::showEvent(QShowEvent* event) {
    // Only the first show loads pictures. If SetActivePage ran before that, the pictures are
    // already in place and this is skipped.
    if (!FPageLoaded)
        SetActivePage(FActivePage);
    QDialog::showEvent(event);
}

QLabel* TFrmTutorial::AddPicture(const QString& name, const QRect& bounds, bool hand) {
    auto* place = new QLabel(this);
    place->setObjectName(name);
    place->setGeometry(bounds);
    place->setAlignment(Qt::AlignCenter);
    if (hand) {
        place->setCursor(Qt::PointingHandCursor);
        place->installEventFilter(this);
    }
    return place;
}

QLabel* TFrmTutorial::Dot(int index) const {
    // An index outside the dots gives null.
    return index >= 0 && index < FDots.size() ? FDots[index] : nullptr;
}

QString TFrmTutorial::PictureOf(const QLabel* place) {
    // A null place gives an empty name.
    return place ? place->property("picture").toString() : QString();
}

void TFrmTutorial::LoadPicture(QLabel* place, const QString& path) {
    // The name is recorded before reading, so PictureOf reports the requested file even when it
    // fails to load.
    place->setProperty("picture", QFileInfo(path).fileName());
    const QPixmap picture = QFileInfo::exists(path) ? controls::ReadPicture(path) : QPixmap();
    if (!picture.isNull()) {
        place->setPixmap(picture);
        return;
    }
    // Clearing stops the previous page's picture from staying visible.
    place->clear();
    // Each path is logged at most once for the dialog's life.
    if (!FMissingLogged.contains(path)) {
        FMissingLogged.insert(path);
        PrintLog(1, QStringLiteral("TFrmTutorial: picture missing or unreadable - ") + path);
    }
}

void TFrmTutorial::SetActivePage(int Value) {
    // The arrows ask for page −1 or 4 at the ends, and those requests stop here.
    if (Value < 0 || Value > kPageCount - 1)
        return;
    FActivePage = Value;
    FPageLoaded = true;
    LoadPicture(imgPage, FImageFileList.value(Value));
    for (int i = 0; i < kPageCount; ++i) {
        // Dots are looked up by object name; a missing one is skipped.
        QLabel* dot = findChild<QLabel*>(QStringLiteral("imgDot%1").arg(i + 1));
        if (dot)
            LoadPicture(dot, TutorialPath(i == FActivePage ? QStringLiteral("Dot_Mint.png")
                                                           : QStringLiteral("Dot_Gray.png")));
    }
    // The left arrow shows its LI picture on page 0 and LA otherwise. The right arrow shows RI on
    // the last page.
    LoadPicture(imgL, TutorialPath(FActivePage == 0 ? QStringLiteral("LI.png") : QStringLiteral("LA.png")));
    LoadPicture(imgR, TutorialPath(FActivePage == kPageCount - 1 ? QStringLiteral("RI.png")
                                                                 : QStringLiteral("RA.png")));
}

QCoro::Task<bool> TFrmTutorial::ShowTutorial(QWidget* over) {
    CentreOver(this, over);
    co_await controls::AwaitDialog(this);
    // Returns true whenever the dialog ends, however it was closed.
    co_return true;
}

bool TFrmTutorial::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    auto* place = qobject_cast<QLabel*>(watched);
    // The release must fall inside the label, so pressing and dragging off it does nothing.
    if (!place || mouse->button() != Qt::LeftButton || !place->rect().contains(mouse->position().toPoint()))
        return QDialog::eventFilter(watched, event);
    if (place == imgClose)
        done(QDialog::Accepted); // imgCloseClick: modal result OK
    else if (place == imgL)
        SetActivePage(FActivePage - 1);
    else if (place == imgR)
        SetActivePage(FActivePage + 1);
    else if (FDots.contains(place))
        SetActivePage(place->property("tag").toInt());
    else
        return QDialog::eventFilter(watched, event);
    return true;
}

} // namespace tav::alerts
