#include "controls/Splitter.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/LockCovers.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/Canvas.h"
#include "platform/CommandRouter.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/NoticeArea.h"
#include "platform/UserMessages.h"
#include "platform/WindowClicks.h"
#include "prefs/winLogin.h"
#include "store/IdleTimer.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

// The access lock of the main window: the lock steps, the login window, the idle lock's tick, and
// keeping every menu command of the window dead while it is locked.

namespace {

constexpr int LockTop = 86;
constexpr int SheetMargin = 8;

} // namespace

winMainRun& winMain::run()
{
    if (!m_run) {
        m_run = new winMainRun(*this);
        guardMenuHandlersWhileLocked(*this);
    }
    return *m_run;
}

bool winMain::isLocked() const
{
    return m_run && m_run->locked;
}

void winMain::lockWindow(bool fromReader, bool onItsOwn, const std::function<void()>& whileCovered)
{
    winMainRun& r = run();
    if (fromReader)
        UserMessages::beep();
    // No other window shows anything of the library while locked, open now or later; the
    // messages that come meanwhile wait for the unlock.
    r.lockCovers()->coverAll();
    UserMessages::holdMessages();
    // Nothing of a domain stays on show behind the padlock, nor is selected again by a refill;
    // only the domain a re-read selected again comes back after the unlock.
    domainList()->holdSelection(fromReader);
    m_boxDomains->hide();
    m_bar->hide();
    // The notices may name a domain: covered, in their place, till the unlock.
    m_notices->setCovered(true);
    // The form keeps the padlock outside the window; it is shown in the place of the list.
    const QRect list = m_boxDomains->geometry();
    m_cnvLock->move(list.x() + (list.width() - m_cnvLock->width()) / 2, LockTop);
    m_cnvLock->show();
    m_cnvLock->raise();
    r.locked = true;
    CommandRouter::updateMenus();
    if (whileCovered)
        whileCovered();

    // One login window: a second lock (a re-read, the idle tick) leaves the open one in front.
    if (winLogin::current())
        return;
    if (!isVisible()) {
        // A hidden window asks when it is shown again.
        r.lockWhenShown = true;
        return;
    }

    // The window in front with the keyboard as the lock comes (the Preferences, a chooser).
    const QPointer<QWidget> inFront = QApplication::activeWindow();
    QPointer<winLogin> login = winLogin::instance(this);
    placeLoginWindow(login);
    bool typedHere = false;
    const auto c1 =
        connect(login, &winLogin::unlocked, this, [&typedHere, login] { typedHere = login->isActiveWindow(); });
    // Unlocked as the login closes, not once its loop has ended: the notices held at the lock show
    // then, in the window unlocked.
    const auto c2 = connect(login, &winLogin::accepted, this, [this, &typedHere, inFront] {
        unlockWindow();
        // The keyboard the password was typed with comes back to the question or chooser left
        // open at the lock, else to the window that was in front then, in front again; to the
        // domain list otherwise. Never to whatever the pointer rests on.
        if (typedHere) {
            QWidget* next = QApplication::activeModalWidget();
            if (!next || !next->isVisible())
                next = inFront && inFront->isVisible() ? inFront.data() : this;
            WindowClicks::giveKeyboardTo(next);
        }
    });
    // The person at the lock screen may end the program, but nothing is saved for them (only the
    // user's own changes that the lock could not save are written, or asked about). Asked for
    // as the login closes, not once its loop has ended.
    const auto c3 = connect(login, &winLogin::quitChosen, this, [this] { run().quitFromTheLogin(); });
    // Only what the user did (the start) may take the keyboard from another program.
    login->ask(onItsOwn);
    disconnect(c1);
    disconnect(c2);
    disconnect(c3);
    // Ended without an answer, the loop was ended from outside (the program quits): the window
    // stays locked.
}

void winMain::placeLoginWindow(QWidget* login)
{
    // Hung from the top of the detail pane, centred over it: never over the padlock, which
    // stands in the list's place left of the pane.
    login->adjustSize();
    const int paneLeft = m_Splitter1->geometry().right() + 1;
    const int paneWidth = m_content->width() - paneLeft;
    const int left = paneLeft + qMax(SheetMargin, (paneWidth - login->width()) / 2);
    login->move(m_content->mapToGlobal(QPoint(left, SheetMargin)));
}

void winMain::unlockWindow()
{
    winMainRun& r = run();
    m_boxDomains->show();
    m_bar->show();
    m_cnvLock->hide();
    m_notices->setCovered(false);
    m_boxDomains->setFocus();
    r.locked = false;
    domainList()->releaseSelection();
    r.lockCovers()->removeAll();
    r.lockWhenShown = false;
    // The idle time counts from the unlock, not from before the login window waited.
    r.idleTimer()->restart();
    if (r.openPending)
        finishOpen();
    CommandRouter::updateMenus();
    UserMessages::releaseMessages();
}

void winMain::disableMenusWhileLocked()
{
    if (!isLocked())
        return;
    Menu* menu = Menu::instance();
    for (const QString& name : menu->itemNames()) {
        const Menu::Kind kind = menu->kind(name);
        if (kind == Menu::Kind::TopMenu || kind == Menu::Kind::SubMenu || kind == Menu::Kind::Separator
            || kind == Menu::Kind::Quit)
            continue;
        if (QAction* item = menu->item(name))
            item->setEnabled(false);
    }
}

void winMain::tmrReLogin_Action()
{
    // The window is locked and asking already; the count goes on.
    if (isLocked() && winLogin::current())
        return;
    // A name still being typed is saved with the library before the lock hides it.
    endOpenEdits(true);
    winMainRun& r = run();
    QString error;
    // Only a changed library is written: a window hidden for hours would otherwise rewrite the
    // same file at every tick, and a synced folder would carry it to every other computer.
    const bool saved = !changed || r.saveLibrary(&error);
    // Locked even when the save failed: the lock protects the library whether or not it was
    // written. The failure is told under the lock, where it waits for the unlock, and goes
    // there once it is over (a later save, the file read or back meanwhile), as any told.
    lockWindow(false, true, [&r, saved, &error] {
        if (!saved)
            r.reportSaveFailure(error, false);
    });
}

void guardMenuHandlersWhileLocked(winMain& window)
{
    // Every command the window serves is consumed without doing anything while it is locked.
    winMain* w = &window;
    window.wrapMenuHandlers([w](CommandTarget::Handler handler) -> CommandTarget::Handler {
        return [w, handler = std::move(handler)] {
            return w->isLocked() ? true : handler();
        };
    });
}
