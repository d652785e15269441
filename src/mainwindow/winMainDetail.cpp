/*
 * Routes the main window's detail-pane events to two helpers: edits, focus, the calendar button
 * and the splitter go to DetailPane, and FTP settings checks go to DetailFtpTest. Editing an FTP
 * field informs both the pane and the test, while the registrar, expiry and notes fields inform
 * only the pane. Every field's focus handler clears `listFocus`. Leaving the registrar or expiry
 * field re-sorts the list when the library is sorted by that field. Menu actions return false
 * after doing their work.
 */
#include "platform/Menu.h"
#include "controls/AutoButton.h"
#include "mainwindow/DetailFtpTest.h"
#include "mainwindow/DetailPane.h"
#include "mainwindow/DetailShortcutMenus.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ClipboardGuard.h"
#include "platform/editFieldSelector.h"
#include "platform/ListBox.h"
#include "platform/Pictures.h"

#include <QAction>
#include <QGuiApplication>
#include <QPainter>

// The main window's handlers for the detail pane of the selected domain and the FTP settings test.
// Each hands its work to the pane (DetailPane) or the test (DetailFtpTest).

namespace {

// The picture for the window's scale: the double-size one fitted to the control, else the normal one.
void drawScaled(QPainter& g, const QWidget* control, const QPixmap& normal, const QPixmap& doubled)
{
    // At a pixel ratio above 1 the double-size picture is scaled into the control's logical size,
    // so a 22 x 22 button shows a 44 x 44 image at full sharpness.
    if (control->devicePixelRatioF() > 1)
        g.drawPixmap(QRect(0, 0, control->width(), control->height()), doubled);
    else
        g.drawPixmap(0, 0, normal);
}

} // namespace

void winMain::boxDomains_Change()
{
    // Any running FTP check belongs to the previous domain, so it is reset before the pane loads
    // the new selection.
    m_ftpTest->reset();
    m_detailPane->showSelection();
    showWhoisBusy();
}

void winMain::fldServer_TextChange()
{
    m_detailPane->fieldEdited(DetailPane::Field::FtpServer);
    // Only the FTP fields touch the test, so a result shown for settings that have since changed
    // can be dropped.
    m_ftpTest->settingsEdited();
}

void winMain::fldServer_GotFocus()
{
    listFocus = false;
    // A new domain's server field holds the placeholder: typing replaces it.
    if (m_fldServer->text().compare(QLatin1String("untitled.com"), Qt::CaseInsensitive) == 0)
        m_fldServer->selectAll();
}

void winMain::fldUsername_TextChange()
{
    m_detailPane->fieldEdited(DetailPane::Field::FtpLogin);
    m_ftpTest->settingsEdited();
}

void winMain::fldUsername_GotFocus()
{
    listFocus = false;
}

void winMain::fldPassword_TextChange()
{
    m_detailPane->fieldEdited(DetailPane::Field::FtpPassword);
    m_ftpTest->settingsEdited();
}

void winMain::fldPassword_GotFocus()
{
    listFocus = false;
}

bool winMain::btnFTPAction_MouseDown(int, int)
{
    showFTPPopup();
    return false;
}

void winMain::btnFTPAction_Paint(QPainter& g)
{
    drawScaled(g, m_btnFTPAction, bigactionbutton(), bigactionbutton2x());
}

void winMain::fldRegistrar_TextChange()
{
    m_detailPane->fieldEdited(DetailPane::Field::Registrar);
}

void winMain::fldRegistrar_GotFocus()
{
    listFocus = false;
}

void winMain::fldRegistrar_LostFocus()
{
    // Re-sorting is skipped when nothing changed or when the list is sorted by another key; the
    // key is matched without regard to case.
    if (changed && m_library.sortBy.compare(QLatin1String("Registrar"), Qt::CaseInsensitive) == 0)
        domainList()->sortAgain();
}

void winMain::fldExpires_TextChange()
{
    m_detailPane->fieldEdited(DetailPane::Field::Expiry);
}

bool winMain::fldExpires_KeyDown(const QString& key)
{
    // Only a single-character key pressed with Control is considered; anything else returns false
    // at once.
    if (!(QGuiApplication::keyboardModifiers() & Qt::ControlModifier) || key.size() != 1)
        return false;
    // One of the two key codes moves the expiry date forward a day and the other moves it back;
    // the pane's result is returned.
    if (key.at(0) == QChar(30))
        return m_detailPane->stepExpiryDay(+1);
    if (key.at(0) == QChar(31))
        return m_detailPane->stepExpiryDay(-1);
    return false;
}

void winMain::fldExpires_GotFocus()
{
    listFocus = false;
}

void winMain::fldExpires_LostFocus()
{
    if (changed && m_library.sortBy.compare(QLatin1String("Expiration"), Qt::CaseInsensitive) == 0)
        domainList()->sortAgain();
}

void winMain::btnCalendar_Action()
{
    m_detailPane->chooseExpiryDate();
}

void winMain::btnCalendar_MouseDown()
{
    // `clickingCal` selects the highlighted picture in the paint handler and stays set until the
    // pointer leaves the button.
    clickingCal = true;
}

void winMain::btnCalendar_Paint(QPainter& g)
{
    if (clickingCal)
        drawScaled(g, m_btnCalendar, calButtonhl(), calButtonhl2x());
    else
        drawScaled(g, m_btnCalendar, calButton(), calButton2x());
}

void winMain::btnCalendar_MouseExit()
{
    clickingCal = false;
}

void winMain::Splitter2_MouseUp(int, int)
{
    m_detailPane->splitterReleased();
}

void winMain::fldNotes_GotFocus()
{
    listFocus = false;
}

void winMain::fldNotes_TextChange()
{
    m_detailPane->fieldEdited(DetailPane::Field::Notes);
}

void winMain::FTPTester_FTPLog(const QString& line)
{
    m_ftpTest->logLine(line);
}

void winMain::FTPTester_Connected()
{
    ftpGood();
}

void winMain::ftpGood()
{
    m_ftpTest->loggedIn();
}

void winMain::showDNSPopup()
{
    m_shortcutMenus->showDnsMenu();
}

void winMain::showLoginsPopup()
{
    m_shortcutMenus->showLoginsMenu();
}

void winMain::doShowPasswords()
{
    // The menu item may be absent, in which case only the flag and the pane are updated.
    showPasswords = !showPasswords;
    if (QAction* item = Menu::instance()->item(QStringLiteral("viewPasswords")))
        item->setText(showPasswords ? QStringLiteral("Hide Passwords") : QStringLiteral("Show Passwords"));
    m_detailPane->setPasswordsShown(showPasswords);
}

void winMain::showFTPPopup()
{
    m_ftpTest->showMenu();
}

void winMain::testFTPServer()
{
    m_ftpTest->start();
}

void winMain::restoreClipboard()
{
    ClipboardGuard::instance().restore();
}

bool winMain::_viewPasswords_Action()
{
    doShowPasswords();
    return false;
}

bool winMain::_DomainTestDomainsFTPSettings_Action()
{
    testFTPServer();
    return false;
}

bool winMain::_EditEditDNSShortcuts_Action()
{
    m_shortcutMenus->editShortcuts(QStringLiteral("DNS"));
    return false;
}

bool winMain::_EditEditLoginShortcuts_Action()
{
    m_shortcutMenus->editShortcuts(QStringLiteral("Logins"));
    return false;
}
