/*
 * Shows a modal "Check For Update" progress window while a StartupUpdateCheck asks the maker
 * server for a newer version. instance() builds the window and calls Event_Open, which creates the
 * check without a parent. The check's release-notes hook closes the window and opens winNotes.
 * When the check finishes, the window is closed. If the check found no newer version, the user is
 * told either that the server could not be reached or that the app is up to date.
 */
#include "services/winUpdate.h"

#include "platform/AppConfig.h"
#include "platform/UserMessages.h"
#include "platform/WindowPlacement.h"
#include "services/ProgressControls.h"
#include "services/StartupUpdateCheck.h"
#include "services/winNotes.h"
#include "store/Globals.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
QPointer<winUpdate> s_open;
}

winUpdate* winUpdate::instance()
{
    if (!s_open) {
        s_open = new winUpdate();
        s_open->Event_Open();
    }
    return s_open;
}

winUpdate::winUpdate()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("winUpdate"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Check For Update"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(Width, Height);

    const ProgressControls controls = ProgressControls::create(this,
                                                               QStringLiteral("ProgressBar1"),
                                                               QStringLiteral("StaticText1"),
                                                               QStringLiteral("Communicating with Server..."),
                                                               284);
    ProgressBar1 = controls.bar; // runs until the window closes
    StaticText1 = controls.label;
    PushButton1 = controls.cancel;
    // Cancel only closes the window; the check keeps running.
    connect(PushButton1, &QPushButton::clicked, this, &QWidget::close);
    WindowPlacement::centreOnMainScreen(this);
}

winUpdate::~winUpdate() = default;

void winUpdate::Event_Open()
{
    // The check outlives the window: Cancel closes the window, and the outcome still follows.
    auto* check = new StartupUpdateCheck(AppConfig::makerServer());
    // A QPointer lets both lambdas tell whether Cancel has already deleted the window.
    QPointer<winUpdate> window(this);
    check->setReleaseNotesHook([window] {
        if (window)
            window->close();
        winNotes* notes = winNotes::instance();
        notes->show();
        notes->raise();
    });
    // With check as the context, the lambda is dropped if the check is deleted first.
    connect(check, &StartupUpdateCheck::finished, check, [check, window](bool newer) {
        // deleteLater waits for the event loop, so answered() below still works.
        check->deleteLater();
        // When newer is true, nothing more is shown here.
        if (newer)
            return;
        if (window)
            window->close();
        if (!check->answered()) {
            UserMessages::show(nullptr,
                               QStringLiteral("Unable to check for update"),
                               QStringLiteral("Quillory was unable to contact the Fernwick Server. Please ensure "
                                              "you are connected to the internet and try again."),
                               UserMessages::Kind::Error);
            return;
        }
        UserMessages::show(nullptr,
                           QStringLiteral("Up To Date!"),
                           QStringLiteral("You have the latest version of Quillory (%1)")
                               .arg(QString::number(Globals::currentVersion, 'f', 1)));
    });
    check->start();
}
