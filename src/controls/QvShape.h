#pragma once

#include <QColor>
#include <QWidget>

namespace tav::controls {

// A flat rectangle that can be clicked: borders of panels and edit frames, and plain flat buttons.
class TQvShape : public QWidget {
    Q_OBJECT
public:
    explicit TQvShape(QWidget* parent = nullptr);

    QColor PenColor() const { return FPenColor; }
    void SetPenColor(const QColor& color);
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int width);
    // An invalid colour leaves the inside unpainted.
    QColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(const QColor& color);

Q_SIGNALS:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor FPenColor = Qt::black;
    QColor FBrushColor;
    int FPenWidth = 1;
};

} // namespace tav::controls
