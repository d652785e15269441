/*
 * Wires the main window's controls to their handler methods in four passes by area: the domain and
 * group lists, the detail pane, the account grids and the domain record grids. Two mechanisms are
 * used side by side. A handler stored into a control's callable member with std::bind_front is the
 * only one for that event, and a later assignment replaces it. A handler attached with Qt's
 * connect adds one more connection on every call, and passing the window as context drops it when
 * the window is destroyed. This file keeps no state of its own, but every control member it
 * touches must already exist when it runs.
 */
#include "platform/editFieldSelector.h"
#include "controls/AutoButton.h"
#include "controls/dclistbox.h"
#include "controls/Splitter.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/FtpClient.h"
#include "platform/ListBox.h"
#include "platform/ModeTimer.h"
#include "platform/SearchField.h"
#include "platform/ShellCommand.h"

#include <QCheckBox>
#include <QMimeData>
#include <QTextEdit>

#include <functional>

// Ties every control event the window handles to its handler, control by control in creation
// order. Result events are hooks (the control asks and uses the answer), the others signals.
void winMain::bindEvents()
{
    // Running the four passes more than once leaves the hooks unchanged, because each is simply
    // reassigned, but doubles every connect, so each signal handler would then run twice per
    // event.
    bindListEvents();
    bindDetailEvents();
    bindAccountGridEvents();
    bindDomainGridEvents();
}

