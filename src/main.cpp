#include "app/App.h"
#include "app/MainMenuEnabling.h"
#include "controls/dclistbox.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/Canvas.h"
#include "platform/editFieldSelector.h"
#include "platform/FileTypes.h"
#include "platform/ListBox.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "prefs/winLogin.h"
#include "store/Globals.h"

#include <QSessionManager>
#include <QTabWidget>
#include <QTimer>

#include <csignal>

namespace {

// What the main window's menu rules read, taken from the window at each menu update.
MainMenuEnabling::Inputs menuInputsOf(const winMain& window)
{
    MainMenuEnabling::Inputs in;
    if (ListBox* list = window.boxDomains()) {
        in.selectedCount = list->SelCount();
        in.firstSelected = list->ListIndex();
        if (in.firstSelected >= 0)
            in.firstSelectedState = list->CellTag(in.firstSelected, 4).toString();
    }
    if (dclistbox* emails = window.boxEmails()) {
        in.emailGridFocused = emails->hasfocus;
        in.emailActiveColumn = emails->ActiveColumn;
    }
    if (QTabWidget* tabs = window.tabPanel1())
        in.tabIndex = tabs->currentIndex();
    if (editFieldSelector* server = window.fldServer())
        in.ftpServer = server->text();
    in.changed = window.changed;
    in.showGroupSidebar = window.showGroupSidebar;
    in.sortBy = window.library().sortBy;
    in.runningAutoUpdate = window.runningAutoUpate;
    return in;
}

} // namespace

int main(int argc, char* argv[])
{
    Globals::resetToStartValues();
    _InitFileTypes();

    App app(argc, argv);

    // Logging out, `kill` and a closed terminal end the program as a quit does: what is unsaved
    // is saved and a copied password leaves the clipboard. Nobody is asked anything.
    const auto endSession = [] {
        if (winMain* window = winMain::existing())
            window->run().endSession();
    };
    TerminationSignals stopSignals({SIGTERM, SIGHUP});
    QObject::connect(&stopSignals, &TerminationSignals::received, &app, [endSession, &app] {
        endSession();
        // Leaves every running loop, an open dialog's too, and no window is asked to close. A
        // signal during the window's open ends a dialog's loop before the program's own loop
        // runs: the timer ends that one, and any dialog the open shows afterwards, as well.
        auto* ending = new QTimer(&app);
        QObject::connect(ending, &QTimer::timeout, [] { QCoreApplication::exit(0); });
        ending->start(0);
        QCoreApplication::exit(0);
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [endSession](QSessionManager&) { endSession(); });

    SingleInstance single;
    if (!single.start()) {
        // Another copy runs: bring its window forward instead of opening the library twice.
        single.activateRunning();
        return 0;
    }
    QObject::connect(&single, &SingleInstance::activationRequested, &app, [&app] {
        app.Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp"));
    });

    app.Event_Open();

    // Linked before the window opens, so the application's commands know the lock from the start.
    App::MainWindowLink link;
    link.hasUnsavedChanges = [] {
        winMain* window = winMain::existing();
        return window && window->changed;
    };
    link.saveLibrary = [] {
        if (winMain* window = winMain::existing())
            window->writePrefs();
    };
    link.isLocked = [] {
        winMain* window = winMain::existing();
        return winLogin::current() != nullptr || (window && window->cnvLock() && !window->cnvLock()->isHidden());
    };
    app.setMainWindow(link);
    winMain* window = winMain::instance();
    window->onEnableMenuItems = [window] { MainMenuEnabling::apply(menuInputsOf(*window)); };
    link.window = window;
    app.setMainWindow(link);

    return app.exec();
}
