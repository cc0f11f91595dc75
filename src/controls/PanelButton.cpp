/*
 * Flat buttons built from a QFrame with a caption label, and a click hook for any widget. The hook
 * is an event filter made a child of its target, so it is deleted together with that widget.
 */
#include "controls/PanelButton.h"

#include "controls/ControlResources.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace tav::controls {

namespace {

// Runs `action` on a left click (press and release inside) of the widget.
class TClickFilter : public QObject {
public:
    TClickFilter(QWidget* target, std::function<void()> action)
        : QObject(target), FAction(std::move(action)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()))
                FAction();
            // Every mouse release is consumed here, whether or not the action ran; press events
            // pass through to the widget.
            return true;
        }
        return false;
    }

private:
    std::function<void()> FAction;
};

} // namespace

void OnClick(QWidget* target, std::function<void()> action) {
    new TClickFilter(target, std::move(action));
}

QFrame* MakePanelButton(QWidget* parent, const QString& name, const QString& text, const QColor& back,
                        const QColor& textColor, int pixelSize) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setCursor(Qt::PointingHandCursor);
    SetBackgroundColor(panel, back);
    QLabel* label = MakeLabel(panel, name + QStringLiteral("Caption"), text, pixelSize, true, textColor);
    label->setAlignment(Qt::AlignCenter);
    // The label lets mouse events through, so a click lands on the panel, where a filter added by
    // OnClick sees it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return panel;
}

QLabel* PanelLabel(const QFrame* panel) {
    // The caption is found by the panel's name plus "Caption", so a panel renamed after it was
    // made no longer finds its label and this returns null.
    return panel->findChild<QLabel*>(panel->objectName() + QStringLiteral("Caption"));
}

} // namespace tav::controls
