#include "store/Globals.h"
#include "platform/editFieldSelector.h"
#include "platform/UserMessages.h"
#include "prefs/DropboxLink.h"
#include "prefs/PrefsPassword.h"
#include "prefs/winPrefs.h"
#include "store/CloseRequest.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>

// The preferences window's close: the checks that may refuse it, taking the settings over and
// saving them, then the idle lock and the Dropbox link.

namespace {

// Seconds as the field shows them, with a point, or with the user's own decimal mark; nothing for
// a text that is no usable time-out. The form shown is read first: under a locale whose group mark
// is a point ("1.125" read as 1125 there), what the field shows reads back as the same number.
// A group mark is no part of a time-out in either form.
std::optional<double> timeoutFromText(const QString& text)
{
    bool ok = false;
    QLocale shown = QLocale::c();
    shown.setNumberOptions(QLocale::RejectGroupSeparator);
    double value = shown.toDouble(text.trimmed(), &ok);
    if (!ok) {
        QLocale own;
        own.setNumberOptions(QLocale::RejectGroupSeparator);
        value = own.toDouble(text.trimmed(), &ok);
    }
    if (!ok || !(value > 0) || value > 600)
        return std::nullopt;
    return value;
}

// The window's value where the user changed it; else the library's, which the control may not
// show as it is, and which another computer's save read meanwhile may have changed.
template<typename T>
T taken(const T& shown, const T& shownAtOpen, const T& held)
{
    return shown == shownAtOpen ? held : shown;
}

} // namespace

winPrefs::Settings winPrefs::shownSettings() const
{
    return {m_btnSynciCal->isChecked(),
            m_popCalendar->currentData().toString(),
            m_btnAutoGet->isChecked(),
            m_popAlarmType->currentText(),
            m_fldDays->text(),
            m_popAudioFile->currentIndex() >= 0 ? m_popAudioFile->currentText() : QString(),
            m_fldEmail->text(),
            m_btnRestrict->isChecked(),
            m_btnAutoUpdate->isChecked()};
}

winPrefs::Settings winPrefs::heldSettings()
{
    return {Globals::iCalSync,
            Globals::theCalendar,
            Globals::autoGetWhoIs,
            Globals::alarmType,
            Globals::alarmDays,
            Globals::alarmSound,
            Globals::alarmEmail,
            Globals::restrictAccess,
            Globals::checkForUpdate};
}

winPrefs::Settings winPrefs::settingsToTake() const
{
    const Settings shown = shownSettings();
    const Settings held = heldSettings();
    const Settings& s0 = m_shownAtOpen;
    return {taken(shown.iCalSync, s0.iCalSync, held.iCalSync),
            m_calendarCleared && shown.calendar.isEmpty() ? QString()
                                                           : taken(shown.calendar, s0.calendar, held.calendar),
            taken(shown.autoGet, s0.autoGet, held.autoGet),
            taken(shown.alarmType, s0.alarmType, held.alarmType),
            taken(shown.alarmDays, s0.alarmDays, held.alarmDays),
            taken(shown.alarmSound, s0.alarmSound, held.alarmSound),
            taken(shown.alarmEmail, s0.alarmEmail, held.alarmEmail),
            taken(shown.restrict, s0.restrict, held.restrict),
            taken(shown.autoUpdate, s0.autoUpdate, held.autoUpdate)};
}

QStringList winPrefs::changesNotTaken() const
{
    const Settings shown = shownSettings();
    const Settings& s0 = m_shownAtOpen;
    QStringList names;
    const auto changed = [&names](bool differs, const QString& name) {
        if (differs)
            names << name;
    };
    changed(shown.autoUpdate != s0.autoUpdate, QStringLiteral("Check for Updates"));
    changed(m_btnDropbox->isChecked() != m_dropboxAtOpen, QStringLiteral("Link to Dropbox"));
    changed(shown.autoGet != s0.autoGet, QStringLiteral("Get WhoIs Automatically"));
    changed(m_fldTimeOutWait->text() != m_timeOutAtOpen, QStringLiteral("Scanner Timeout"));
    changed(shown.iCalSync != s0.iCalSync, QStringLiteral("Sync Expiration Dates"));
    changed(shown.calendar != s0.calendar || (m_calendarCleared && !Globals::theCalendar.isEmpty()),
            QStringLiteral("Sync to Calendar"));
    changed(shown.restrict != s0.restrict, QStringLiteral("Lock Domain Library"));
    // Named only: what was typed there never goes to the log.
    changed(!m_fldPassword->text().isEmpty() || !m_fldPasswordConfirm->text().isEmpty(), QStringLiteral("Password"));
    return names;
}

