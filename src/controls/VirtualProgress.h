#pragma once

#include <QPointer>
#include <QWidget>

namespace tav::controls {

// Three pictures shown as a horizontal bar: the full track, the fill left-aligned on it and a thumb
// centred on the fill's end. The pictures belong to their window.
class TVirtualProgress {
public:
    TVirtualProgress(QWidget* Back, QWidget* Active, QWidget* Handle);

    int Max() const { return FMax; }
    // Also moves the position to 0.
    void SetMax(int value);
    int Position() const { return FPosition; }
    // Not clamped; the caller keeps it within 0..Max.
    void SetPosition(int Value);
    bool Visible() const { return FVisible; }
    // Shows or hides only the fill.
    void SetVisible(bool value);

private:
    int FMax = 100;
    QWidget* FBackImage;
    QWidget* FActiveImage;
    QWidget* FHandleImage;
    int FPosition = 0;
    bool FVisible = false;
};

} // namespace tav::controls
