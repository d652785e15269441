/*
 * A shortcut editor built on ShortcutListSheet, with its own layout and an "OK" default button.
 * After construction, `mode` has to be set before setUp is called; shortcutList maps it to
 * Globals::DNS or Globals::logins. The editor shows that list without element 0, and OK merges the
 * rows onto the list as it stands at that moment. The autosave timer is switched off in the
 * constructor and set back to Multiple in done. An unknown mode leaves the list empty, and OK then
 * writes nothing.
 */
#include "shortcuts/winEditShortcuts.h"

#include "controls/dclistbox.h"
#include "platform/Menu.h"
#include "platform/ModeTimer.h"
#include "platform/UserMessages.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"

#include <QAction>

namespace {
// clang-format off
const ShortcutListSheet::Layout EditorLayout{
    {345, 334}, {240, 200},
    {21, 14, 304, 250}, {21, 264, 304, 20}, {31, 261, 13, 19}, {53, 261, 13, 19},
    {123, 294, 80, 20}, {215, 294, 110, 20}, QStringLiteral("OK"), 24,
};
// clang-format on
} // namespace

winEditShortcuts::winEditShortcuts(QWidget* parent, ModeTimer* autosave, DomainLibrary& library)
    : ShortcutListSheet(parent, QStringLiteral("winEditShortcuts"), QStringLiteral("boxShortcuts"), EditorLayout)
    , m_autosave(autosave)
    , m_library(library)
{
    setWindowTitle(QStringLiteral("DNS List"));
    list()->setHeading(0, QStringLiteral("DNS Shortcuts"));
    // While this window handles commands, the FileNewDomain menu item adds a row;
    // Event_EnableMenuItems relabels it.
    addMenuHandler(QStringLiteral("FileNewDomain"), this, &winEditShortcuts::_fileNewDomain_Action);
    // m_autosave is a QPointer, so it is null here and in done if the timer has been destroyed.
    if (m_autosave)
        m_autosave->setMode(ModeTimer::Off);
}

void winEditShortcuts::done(int result)
{
    // However the editor closes, the autosave runs again.
    if (m_autosave)
        m_autosave->setMode(ModeTimer::Multiple);
    ShortcutListSheet::done(result);
}

QStringList* winEditShortcuts::shortcutList() const
{
    // Matching ignores case, so "dns" and "DNS" pick the same list.
    if (mode.compare(QLatin1String("DNS"), Qt::CaseInsensitive) == 0)
        return &Globals::DNS;
    if (mode.compare(QLatin1String("Logins"), Qt::CaseInsensitive) == 0)
        return &Globals::logins;
    return nullptr;
}

void winEditShortcuts::setUp()
{
    const QStringList* shortcuts = shortcutList();
    if (!shortcuts)
        return;
    list()->setHeading(0, shortcuts == &Globals::DNS ? QStringLiteral("DNS Shortcuts") : QStringLiteral("Login Shortcuts"));
    // Rows count from 0, so the row tagged i stands for element i + 1 of the shortcut list.
    fillRows(shortcuts->mid(1));
}

void winEditShortcuts::PushButton1_Action()
{
    if (list()->isEditing())
        list()->closeOpenEditor(true);
    if (QStringList* shortcuts = shortcutList()) {
        // Element 0 is the list's empty entry and stays as it is. The library may have read
        // another computer's save since the editor opened: the edits go onto the list it holds now.
        const QStringList held = shortcuts->mid(1);
        const QStringList kept = rowsOnto(held);
        // Rows left as they opened give `held` itself, so an OK without edits leaves the library
        // unmarked. For example, with held {"a","b"} and "b" renamed to "c", the result is
        // {"a","c"}, and the list becomes {element 0, "a", "c"}.
        if (kept != held) {
            *shortcuts = QStringList{shortcuts->value(0)} + kept;
            m_library.changed = true;
        }
    }
    accept();
}

void winEditShortcuts::deleteSelected()
{
    const int n = list()->returnSelectionCount();
    const QString message =
        n > 1 ? QStringLiteral("Are you sure you want to permanently remove the %1 DNS shortcuts?").arg(n)
              : QStringLiteral("Are you sure you want to permanently remove the %1 DNS shortcut?")
                    .arg(list()->Cell(list()->ListIndex(), 0));
    const QString explanation = n > 1 ? QStringLiteral("This will remove these DNS shortcuts and cannot be undone.")
                                      : QStringLiteral("This will remove the DNS shortcut and cannot be undone.");
    UserMessages::beep();
    const QString answer =
        UserMessages::ask(this, message, explanation, {QStringLiteral("&Delete"), QStringLiteral("Cancel")}, 0, 1);
    if (answer.compare(QLatin1String("&Delete"), Qt::CaseInsensitive) == 0)
        list()->RemoveAllSelected();
}

void winEditShortcuts::Event_EnableMenuItems()
{
    if (QAction* item = Menu::instance()->item(QStringLiteral("FileNewDomain"))) {
        item->setEnabled(true);
        item->setText(QStringLiteral("New DNS Shortcut"));
    }
}

bool winEditShortcuts::_fileNewDomain_Action()
{
    addRow();
    return false;
}