// Every line dereferences a control pointer, so each control listed here must be constructed
// before this runs; a null member would be dereferenced, not skipped.
void winMain::bindListEvents()
{
    // Open arrives as a signal while DoubleClick below is a hook, so the list can report both for
    // one gesture, and the two handlers must not assume only one of them fires.
    connect(m_boxDomains, &ListBox::Open, this, &winMain::boxDomains_Open);
    // std::bind_front fixes this window as the first argument, and the hook's own arguments follow
    // it. Unlike connect, nothing detaches it when the window goes away, so the control must not
    // call it afterwards.
    m_boxDomains->KeyDown = std::bind_front(&winMain::boxDomains_KeyDown, this);
    m_boxDomains->DoubleClick = std::bind_front(&winMain::boxDomains_DoubleClick, this);
    m_boxDomains->CellBackgroundPaint = std::bind_front(&winMain::boxDomains_CellBackgroundPaint, this);
    connect(m_boxDomains, &ListBox::DropObject, this, &winMain::boxDomains_DropObject);
    m_boxDomains->DragRow = std::bind_front(&winMain::boxDomains_DragRow, this);
    connect(m_boxDomains, &ListBox::CellLostFocus, this, &winMain::boxDomains_CellLostFocus);
    connect(m_boxDomains, &ListBox::CellGotFocus, this, &winMain::boxDomains_CellGotFocus);
    connect(m_boxDomains, &ListBox::GotFocus, this, &winMain::boxDomains_GotFocus);
    connect(m_boxDomains, &ListBox::CellTextChange, this, &winMain::boxDomains_CellTextChange);
    m_boxDomains->DragReorderRows = std::bind_front(&winMain::boxDomains_DragReorderRows, this);
    m_boxDomains->MouseDown = std::bind_front(&winMain::boxDomains_MouseDown, this);
    m_boxDomains->CellTextPaint = std::bind_front(&winMain::boxDomains_CellTextPaint, this);
    connect(m_boxDomains, &ListBox::Change, this, &winMain::boxDomains_Change);
    // The inactive-domains field has only a mouse-down hook and no other events here.
    m_fldInactiveDomains->MouseDown = std::bind_front(&winMain::fldInactiveDomains_MouseDown, this);
    connect(m_Splitter1, &Splitter::MouseEnter, this, &winMain::Splitter1_MouseEnter);
    connect(m_Splitter1, &Splitter::MouseUp, this, &winMain::Splitter1_MouseUp);
    // Paint hooks on bars, buttons and canvases leave all drawing to the window, so each of these
    // controls shows only what its handler paints.
    m_bar->Paint = std::bind_front(&winMain::bar_Paint, this);
    m_btnAction->MouseDown = std::bind_front(&winMain::btnAction_MouseDown, this);
    m_btnAction->Paint = std::bind_front(&winMain::btnAction_Paint, this);
    // On the add and delete labels, mouse-down is a hook while mouse-up and mouse-exit are
    // signals; the window sees the press first and can tell a release over the label from the
    // pointer leaving it.
    m_btnAddDomain->MouseDown = std::bind_front(&winMain::btnAddDomain_MouseDown, this);
    connect(m_btnAddDomain, &ClickLabel::MouseExit, this, &winMain::btnAddDomain_MouseExit);
    connect(m_btnAddDomain, &ClickLabel::MouseUp, this, &winMain::btnAddDomain_MouseUp);
    m_btnDeleteDomain->MouseDown = std::bind_front(&winMain::btnDeleteDomain_MouseDown, this);
    connect(m_btnDeleteDomain, &ClickLabel::MouseUp, this, &winMain::btnDeleteDomain_MouseUp);
    connect(m_btnDeleteDomain, &ClickLabel::MouseExit, this, &winMain::btnDeleteDomain_MouseExit);
    m_cnvDomainsHeader->Paint = std::bind_front(&winMain::cnvDomainsHeader_Paint, this);
    m_cnvGroupsPopup->Paint = std::bind_front(&winMain::cnvGroupsPopup_Paint, this);
    m_cnvGroupsPopup->MouseDown = std::bind_front(&winMain::cnvGroupsPopup_MouseDown, this);
    m_fldGroup->MouseDown = std::bind_front(&winMain::fldGroup_MouseDown, this);
    m_boxGroups->CellBackgroundPaint = std::bind_front(&winMain::boxGroups_CellBackgroundPaint, this);
    m_boxGroups->DoubleClick = std::bind_front(&winMain::boxGroups_DoubleClick, this);
    connect(m_boxGroups, &ListBox::Change, this, &winMain::boxGroups_Change);
    m_boxGroups->DragReorderRows = std::bind_front(&winMain::boxGroups_DragReorderRows, this);
    m_boxGroups->SortColumn = std::bind_front(&winMain::boxGroups_SortColumn, this);
    connect(m_boxGroups, &ListBox::Open, this, &winMain::boxGroups_Open);
    connect(m_boxGroups, &ListBox::CellLostFocus, this, &winMain::boxGroups_CellLostFocus);
    m_boxGroups->KeyDown = std::bind_front(&winMain::boxGroups_KeyDown, this);
    connect(m_boxGroups, &ListBox::DropObject, this, &winMain::boxGroups_DropObject);
    m_boxGroups->DragEnter = std::bind_front(&winMain::boxGroups_DragEnter, this);
    m_boxGroups->DragOver = std::bind_front(&winMain::boxGroups_DragOver, this);
    connect(m_boxGroups, &ListBox::DragExit, this, &winMain::boxGroups_DragExit);
    m_boxGroups->CellTextPaint = std::bind_front(&winMain::boxGroups_CellTextPaint, this);
    m_boxGroups->DragRow = std::bind_front(&winMain::boxGroups_DragRow, this);
    connect(m_boxGroups, &ListBox::CellTextChange, this, &winMain::boxGroups_CellTextChange);
    m_cnvGroupHeader->Paint = std::bind_front(&winMain::cnvGroupHeader_Paint, this);
    connect(m_cnvGroupHeader, &Canvas::Open, this, &winMain::cnvGroupHeader_Open);
    m_groupBar->Paint = std::bind_front(&winMain::groupBar_Paint, this);
    m_btnDeleteGroup13->MouseDown = std::bind_front(&winMain::btnDeleteGroup13_MouseDown, this);
    connect(m_btnDeleteGroup13, &ClickLabel::MouseUp, this, &winMain::btnDeleteGroup13_MouseUp);
    connect(m_btnDeleteGroup13, &ClickLabel::MouseExit, this, &winMain::btnDeleteGroup13_MouseExit);
    m_btnAddGroup13->MouseDown = std::bind_front(&winMain::btnAddGroup13_MouseDown, this);
    connect(m_btnAddGroup13, &ClickLabel::MouseUp, this, &winMain::btnAddGroup13_MouseUp);
    connect(m_btnAddGroup13, &ClickLabel::MouseExit, this, &winMain::btnAddGroup13_MouseExit);
    connect(m_mySplitter, &Splitter::MouseEnter, this, &winMain::mySplitter_MouseEnter);
    connect(m_mySplitter, &Splitter::MouseUp, this, &winMain::mySplitter_MouseUp);
}

