#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;
class QWidget;

// The way back to a main window that was closed while the interval scanner runs: an icon in the
// system tray while that window is hidden. Clicking it shows the window; its menu offers Main
// Window, Preferences and Quit, the menu bar's own items.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Follows the window: the icon shows while the window is hidden (not minimised).
    void watch(QWidget* mainWindow);
    bool isShown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setShown(bool on);

    QPointer<QWidget> m_window;
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    bool m_shown = false;
};
