#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QWidget;

namespace tav::controls {

// Plain panels (QFrame or QWidget with labels and shapes inside) shown as a group of tab-like buttons
// of which one is painted pressed.
class TVirtualButtonGroup {
public:
    TVirtualButtonGroup(const QColor& ANormal, const QColor& ADown, const QColor& ANormalText,
                        const QColor& ADownText, const QColor& ANormalBorder, const QColor& ADownBorder);

    int AddButton(QWidget* AButton);
    // Visible members only.
    int Count() const;
    QWidget* Button(int index) const { return FPanelList.value(index); }

    int ActiveIndex() const { return FActiveIndex; }
    // Throws std::out_of_range for a negative index; an index at or past the member count is stored
    // and nothing is repainted.
    void SetActiveIndex(int Value);

private:
    void PaintButton(QWidget* panel, const QColor& back, const QColor& text, const QColor& border) const;

    QList<QWidget*> FPanelList; // the window owns the panels and outlives the group
    int FActiveIndex = 0;
    QColor FNormal, FDown, FNormalText, FDownText, FNormalBorder, FDownBorder;
};

} // namespace tav::controls
