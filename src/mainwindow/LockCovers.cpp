#include "mainwindow/LockCovers.h"

#include "platform/UserMessages.h"
#include "prefs/winLogin.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {
const QString CoverName = QStringLiteral("lockCover");

QWidget* coverOf(const QWidget* window)
{
    return window->findChild<QWidget*>(CoverName, Qt::FindDirectChildrenOnly);
}
} // namespace

LockCovers::LockCovers(QWidget* mainWindow)
    : QObject(mainWindow)
    , m_mainWindow(mainWindow)
{}

LockCovers::~LockCovers()
{
    if (!m_watching)
        return;
    qApp->removeEventFilter(this);
    // The window goes while locked (the program ends at the lock screen): what waited for the
    // unlock is not shown to whoever is at the screen.
    UserMessages::releaseMessages(false);
}

void LockCovers::coverAll()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            cover(window);
    // A window that opens behind the padlock (the question of an FTP test that was still running,
    // the release notes) is covered before it is first painted.
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void LockCovers::removeAll()
{
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    for (const QPointer<QWidget>& cover : std::as_const(m_covers))
        delete cover.data();
    m_covers.clear();
}

bool LockCovers::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    QWidget* laid = coverOf(window);
    if (!laid) {
        // While the login window asks: the quit chosen there asks its own questions in the open.
        if (type == QEvent::Show && widget == window && winLogin::current())
            cover(window);
    } else if (widget == window) {
        laid->setGeometry(window->rect());
    } else if (type == QEvent::Show && widget != laid && widget->parentWidget() == window) {
        // A part shown later would stand in front of the cover.
        laid->raise();
    }
    return QObject::eventFilter(watched, event);
}

void LockCovers::cover(QWidget* window)
{
    // Menus and tooltips close by themselves; the login window is the way in.
    const Qt::WindowType type = window->windowType();
    if (window == m_mainWindow || !window->isWindow() || type == Qt::Popup || type == Qt::ToolTip ||
        type == Qt::Desktop || qobject_cast<winLogin*>(window) || coverOf(window))
        return;
    auto* cover = new QWidget(window);
    cover->setObjectName(CoverName);
    cover->setAutoFillBackground(true);
    cover->setGeometry(window->rect());
    cover->show();
    cover->raise();
    m_covers.append(cover);
}
