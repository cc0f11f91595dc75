/*
 * A frameless grey tool window that refuses focus and attaches itself to frmBlackLayer when it is
 * built. ShowOver places it over another window and raises it.
 */
#include "desk/BlackLayer.h"

#include "controls/ControlResources.h"

namespace tav::desk {

controls::TLazyWindow<TfrmBlackLayer> frmBlackLayer;

TfrmBlackLayer::TfrmBlackLayer(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("TfrmBlackLayer"));
    setWindowTitle(QStringLiteral("Black Layer"));
    controls::SetBackgroundColor(this, QColor(0xA6, 0xA6, 0xA6));
    // kAlpha 154 gives an opacity of 154 / 255, about 0.60.
    setWindowOpacity(kAlpha / 255.0);
    frmBlackLayer.Attach(this);
}

void TfrmBlackLayer::ShowOver(QWidget* window) {
    setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    show();
    raise();
}

} // namespace tav::desk
