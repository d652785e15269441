/*
 * Builds the preferences toolbar's three checkable buttons, puts them in one exclusive group, and
 * turns each button's click into the Action signal carrying that button.
 */
#include "prefs/prefsToolbar.h"

#include "platform/Pictures.h"

#include <QAction>
#include <QActionGroup>

prefsToolbar::prefsToolbar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("prefsToolbar1"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    // Exclusive, so checking one button unchecks whichever was checked before.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    const auto button = [this, group](const char* name, const QString& caption, const QPixmap& icon) {
        QAction* action = addAction(QIcon(icon), caption);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setEnabled(true);
        action->setToolTip(QString());
        group->addAction(action);
        // The window matches the sent action's object name against its page names, so those names
        // must stay as set above.
        connect(action, &QAction::triggered, this, [this, action] { emit Action(action); });
        return action;
    };
    m_prefsGeneral = button("prefsGeneral", QStringLiteral("General"), prefsButton());
    m_prefsiCal = button("prefsiCal", QStringLiteral("Calendar Sync"), calendarButton1());
    m_prefsSecurity = button("prefsSecurity", QStringLiteral("Security"), securitybutton());
}

QAction* prefsToolbar::item(int index) const
{
    // Index order: 0 General, 1 Calendar Sync, 2 Security; item(3) or item(-1) gives nullptr.
    const QList<QAction*> items{m_prefsGeneral, m_prefsiCal, m_prefsSecurity};
    return index >= 0 && index < items.size() ? items[index] : nullptr;
}
