/*
 * Shows a tray icon only while the watched window is hidden but not minimised, driven by an event
 * filter on that window. The icon and its menu are built lazily, the first time it is turned on
 * while a tray exists; later calls only change its visibility.
 */
#include "app/TrayIcon.h"

#include "platform/CommandRouter.h"
#include "platform/Menu.h"
#include "platform/Pictures.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent)
{
}

TrayIcon::~TrayIcon()
{
    // The menu is made without a parent, so it is deleted here; the icon is a child of this object
    // and goes with it.
    delete m_menu;
}

void TrayIcon::watch(QWidget* mainWindow)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = mainWindow;
    if (m_window)
        m_window->installEventFilter(this);
    // A window that was never shown lacks WA_WState_ExplicitShowHide, so only a window that was
    // hidden explicitly brings the icon up.
    setShown(m_window && m_window->isHidden() && m_window->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // Minimising also sends Hide; the check keeps the icon off for a minimised window.
        if (event->type() == QEvent::Hide && !m_window->isMinimized())
            setShown(true);
        else if (event->type() == QEvent::Show)
            setShown(false);
    }
    return QObject::eventFilter(watched, event);
}

void TrayIcon::setShown(bool on)
{
    m_shown = on;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (m_icon)
            m_icon->hide();
        return;
    }
    if (!m_icon && on) {
        m_icon = new QSystemTrayIcon(QIcon(qvryicon()), this);
        m_icon->setToolTip(QStringLiteral("Quillory"));
        m_menu = new QMenu();
        m_menu->addAction(WindowMainWindow());
        m_menu->addAction(ApplePreferences());
        m_menu->addSeparator();
        m_menu->addAction(Menu::instance()->item(QStringLiteral("FileQuit")));
        connect(m_menu, &QMenu::aboutToShow, this, [] { CommandRouter::updateMenus(); });
        m_icon->setContextMenu(m_menu);
        connect(m_icon, &QSystemTrayIcon::activated, this, [](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                CommandRouter::dispatch(QStringLiteral("WindowMainWindow"));
        });
    }
    if (m_icon)
        m_icon->setVisible(on);
}