// Mixes the custom controls' hooks with plain Qt widgets, whose standard signals are connected
// directly and whose focus and key events go through watchFocusAndKeys.
void winMain::bindDetailEvents()
{
    // A search action arrives as a signal; leaving the field is the only focus event watched for
    // it.
    connect(m_fldSearch, &SearchField::searchAction, this, &winMain::fldSearch_Action);
    // The three handler slots are passed in the order focus gained, focus lost, key press, judging
    // by the handlers given for each field; {} leaves a slot empty.
    watchFocusAndKeys(m_fldSearch, {}, [this] { fldSearch_LostFocus(); }, {});
    // The argument-less lambda drops the new index Qt sends, so the handler has to read the
    // current choice from the combo box itself.
    connect(m_popSearch, &QComboBox::currentIndexChanged, this, [this] { popSearch_Change(); });
    connect(m_tmrShowPopup, &ModeTimer::fired, this, &winMain::tmrShowPopup_Action);
    connect(m_tmrSetup, &ModeTimer::fired, this, &winMain::tmrSetup_Action);
    // textChanged carries the new text, but the lambda discards it, so each text-change handler
    // reads its field directly; the same holds for the other line edits below.
    connect(m_fldServer, &QLineEdit::textChanged, this, [this] { fldServer_TextChange(); });
    watchFocusAndKeys(m_fldServer, [this] { fldServer_GotFocus(); }, {}, {});
    connect(m_fldUsername, &QLineEdit::textChanged, this, [this] { fldUsername_TextChange(); });
    watchFocusAndKeys(m_fldUsername, [this] { fldUsername_GotFocus(); }, {}, {});
    connect(m_fldPassword, &QLineEdit::textChanged, this, [this] { fldPassword_TextChange(); });
    watchFocusAndKeys(m_fldPassword, [this] { fldPassword_GotFocus(); }, {}, {});
    m_btnFTPAction->MouseDown = std::bind_front(&winMain::btnFTPAction_MouseDown, this);
    m_btnFTPAction->Paint = std::bind_front(&winMain::btnFTPAction_Paint, this);
    connect(m_fldRegistrar, &QLineEdit::textChanged, this, [this] { fldRegistrar_TextChange(); });
    // The registrar field is watched for both gaining and losing focus, while server, username and
    // password watch only gaining it.
    watchFocusAndKeys(
        m_fldRegistrar, [this] { fldRegistrar_GotFocus(); }, [this] { fldRegistrar_LostFocus(); }, {});
    connect(m_fldExpires, &QLineEdit::textChanged, this, [this] { fldExpires_TextChange(); });
    // The expiry field is the only editor that also gets a key handler, bound with std::bind_front
    // so the key arguments from watchFocusAndKeys reach fldExpires_KeyDown unchanged.
    watchFocusAndKeys(
        m_fldExpires,
        [this] { fldExpires_GotFocus(); },
        [this] { fldExpires_LostFocus(); },
        std::bind_front(&winMain::fldExpires_KeyDown, this));
    // The calendar button reports Action and MouseDown as signals but paints through a hook, so
    // press, click and leave each reach a separate handler.
    connect(m_btnCalendar, &AutoButton::Action, this, &winMain::btnCalendar_Action);
    connect(m_btnCalendar, &AutoButton::MouseDown, this, &winMain::btnCalendar_MouseDown);
    m_btnCalendar->Paint = std::bind_front(&winMain::btnCalendar_Paint, this);
    connect(m_btnCalendar, &AutoButton::MouseExit, this, &winMain::btnCalendar_MouseExit);
    connect(m_Splitter2, &Splitter::MouseUp, this, &winMain::Splitter2_MouseUp);
    watchFocusAndKeys(m_fldNotes, [this] { fldNotes_GotFocus(); }, {}, {});
    connect(m_fldNotes, &QTextEdit::textChanged, this, [this] { fldNotes_TextChange(); });
    // The FTP client's log lines and its connected report go to two separate handlers, in whatever
    // order the client emits them.
    connect(m_FTPTester, &FtpClient::ftpLog, this, &winMain::FTPTester_FTPLog);
    connect(m_FTPTester, &FtpClient::connected, this, &winMain::FTPTester_Connected);
    // toggled carries the new checked state, which the lambda drops, so the handler must ask the
    // checkbox for it.
    connect(m_btnAutoUpdateDomainInfo, &QCheckBox::toggled, this, [this] { btnAutoUpdateDomainInfo_Action(); });
    // Each whois shell command is paired with its own timeout timer, one pair for a manual lookup
    // and one for the automatic update, so a completion or a timeout from one run never reaches
    // the other run's handler.
    connect(m_whoIsShell, &ShellCommand::completed, this, &winMain::whoIsShell_Completed);
    connect(m_tmrWhoIsTimeout, &ModeTimer::fired, this, &winMain::tmrWhoIsTimeout_Action);
    connect(m_whoIsShellAutoUpdate, &ShellCommand::completed, this, &winMain::whoIsShellAutoUpdate_Completed);
    connect(m_tmrWhoIsTimeoutAuto, &ModeTimer::fired, this, &winMain::tmrWhoIsTimeoutAuto_Action);
    // Enter, exit, up and drag are signals, while paint and mouse-down are hooks, so only the
    // press on this canvas goes through a hook.
    connect(m_cnvAutoscanButton, &Canvas::MouseEnter, this, &winMain::cnvAutoscanButton_MouseEnter);
    connect(m_cnvAutoscanButton, &Canvas::MouseExit, this, &winMain::cnvAutoscanButton_MouseExit);
    m_cnvAutoscanButton->Paint = std::bind_front(&winMain::cnvAutoscanButton_Paint, this);
    m_cnvAutoscanButton->MouseDown = std::bind_front(&winMain::cnvAutoscanButton_MouseDown, this);
    connect(m_cnvAutoscanButton, &Canvas::MouseUp, this, &winMain::cnvAutoscanButton_MouseUp);
    connect(m_cnvAutoscanButton, &Canvas::MouseDrag, this, &winMain::cnvAutoscanButton_MouseDrag);
}

