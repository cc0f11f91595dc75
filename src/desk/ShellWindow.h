#pragma once

#include <QDialog>

namespace tav::desk {

// A window of the desk that is created once at start and filled in by its own subsystem.
class ShellWindow : public QDialog {
    Q_OBJECT
public:
    ShellWindow(const QString& className, const QString& caption, QWidget* parent);
    const QString& className() const { return m_className; }

private:
    QString m_className;
};

} // namespace tav::desk
