/*
 * Drives three window-owned widgets as a horizontal progress bar. The position sets the fill's
 * width in proportion to the back's width, and the handle is moved so that it is centred on the
 * fill's right end. SetVisible shows or hides only the fill.
 */
#include "controls/VirtualProgress.h"

namespace tav::controls {

TVirtualProgress::TVirtualProgress(QWidget* Back, QWidget* Active, QWidget* Handle)
    : FBackImage(Back), FActiveImage(Active), FHandleImage(Handle) {}

void TVirtualProgress::SetMax(int value) {
    FMax = value;
    SetPosition(0);
}

void TVirtualProgress::SetPosition(int Value) {
    FPosition = Value;
    // If Max is 0 or any picture is missing, only the position is stored.
    if (FMax == 0 || !FBackImage || !FActiveImage || !FHandleImage)
        return;
    // Example: Max 100, back width 300, position 25 gives a fill of 75. A handle 20 wide then sits
    // at fill x + 75 - 10.
    const qint64 fill = static_cast<qint64>(Value) * FBackImage->width() / FMax;
    FActiveImage->resize(static_cast<int>(fill), FActiveImage->height());
    FHandleImage->move(FActiveImage->x() + FActiveImage->width() - FHandleImage->width() / 2,
                       FHandleImage->y());
}

void TVirtualProgress::SetVisible(bool value) {
    FVisible = value;
    if (FActiveImage)
        FActiveImage->setVisible(value);
}

} // namespace tav::controls