// Binds the email, login and database grids, whose event sets largely match: key and cell-key
// hooks, background paint, drag reordering, focus and text-change signals, and menu enabling.
void winMain::bindAccountGridEvents()
{
    m_boxEmails->KeyDown = std::bind_front(&winMain::boxEmails_KeyDown, this);
    m_boxEmails->CellKeyDown = std::bind_front(&winMain::boxEmails_CellKeyDown, this);
    m_boxEmails->CellBackgroundPaint = std::bind_front(&winMain::boxEmails_CellBackgroundPaint, this);
    // The email grid takes both a cell double-click signal and a whole-list double-click hook.
    connect(m_boxEmails, &ListBox::CellDoubleClick, this, &winMain::boxEmails_CellDoubleClick);
    m_boxEmails->DoubleClick = std::bind_front(&winMain::boxEmails_DoubleClick, this);
    connect(m_boxEmails, &ListBox::Change, this, &winMain::boxEmails_Change);
    connect(m_boxEmails, &ListBox::CellLostFocus, this, &winMain::boxEmails_CellLostFocus);
    connect(m_boxEmails, &ListBox::CellTextChange, this, &winMain::boxEmails_CellTextChange);
    connect(m_boxEmails, &ListBox::CellGotFocus, this, &winMain::boxEmails_CellGotFocus);
    m_boxEmails->DragReorderRows = std::bind_front(&winMain::boxEmails_DragReorderRows, this);
    connect(m_boxEmails, &ListBox::GotFocus, this, &winMain::boxEmails_GotFocus);
    connect(m_boxEmails, &ListBox::EnableMenuItems, this, &winMain::boxEmails_EnableMenuItems);
    // Called in the middle of the grid bindings; Qt runs a signal's slots in connection order, so
    // moving this call matters only where it connects to the same signals as the lines around it.
    bindGridBars();
    connect(m_btnEmailThis, &AutoButton::MouseEnter, this, &winMain::btnEmailThis_MouseEnter);
    connect(m_btnEmailThis, &AutoButton::Action, this, &winMain::btnEmailThis_Action);
    connect(m_btnEmailThis, &AutoButton::MouseExit, this, &winMain::btnEmailThis_MouseExit);
    connect(m_btnEmailThis, &AutoButton::MouseDown, this, &winMain::btnEmailThis_MouseDown);
    m_btnEmailThis->Paint = std::bind_front(&winMain::btnEmailThis_Paint, this);
    m_boxLogins->KeyDown = std::bind_front(&winMain::boxLogins_KeyDown, this);
    m_boxLogins->CellBackgroundPaint = std::bind_front(&winMain::boxLogins_CellBackgroundPaint, this);
    connect(m_boxLogins, &ListBox::CellDoubleClick, this, &winMain::boxLogins_CellDoubleClick);
    connect(m_boxLogins, &ListBox::GotFocus, this, &winMain::boxLogins_GotFocus);
    connect(m_boxLogins, &ListBox::EnableMenuItems, this, &winMain::boxLogins_EnableMenuItems);
    m_boxLogins->DragReorderRows = std::bind_front(&winMain::boxLogins_DragReorderRows, this);
    m_boxLogins->CellKeyDown = std::bind_front(&winMain::boxLogins_CellKeyDown, this);
    connect(m_boxLogins, &ListBox::CellGotFocus, this, &winMain::boxLogins_CellGotFocus);
    connect(m_boxLogins, &ListBox::CellLostFocus, this, &winMain::boxLogins_CellLostFocus);
    connect(m_boxLogins, &ListBox::CellTextChange, this, &winMain::boxLogins_CellTextChange);
    connect(m_boxLogins, &ListBox::Open, this, &winMain::boxLogins_Open);
    m_boxLogins->CellTextPaint = std::bind_front(&winMain::boxLogins_CellTextPaint, this);
    m_boxLogins->CellClick = std::bind_front(&winMain::boxLogins_CellClick, this);
    // The hook member is named CMMclick and is bound to the contextual-click handler; the login
    // grid is the only grid here with one.
    m_boxLogins->CMMclick = std::bind_front(&winMain::boxLogins_ContextualClick, this);
    // The login grid is also the only grid here that reports losing focus for the whole list.
    connect(m_boxLogins, &ListBox::LostFocus, this, &winMain::boxLogins_LostFocus);
    m_boxDB->KeyDown = std::bind_front(&winMain::boxDB_KeyDown, this);
    m_boxDB->CellBackgroundPaint = std::bind_front(&winMain::boxDB_CellBackgroundPaint, this);
    connect(m_boxDB, &ListBox::CellDoubleClick, this, &winMain::boxDB_CellDoubleClick);
    connect(m_boxDB, &ListBox::GotFocus, this, &winMain::boxDB_GotFocus);
    connect(m_boxDB, &ListBox::EnableMenuItems, this, &winMain::boxDB_EnableMenuItems);
    connect(m_boxDB, &ListBox::CellTextChange, this, &winMain::boxDB_CellTextChange);
    m_boxDB->DragReorderRows = std::bind_front(&winMain::boxDB_DragReorderRows, this);
    m_boxDB->CellKeyDown = std::bind_front(&winMain::boxDB_CellKeyDown, this);
    connect(m_boxDB, &ListBox::CellGotFocus, this, &winMain::boxDB_CellGotFocus);
    connect(m_boxDB, &ListBox::CellLostFocus, this, &winMain::boxDB_CellLostFocus);
}

