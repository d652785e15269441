#include "services/winUpdate.h"

#include "app/Globals.h"
#include "platform/AppConfig.h"
#include "platform/UserMessages.h"
#include "services/StartupUpdateCheck.h"
#include "services/winNotes.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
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

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(20, 14, 243, 22);
    ProgressBar1->setRange(0, 0); // runs until the window closes
    ProgressBar1->setTextVisible(false);

    StaticText1 = new QLabel(QStringLiteral("Communicating with Server..."), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 36, 284, 20);
    QFont bold = StaticText1->font();
    bold.setBold(true);
    StaticText1->setFont(bold);

    PushButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(281, 14, 69, 20);
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(false);
    connect(PushButton1, &QPushButton::clicked, this, &QWidget::close);
}

winUpdate::~winUpdate() = default;

void winUpdate::Event_Open()
{
    // The check outlives the window: Cancel closes the window, and the outcome still follows.
    auto* check = new StartupUpdateCheck(AppConfig::makerServer());
    QPointer<winUpdate> window(this);
    check->setReleaseNotesHook([window] {
        if (window)
            window->close();
        winNotes* notes = winNotes::instance();
        notes->show();
        notes->raise();
    });
    connect(check, &StartupUpdateCheck::finished, check, [check, window](bool newer) {
        check->deleteLater();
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
