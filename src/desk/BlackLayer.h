#pragma once

#include <QWidget>

namespace tav::desk {

// A half-transparent grey sheet laid over a window while a dialog is open above it.
class TfrmBlackLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAlpha = 154;

    explicit TfrmBlackLayer(QWidget* parent = nullptr);
    // Covers exactly the client area of `window` and shows itself.
    void ShowOver(QWidget* window);
};

extern TfrmBlackLayer* frmBlackLayer;

} // namespace tav::desk
