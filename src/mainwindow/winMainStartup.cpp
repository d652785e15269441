#include "store/Globals.h"
#include "controls/Splitter.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/ApplicationQuit.h"
#include "platform/Canvas.h"
#include "platform/ListBox.h"
#include "platform/WindowPlacement.h"
#include "scanner/winTest.h"
#include "store/IdleTimer.h"
#include "store/LibraryWatcher.h"
#include "store/WindowFile.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

// The main window's open handler: the steps that turn the freshly built window into the working
// one, in their fixed order.

namespace {

constexpr int SidebarFallback = 100;
constexpr int ListSplitterFallback = 170;
constexpr int DesignedSidebarWidth = 129;
constexpr int FallbackLeft = 200;
constexpr int FallbackWidth = 900;
constexpr int FallbackTop = 200;
constexpr int FallbackHeight = 600;
constexpr int TopGuard = 10;

} // namespace

void winMain::Event_Open()
{
    winMainRun& r = run();
    // The idle lock counts mouse movement over any part of the window.
    if (!windowHandle())
        winId();
    r.idleTimer()->watchMouseOver(windowHandle());
    // A newer library file from another computer is read again (the watcher lives in the App).
    if (auto* watcher = qApp->findChild<LibraryWatcher*>(QStringLiteral("prefsCheckTimer")))
        r.watch(watcher);

    // 1. The scanner window exists, hidden, before the library reader sets it up.
    if (!w) {
        auto* scanner = new winTest(this);
        connectScanner(scanner);
        scanner->hide();
        scanner->setup();
        w = scanner;
    }
    showingWHOIS = false;
    // Within the screen's room already while the open waits (the lock's login asks first), menu bar
    // and title bar on the screen; the rest of the open places it again.
    WindowPlacement::keepOnScreen(this);
    WindowPlacement::keepOnScreenOnceFramed(this);
    readLocalPrefs();
    // With the access lock on this returns once the login window has closed.
    readPrefs();
    // The program was told to end while the read's questions were up (a signal, a session end):
    // it ends, and nothing more of the opening starts (no update check, no WHOIS run).
    if (ApplicationQuit::ending())
        return;
    if (dontSaveData) {
        // The login window's Quit: the program is ending, unless the quit is called off
        // ("Keep Scanning"); the rest of the open then follows the next unlock.
        r.openPending = true;
        return;
    }
    finishOpen();
}

void winMain::finishOpen()
{
    winMainRun& r = run();
    r.openPending = false;
    userChanged = false;
    buildToolbar(false, false);
    applyStoredFrame();
    userChanged = true;
    keepOnMainScreen();
    // A window file to be written again (it held no placement) gets where the window really is.
    if (changedLocal)
        Event_Moved();

    // In the background: the window never waits for the maker's server.
    r.startUpdateCheck();
    listFocus = true;
    // The keyboard starts in the domain list: selecting the stored group left it in the sidebar.
    m_boxDomains->setFocus(Qt::OtherFocusReason);
    autoUpdateDomains();
}

void winMain::applyStoredFrame()
{
    // The stored frame only when all four values were stored (negative ones count as stored). A
    // file another program wrote may hold any numbers: they are first brought within what a window
    // can be, so that the rules below see where it would be without their sums overflowing.
    if (Globals::mainX != 0 && Globals::mainY != 0 && Globals::mainWidth != 0 && Globals::mainHeight != 0) {
        const auto within = [](qint64 value, qint64 lowest) {
            return int(qBound(lowest, value, qint64(QWIDGETSIZE_MAX)));
        };
        setContentFrame(QRect(within(Globals::mainX, -QWIDGETSIZE_MAX),
                              within(Globals::mainY, -QWIDGETSIZE_MAX),
                              within(Globals::mainWidth, 0),
                              within(Globals::mainHeight, 0)));
    }
    if (groupSplitterOffset < 1)
        groupSplitterOffset = SidebarFallback;
    if (Globals::splitterOffset < 1)
        Globals::splitterOffset = ListSplitterFallback;
    // Each stored width is one its splitter gives; together they leave the detail pane its room
    // in the widest window the screen holds (a file from a wider screen may not), and the
    // window's smallest width follows them.
    int sidebar = groupSplitterOffset;
    int list = int(Globals::splitterOffset);
    if (const QScreen* on = screen())
        WindowFile::fitWidths(showGroupSidebar,
                              on->availableGeometry().width() - (frameGeometry().width() - m_content->width()),
                              &sidebar,
                              &list);
    groupSplitterOffset = sidebar;
    Globals::splitterOffset = list;
    if (showGroupSidebar) {
        m_groupBar->resize(m_groupBar->width() + 1, m_groupBar->height());
        // Relative to the designed width, and past the splitter's own drag limits.
        m_mySplitter->VerticalSplit(groupSplitterOffset - DesignedSidebarWidth);
    }
    animateSidebar(0.0001, 0);
    // Laid out after the sidebar's split took its room from the list, the list's width before the
    // layout is no width of the list's: the smallest width follows what the layout shows.
    setMinimumContentWidth(
        WindowFile::minimumWindowWidth(showGroupSidebar, m_boxGroups->width(), m_boxDomains->width()));
}

void winMain::keepOnMainScreen()
{
    // Keep the window on the main screen; each rule sees what the one before it left.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1280, 800);
    QRect frame = contentFrame();
    if (frame.x() + frame.width() >= screenSize.width() || frame.x() < 1) {
        frame = QRect(FallbackLeft, frame.y(), FallbackWidth, frame.height());
        setContentFrame(frame);
    }
    frame = contentFrame();
    if (frame.y() + frame.height() >= screenSize.height()) {
        frame = QRect(frame.x(), FallbackTop, frame.width(), FallbackHeight);
        setContentFrame(frame);
    }
    frame = contentFrame();
    if (frame.y() + frame.height() < TopGuard) {
        frame.moveTop(FallbackTop);
        setContentFrame(frame);
    }
    // Whatever the rules left, the whole window, its menu bar included, is where it can be seen: on
    // a screen, within the room the screen leaves to windows.
    WindowPlacement::keepOnScreen(this);
    // A window manager frames the window in its own time: its frame is kept on the screen then.
    WindowPlacement::keepOnScreenOnceFramed(this);
}
