#pragma once

#include "controls/LazyWindow.h"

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

// The desk's one dim layer: the first one made, or made by the desk when first asked for.
extern controls::TLazyWindow<TfrmBlackLayer> frmBlackLayer;

} // namespace tav::desk
