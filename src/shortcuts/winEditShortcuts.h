#pragma once

#include "shortcuts/ShortcutListSheet.h"

#include <QPointer>

class DomainLibrary;
class ModeTimer;

// The editor of one shortcut list: the DNS servers (mode "DNS") or the login kinds ("Logins").
// OK writes the rows back in their order after the list's empty element 0, onto the list as the
// library holds it then, and marks the library changed when that list changes; Cancel drops them.
// While it is open the main window's autosave is off, so a half-edited list is never saved.
class winEditShortcuts : public ShortcutListSheet
{
    Q_OBJECT

public:
    // autosave: the main window's autosave timer, switched off while the editor is open.
    winEditShortcuts(QWidget* parent, ModeTimer* autosave, DomainLibrary& library);

    QString mode;
    // Fills the list from the shortcut list that `mode` names.
    void setUp();

    void Event_EnableMenuItems() override;
    bool _fileNewDomain_Action();
    void PushButton1_Action();

protected:
    void deleteSelected() override;
    void done(int result) override;
    void defaultAction() override { PushButton1_Action(); }

private:
    QStringList* shortcutList() const;

    QPointer<ModeTimer> m_autosave;
    DomainLibrary& m_library;
};