QString winPrefs::passwordProblemTitle()
{
    return QStringLiteral("Password Problem");
}

QString winPrefs::passwordMismatchText()
{
    return QStringLiteral("Your password and password confirmation fields do not match. Please enter them again "
                          "carefully.");
}

QString winPrefs::passwordCurrentText()
{
    return QStringLiteral("To change the password or to unlock the domain library for good, please type the "
                          "current password first.");
}

QString winPrefs::passwordEmptyText()
{
    return QStringLiteral("Please choose a password to lock the domain library with, and type it twice.");
}

QString winPrefs::timeoutProblemTitle()
{
    return QStringLiteral("Scanner Timeout Problem");
}

QString winPrefs::timeoutProblemText()
{
    return QStringLiteral("Please enter the scanner timeout as a number of seconds greater than 0 (up to 600), "
                          "such as 4.5.");
}

void winPrefs::closeEvent(QCloseEvent* event)
{
    if (Event_CancelClose(m_closingForTheEnd)) {
        event->ignore();
        return;
    }
    event->accept();
    m_closed = true;
    // Gone from the screen before the close handler runs: re-reading the library there may lock
    // the main window, and the login window must not have these preferences waiting behind it.
    hide();
    Event_Close();
}

bool winPrefs::closeForQuit()
{
    // While the box of a refusal is up, the close that was refused is still running, and Qt takes
    // a second close of the window for one already decided: the quit asked meanwhile is refused as
    // that close was, and what the window holds stays for the user to put right.
    if (!m_refusing.isEmpty()) {
        raise();
        if (QWidget* box = QApplication::activeModalWidget(); box && box->parentWidget() == this) {
            box->raise();
            box->activateWindow();
        }
        UserMessages::beep();
        return false;
    }
    m_closingForTheEnd = true;
    const auto closed = qScopeGuard([this] { m_closingForTheEnd = false; });
    return close();
}

void winPrefs::refuseClose(const QString& itemName, const QString& title, const QString& text, QLineEdit* field)
{
    // A quit asked for in another window may have left these preferences behind it.
    raise();
    activateWindow();
    UserMessages::beep();
    {
        m_refusing = title;
        const auto shown = qScopeGuard([this] { m_refusing.clear(); });
        UserMessages::show(this, title, text, UserMessages::Kind::Warning);
    }
    showPage(itemName);
    field->setFocus();
    field->selectAll();
}

winPrefs::Checked winPrefs::checkFields() const
{
    const Settings take = settingsToTake();
    Checked checked;
    checked.lock = PrefsPassword::check({Globals::restrictAccess,
                                         take.restrict,
                                         Globals::restrictPassword,
                                         m_fldPasswordCurrent->text(),
                                         m_fldPassword->text(),
                                         m_fldPasswordConfirm->text()});
    // A time-out of 0 would report every domain as down. Only one the user typed is checked: the
    // one shown as stored is kept as it is, and never stands between the user and the close.
    checked.timeoutTyped = m_fldTimeOutWait->text() != m_timeOutAtOpen;
    checked.timeout = timeoutFromText(m_fldTimeOutWait->text());
    return checked;
}

