#pragma once

#include <QStackedWidget>

namespace tav::controls {

// Pages without tabs or border: the window switches whole pages itself.
class TQvPageControl : public QStackedWidget {
    Q_OBJECT
public:
    explicit TQvPageControl(QWidget* parent = nullptr);

    // Appends a page filling the control and returns its index.
    int AddPage(QWidget* page, const QString& name);
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index) { setCurrentIndex(index); }
};

} // namespace tav::controls
