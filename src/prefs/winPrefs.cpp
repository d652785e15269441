#include "prefs/winPrefs.h"

#include "app/Menu.h"

#include <QAction>
#include <QLabel>
#include <QPointer>

namespace {
QPointer<winPrefs> s_open;
}

winPrefs* winPrefs::instance()
{
    if (!s_open)
        s_open = new winPrefs();
    return s_open;
}

winPrefs::winPrefs()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("winPrefs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preferences"));
    setFixedSize(Width, Height);
    auto* label = new QLabel(QStringLiteral("The preferences are not available in this version yet."), this);
    label->setObjectName(QStringLiteral("lblPlaceholder"));
    label->setGeometry(20, 20, Width - 40, Height - 40);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);

    addMenuHandler(QStringLiteral("fileClose"), this, &winPrefs::_fileClose_Action);
    addMenuHandler(QStringLiteral("windowMinimize"), this, &winPrefs::_windowMinimize_Action);
    Menu::instance()->attachShortcuts(this);
}

winPrefs::~winPrefs() = default;

void winPrefs::Event_EnableMenuItems()
{
    FileClose()->setEnabled(true);
    WindowMinimize()->setEnabled(true);
}

bool winPrefs::_fileClose_Action()
{
    close();
    return true;
}

bool winPrefs::_windowMinimize_Action()
{
    showMinimized();
    return true;
}