bool winPrefs::takeOver(const Checked& checked)
{
    const Settings before = heldSettings();
    const double timeoutBefore = Globals::timeOutWait;
    const QString passwordBefore = Globals::restrictPassword;
    // A lock whose password fields do not agree, or a time-out that is none, is taken only once
    // put right: left so, the library keeps its own.
    const bool lockTaken = checked.lock.problem == PrefsPassword::Problem::None;
    const Settings take = settingsToTake();
    Globals::iCalSync = take.iCalSync;
    Globals::theCalendar = take.calendar;
    // The field shows the time-out rounded: only one the user typed replaces the stored one.
    if (checked.timeoutTyped && checked.timeout)
        Globals::timeOutWait = *checked.timeout;
    Globals::autoGetWhoIs = take.autoGet;
    Globals::alarmType = take.alarmType;
    Globals::alarmDays = take.alarmDays;
    Globals::alarmSound = take.alarmSound;
    Globals::alarmEmail = take.alarmEmail;
    if (lockTaken) {
        Globals::restrictAccess = take.restrict;
        Globals::restrictPassword = checked.lock.stored;
    }
    Globals::checkForUpdate = take.autoUpdate;
    return heldSettings() != before || Globals::timeOutWait != timeoutBefore
           || Globals::restrictPassword != passwordBefore;
}

QStringList winPrefs::notTakenAtTheEnd(const Checked& checked) const
{
    // Moving the library into or out of Dropbox reads a library and may ask: no end does.
    QStringList names{QStringLiteral("Link to Dropbox")};
    if (checked.lock.problem != PrefsPassword::Problem::None)
        names << QStringLiteral("Lock Domain Library") << QStringLiteral("Password");
    if (checked.timeoutTyped && !checked.timeout)
        names << QStringLiteral("Scanner Timeout");
    QStringList notTaken = changesNotTaken();
    notTaken.removeIf([&names](const QString& name) { return !names.contains(name); });
    return notTaken;
}

void winPrefs::logNotTaken(const char* when, const QStringList& names)
{
    if (!names.isEmpty())
        qWarning("%s: these changes there were not taken over: %s.", when, qPrintable(names.join(QStringLiteral(", "))));
}

void winPrefs::takeOverAtTheEnd()
{
    if (m_closed || m_accepted || m_discarded)
        return;
    winPrefs::Host* h = winPrefs::host();
    const char* when = "Quillory ended with Preferences open";
    // Behind the lock nothing typed here is taken over, as at the login's Quit.
    if (!h || h->isLocked()) {
        m_discarded = true;
        logNotTaken(when, changesNotTaken());
        return;
    }
    const Checked checked = checkFields();
    const QStringList notTaken = notTakenAtTheEnd(checked);
    m_accepted = true;
    if (takeOver(checked))
        h->markChanged();
    logNotTaken(when, notTaken);
}

bool winPrefs::Event_CancelClose(bool appQuitting)
{
    winPrefs::Host* h = winPrefs::host();
    // Closed by the user, another computer's save that arrived since the last read is read first:
    // the settings left alone here keep what it holds. An end reads nothing: what changed here
    // goes into the end's own save, which keeps it aside where the library file changed.
    if (h && !h->isLocked() && !appQuitting)
        h->readChangedLibrary();
    // Closed while the library is locked (the person at the lock screen quits): nothing they typed here
    // is taken over.
    if (h && h->isLocked()) {
        m_discarded = true;
        return false;
    }

    const Checked checked = checkFields();
    if (checked.lock.problem != PrefsPassword::Problem::None) {
        const PrefsPassword::Problem problem = checked.lock.problem;
        QLineEdit* field = problem == PrefsPassword::Problem::CurrentWrong ? m_fldPasswordCurrent : m_fldPassword;
        const QString text = problem == PrefsPassword::Problem::Mismatch       ? passwordMismatchText()
                             : problem == PrefsPassword::Problem::CurrentWrong ? passwordCurrentText()
                                                                                : passwordEmptyText();
        refuseClose(QStringLiteral("prefsSecurity"), passwordProblemTitle(), text, field);
        return true;
    }
    if (checked.timeoutTyped && !checked.timeout) {
        refuseClose(QStringLiteral("prefsGeneral"), timeoutProblemTitle(), timeoutProblemText(), m_fldTimeOutWait);
        return true;
    }

    const bool changed = takeOver(checked);
    m_accepted = true;
    if (!h)
        return false;
    if (appQuitting) {
        // The end saves the library next, or keeps it aside, and tells what failed itself.
        if (changed)
            h->markChanged();
        logNotTaken("Preferences were closed for Quillory to end", notTakenAtTheEnd(checked));
        return false;
    }
    // Changing "Link to Dropbox" saves the library next, as the close applies it (Event_Close),
    // and says what became of that save: a refusal here (its folder gone, the file there
    // unreadable) is nothing to report before it.
    const bool linkSaves = m_btnDropbox->isChecked() != m_dropboxAtOpen && m_btnDropbox->isChecked() != h->useDropbox();
    QString error;
    // The settings are saved with the library, whether any changed here or not: it is the
    // library's save that failed.
    if (!h->writePrefs(&error) && !linkSaves)
        UserMessages::show(h->dialogParent(), CloseRequest::saveFailedTitle(), error, UserMessages::Kind::Error);
    return false;
}

