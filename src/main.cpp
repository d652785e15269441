#include "app/App.h"
#include "app/MainMenuEnabling.h"
#include "controls/dclistbox.h"
#include "mainwindow/winMain.h"
#include "mainwindow/MainWindowLink.h"
#include "platform/Canvas.h"
#include "platform/editFieldSelector.h"
#include "platform/FileTypes.h"
#include "platform/ListBox.h"
#include "platform/SingleInstance.h"
#include "platform/UserMessages.h"
#include "platform/XSessionClient.h"
#include "store/Globals.h"

#include <QSessionManager>
#include <QTabWidget>

#include <cstdio>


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

    // `kill`, a closed terminal and logging out end the program as a quit does: what is unsaved is
    // saved, the calendar sync runs and a copied password leaves the clipboard.
    app.watchTerminationSignals();
    // A session manager that goes away ends session management, not the program.
    XSessionClient::install();
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&app](QSessionManager& session) {
        // A checkpoint only saves. Interaction is asked for only where a question may follow: the
        // request alone makes the manager wait for its turn to let the program ask.
        const bool endsSession = XSessionClient::saveRequestEndsSession();
        // Cancelled: the user called the logout off, or the save failed; the manager hears it.
        if (!app.commitSession(endsSession && session.allowsInteraction(), endsSession))
            session.cancel();
        session.release();
    });

    SingleInstance single;
    if (!single.start()) {
        // Another copy runs: bring its window forward instead of opening the library twice.
        if (single.failure().isEmpty() && single.activateRunning())
            return 0;
        // No lock, or a copy holding it that does not answer: starting without one could let two
        // copies save over each other. Asked rather than shown: a plain message that comes on its
        // own opens beside a window and returns at once, and this start has no window and ends next.
        std::fprintf(stderr, "%s\n", qPrintable(single.failure()));
        UserMessages::ask(nullptr,
                          QStringLiteral("Quillory Could Not Start"),
                          single.failure(),
                          {QStringLiteral("OK")},
                          0,
                          0,
                          UserMessages::Kind::Error);
        return 1;
    }
    QObject::connect(&single, &SingleInstance::activationRequested, &app, [&app] {
        app.Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp"));
    });

    app.Event_Open();

    // Linked before the window opens, so the application's commands know the lock from the start.
    App::MainWindowLink link = mainWindowAppLink();
    app.setMainWindow(link);
    winMain* window = winMain::instance();
    window->onEnableMenuItems = [window] { MainMenuEnabling::apply(menuInputsOf(*window)); };
    link.window = window;
    app.setMainWindow(link);

    return app.exec();
}