// Binds the DNS, subdomain and owner grids, then the timers that fire after editing.
void winMain::bindDomainGridEvents()
{
    // Only the DNS grid among these three takes a cell-click hook, a cell text paint hook and the
    // Open signal.
    m_boxDNS->KeyDown = std::bind_front(&winMain::boxDNS_KeyDown, this);
    m_boxDNS->CellBackgroundPaint = std::bind_front(&winMain::boxDNS_CellBackgroundPaint, this);
    connect(m_boxDNS, &ListBox::CellDoubleClick, this, &winMain::boxDNS_CellDoubleClick);
    connect(m_boxDNS, &ListBox::CellLostFocus, this, &winMain::boxDNS_CellLostFocus);
    connect(m_boxDNS, &ListBox::GotFocus, this, &winMain::boxDNS_GotFocus);
    connect(m_boxDNS, &ListBox::EnableMenuItems, this, &winMain::boxDNS_EnableMenuItems);
    m_boxDNS->DragReorderRows = std::bind_front(&winMain::boxDNS_DragReorderRows, this);
    m_boxDNS->CellTextPaint = std::bind_front(&winMain::boxDNS_CellTextPaint, this);
    connect(m_boxDNS, &ListBox::Open, this, &winMain::boxDNS_Open);
    m_boxDNS->CellClick = std::bind_front(&winMain::boxDNS_CellClick, this);
    connect(m_boxDNS, &ListBox::CellTextChange, this, &winMain::boxDNS_CellTextChange);
    connect(m_boxDNS, &ListBox::CellGotFocus, this, &winMain::boxDNS_CellGotFocus);
    m_boxSubDomains->KeyDown = std::bind_front(&winMain::boxSubDomains_KeyDown, this);
    m_boxSubDomains->CellBackgroundPaint = std::bind_front(&winMain::boxSubDomains_CellBackgroundPaint, this);
    connect(m_boxSubDomains, &ListBox::CellDoubleClick, this, &winMain::boxSubDomains_CellDoubleClick);
    connect(m_boxSubDomains, &ListBox::CellLostFocus, this, &winMain::boxSubDomains_CellLostFocus);
    connect(m_boxSubDomains, &ListBox::GotFocus, this, &winMain::boxSubDomains_GotFocus);
    connect(m_boxSubDomains, &ListBox::EnableMenuItems, this, &winMain::boxSubDomains_EnableMenuItems);
    m_boxSubDomains->DragReorderRows = std::bind_front(&winMain::boxSubDomains_DragReorderRows, this);
    connect(m_boxSubDomains, &ListBox::CellTextChange, this, &winMain::boxSubDomains_CellTextChange);
    connect(m_boxSubDomains, &ListBox::CellGotFocus, this, &winMain::boxSubDomains_CellGotFocus);
    // The owner grid has a cell-key hook but, unlike the DNS and subdomain grids, no drag-reorder
    // hook.
    m_boxOwner->KeyDown = std::bind_front(&winMain::boxOwner_KeyDown, this);
    m_boxOwner->CellBackgroundPaint = std::bind_front(&winMain::boxOwner_CellBackgroundPaint, this);
    connect(m_boxOwner, &ListBox::CellDoubleClick, this, &winMain::boxOwner_CellDoubleClick);
    connect(m_boxOwner, &ListBox::CellLostFocus, this, &winMain::boxOwner_CellLostFocus);
    connect(m_boxOwner, &ListBox::GotFocus, this, &winMain::boxOwner_GotFocus);
    connect(m_boxOwner, &ListBox::EnableMenuItems, this, &winMain::boxOwner_EnableMenuItems);
    connect(m_boxOwner, &ListBox::CellTextChange, this, &winMain::boxOwner_CellTextChange);
    m_boxOwner->CellKeyDown = std::bind_front(&winMain::boxOwner_CellKeyDown, this);
    connect(m_boxOwner, &ListBox::CellGotFocus, this, &winMain::boxOwner_CellGotFocus);
    // Each timer's fired signal goes to its own handler, one per grid plus the login popup and the
    // write timer, so a timer firing affects only the work named by its handler.
    connect(m_tmrSetEmailString, &ModeTimer::fired, this, &winMain::tmrSetEmailString_Action);
    connect(m_tmrSetLoginsString, &ModeTimer::fired, this, &winMain::tmrSetLoginsString_Action);
    connect(m_tmrSetDBString, &ModeTimer::fired, this, &winMain::tmrSetDBString_Action);
    connect(m_tmrShowLoginPopup, &ModeTimer::fired, this, &winMain::tmrShowLoginPopup_Action);
    connect(m_tmrSetSubDomainsString, &ModeTimer::fired, this, &winMain::tmrSetSubDomainsString_Action);
    connect(m_tmrSetDNSString, &ModeTimer::fired, this, &winMain::tmrSetDNSString_Action);
    connect(m_tmrWrite, &ModeTimer::fired, this, &winMain::tmrWrite_Action);
}
