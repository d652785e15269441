/*
 * Shows a single dark about window that is built on demand and destroyed when it closes.
 * instance() reuses the open window while it exists, and makes a new one once the old one has been
 * deleted. The constructor builds the logo, the title and the tagline, registers the Close
 * command, and starts the logo slide at once. Hovering over the title turns it into a link.
 * Clicking the title opens the product page in the browser.
 */
#include "services/winAbout.h"

#include "controls/AKCore.h"
#include "platform/AppConfig.h"
#include "platform/Menu.h"
#include "platform/OpenUrl.h"
#include "platform/Pictures.h"
#include "platform/TextColour.h"
#include "platform/WindowPlacement.h"
#include "services/StartupUpdateCheck.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QUrl>

namespace {
// A QPointer clears itself when the window is deleted on close, so instance() and current() never
// return a destroyed window.
QPointer<winAbout> s_open;
} // namespace

winAbout* winAbout::instance()
{
    // This only builds the window; showing it is left to the caller.
    if (!s_open)
        s_open = new winAbout();
    return s_open;
}

winAbout* winAbout::current()
{
    return s_open;
}

QUrl winAbout::productPage()
{
    return StartupUpdateCheck::makerFileUrl(AppConfig::makerServer(), QStringLiteral("/software/qvry"));
}

winAbout::winAbout()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("winAbout"));
    // The deletion on close is what empties s_open, so the next instance() call builds a fresh
    // window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Quillory"));
    setFixedSize(Width, Height);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x1B, 0x1B, 0x1B));
    setPalette(palette);

    cnvLogo = new QLabel(this);
    cnvLogo->setObjectName(QStringLiteral("cnvLogo"));
    // The logo starts at LogoStartTop. At -164 with a size of 128, its bottom edge sits at -36,
    // wholly above the window. Event_Open then moves it down to LogoTop.
    cnvLogo->setGeometry(LogoLeft, LogoStartTop, LogoSize, LogoSize);
    cnvLogo->setScaledContents(true);
    cnvLogo->setPixmap(qvryicon());
    cnvLogo->setFocusPolicy(Qt::NoFocus);

    Label1 = new QLabel(QStringLiteral("Quillory 3.0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 136, 400, 44);
    Label1->setAlignment(Qt::AlignCenter);
    QFont big = Label1->font();
    big.setPointSize(30);
    Label1->setFont(big);
    setTextColour(Label1, Qt::white);
    // WA_Hover together with the event filter delivers Enter and Leave for the title to
    // eventFilter.
    Label1->setAttribute(Qt::WA_Hover);
    Label1->installEventFilter(this);

    Label2 = new QLabel(QStringLiteral("Your domains, kept private and watched over."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(20, 175, 400, 20);
    Label2->setAlignment(Qt::AlignCenter);
    setTextColour(Label2, QColor(0x8D, 0x8C, 0x8E));

    WindowPlacement::centreOnMainScreen(this);

    // The Close command's name is tied to _FileClose_Action, which closes the window.
    addMenuHandler(QStringLiteral("FileClose"), this, &winAbout::_FileClose_Action);
    Menu::instance()->attachShortcuts(this);
    // The slide starts in the constructor, before the caller shows the window.
    Event_Open();
}

winAbout::~winAbout() = default;

void winAbout::Event_Open()
{
    // Overshoots its place a little and settles, while the window is already up.
    AKCore::Animate(cnvLogo, QRect(cnvLogo->x(), LogoTop, cnvLogo->width(), cnvLogo->height()), 0.3, 26);
}

void winAbout::Event_EnableMenuItems()
{
    FileClose()->setEnabled(true);
}

bool winAbout::_FileClose_Action()
{
    close();
    return true;
}

void winAbout::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, which then deletes itself; every other key goes to QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool winAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only the title's events are acted on. The base result is returned for every event, so the
    // title still gets each one after its handler runs.
    if (watched == Label1) {
        switch (event->type()) {
        case QEvent::Enter:
            Label1_MouseEnter();
            break;
        case QEvent::Leave:
            Label1_MouseExit();
            break;
        case QEvent::MouseButtonPress:
            Label1_MouseDown();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void winAbout::Label1_MouseEnter()
{
    setTextColour(Label1, QColor(0x2F, 0xAC, 0xE2));
    Label1->setCursor(Qt::PointingHandCursor);
}

void winAbout::Label1_MouseExit()
{
    setTextColour(Label1, Qt::white);
    Label1->setCursor(Qt::ArrowCursor);
}

void winAbout::Label1_MouseDown()
{
    // The click sets the colour and cursor back, as on Leave, before the page opens.
    setTextColour(Label1, Qt::white);
    Label1->setCursor(Qt::ArrowCursor);
    OpenUrl::open(productPage());
}