DropboxLink::Hooks winPrefs::dropboxHooks(const QPointer<QWidget>& parent)
{
    DropboxLink::Hooks hooks;
    // Asked afresh at each step: re-reading the library may show the login window, and the main
    // window may go while it is up.
    hooks.useDropbox = [] {
        return winPrefs::host() && winPrefs::host()->useDropbox();
    };
    hooks.setUseDropbox = [](bool on) {
        if (winPrefs::Host* host = winPrefs::host())
            host->setUseDropbox(on);
    };
    hooks.writePrefs = [](QString* error) {
        return winPrefs::host() && winPrefs::host()->writePrefs(error);
    };
    hooks.endOpenEdits = [] {
        if (winPrefs::Host* host = winPrefs::host())
            host->endOpenEdits();
    };
    hooks.readPrefs = [] {
        if (winPrefs::Host* host = winPrefs::host())
            host->readPrefs();
    };
    hooks.readLinkedBack = [] {
        if (winPrefs::Host* host = winPrefs::host())
            host->readLinkedBack();
    };
    hooks.takeLocalFile = [](KeptAside* kept, QString* error, bool* replaced) {
        winPrefs::Host* host = winPrefs::host();
        return host && host->takeLocalFile(kept, error, replaced);
    };
    hooks.replacements = [] {
        winPrefs::Host* host = winPrefs::host();
        return host ? host->libraryReplacements() : 0;
    };
    hooks.askUseExisting = [parent](const QString& folder) {
        return UserMessages::ask(parent,
                                 DropboxLink::existingQuestion(),
                                 DropboxLink::existingExplanation(folder),
                                 {DropboxLink::useExistingCaption(), DropboxLink::keepLocalCaption()},
                                 1,
                                 1)
               == DropboxLink::useExistingCaption();
    };
    return hooks;
}

void winPrefs::Event_Close()
{
    // At an end the idle lock stays as the end left it, and the library stays where it is.
    if (m_discarded || !m_accepted || m_closingForTheEnd)
        return;
    winPrefs::Host* h = winPrefs::host();
    if (!h)
        return;
    h->applyIdleLock();
    // Only a box the user changed moves the library: one left alone leaves the link as it is now,
    // whatever changed it meanwhile (the link file removed from outside and the library read again).
    if (m_btnDropbox->isChecked() == m_dropboxAtOpen)
        return;
    QPointer<QWidget> parent = h->dialogParent();
    const DropboxLink::Hooks hooks = dropboxHooks(parent);
    const DropboxLink::Result result = DropboxLink::apply(m_btnDropbox->isChecked(), hooks);
    if (result.outcome == DropboxLink::Outcome::Failed)
        UserMessages::show(parent, DropboxLink::failureTitle(), result.error, UserMessages::Kind::Error);
    else if (!result.kept.told.isEmpty())
        UserMessages::show(
            parent, DropboxLink::keptTitle(result.kept.unreadable), result.kept.told, UserMessages::Kind::Information);
}
