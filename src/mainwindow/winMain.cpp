#include "mainwindow/winMain.h"

#include "controls/dclistbox.h"
#include "controls/Splitter.h"
#include "mainwindow/DetailFtpTest.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/DetailPane.h"
#include "mainwindow/DetailShortcutMenus.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/WindowBody.h"
#include "mainwindow/winMainRun.h"
#include "platform/Anchor.h"
#include "platform/ClickLabel.h"
#include "platform/CommandRouter.h"
#include "platform/InputOnceSeen.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/NoticeArea.h"
#include "scanner/winTest.h"
#include "store/Globals.h"
#include "store/IdleTimer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

namespace {

winMain* s_instance = nullptr;

// The window's content area, under the toolbar: the form's coordinates start at its top-left.
class ContentArea : public QWidget
{
public:
    using QWidget::QWidget;

    std::function<void()> painted;
    std::function<void()> resized;
    std::function<void(int, int)> mouseReleased;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (painted)
            painted();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (mouseReleased)
            mouseReleased(event->position().toPoint().x(), event->position().toPoint().y());
    }
};

} // namespace

winMain* winMain::instance()
{
    if (!s_instance) {
        auto* window = new winMain;
        window->show();
        window->Event_Open();
    }
    return s_instance;
}

winMain* winMain::existing()
{
    return s_instance;
}

winMain::winMain(QWidget* parent)
    : QMainWindow(parent)
{
    if (!s_instance)
        s_instance = this;

    setObjectName(QStringLiteral("winMain"));
    setWindowTitle(QStringLiteral("Quillory"));
    InputOnceSeen::takesInputAtOnce(this);
    setMaximumSize(32000, 32000);
    setMenuBar(Menu::instance()->createMenuBar(this));

    // The content area, and under it the strip of notices that came on their own: the window
    // grows at its bottom edge to hold them, so nothing in the content area moves.
    auto* body = new WindowBody(this);
    body->setObjectName(QStringLiteral("windowBody"));
    auto* content = new ContentArea(body);
    content->setObjectName(QStringLiteral("contentArea"));
    content->resize(DesignWidth, DesignHeight);
    content->setMinimumSize(MinimumWidth, MinimumHeight);
    m_content = content;
    m_notices = new NoticeArea(body);
    m_notices->roomBelow = [this] { return roomBelowWindow(); };
    connect(m_notices, &NoticeArea::heightChanged, this, &winMain::makeRoomForNotices);
    body->hold(content, m_notices);
    body->resize(DesignWidth, DesignHeight);
    setCentralWidget(body);

    createControls();
    m_detailGrids = new DetailGrids(this);
    m_detailPane = new DetailPane(this);
    // The keyboard comes back from the notices to the place it left: the control itself, or the
    // same field of the same domain when the pane was filled again meanwhile (another computer's
    // save read); with that domain gone, or the control, the domain list.
    m_notices->rememberPlace = [this](QWidget* leaving) -> NoticeArea::Place {
        const QPointer<QWidget> control = leaving;
        const std::function<QWidget*()> field = m_detailPane->placeOf(leaving);
        return [this, control, field] {
            if (!field)
                return QList<QWidget*>{control.data(), m_boxDomains};
            QWidget* same = field();
            return QList<QWidget*>{same ? control.data() : nullptr, same, m_boxDomains};
        };
    };
    m_ftpTest = new DetailFtpTest(this);
    m_shortcutMenus = new DetailShortcutMenus(this);
    bindEvents();
    AddMenuHandlers();
    linkPreferences();

    connect(m_toolbar, &MainToolbar::buttonClicked, this, &winMain::ToolbarAction);
    setUpWhois();
    // The toolbar is there from the start, so the content area is measured under it.
    buildToolbar(false, false);

    content->painted = [this] {
        queuePaintEvent();
    };
    content->resized = [this] {
        Event_Resizing();
        Event_Resized();
        Event_Paint();
    };
    content->mouseReleased = [this](int x, int y) {
        Event_MouseUp(x, y);
    };
    // The inactive-domains label follows the rows, wherever they change.
    connect(m_boxDomains->model(), &QAbstractItemModel::rowsInserted, this, &winMain::queuePaintEvent);
    connect(m_boxDomains->model(), &QAbstractItemModel::rowsRemoved, this, &winMain::queuePaintEvent);
    connect(m_boxDomains->model(), &QAbstractItemModel::modelReset, this, &winMain::queuePaintEvent);
    connect(m_boxDomains->model(), &QAbstractItemModel::layoutChanged, this, &winMain::queuePaintEvent);
    connect(m_boxDomains->verticalScrollBar(), &QScrollBar::valueChanged, this, &winMain::queuePaintEvent);

    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    QRect frame(0, 0, DesignWidth, DesignHeight);
    frame.moveCenter(screen.center());
    setContentFrame(frame);
}

winMain::~winMain()
{
    if (s_instance == this)
        s_instance = nullptr;
    // The grids close their open cells as they go; the library and the domain list may be gone
    // by then, so their cell events no longer reach the write-back.
    for (dclistbox* grid : {m_boxEmails, m_boxLogins, m_boxDB, m_boxDNS, m_boxSubDomains, m_boxOwner})
        grid->disconnect(this);
}

WindowToolbar* winMain::t() const
{
    return m_toolbar->toolbar();
}

void winMain::buildToolbar(bool whoIsEnabled, bool launchEnabled)
{
    m_toolbar->build(whoIsEnabled, launchEnabled);
}

void winMain::ToolbarAction(const QString& itemIdentifier)
{
    // A button with a menu twin runs that item's command, the way the menu does; only "WhoIs
    // Results" has none.
    const QString button = MainToolbar::buttonIdentifier(itemIdentifier);
    if (button == QLatin1String("Scan"))
        setScannerHeading();
    const QString item = MainToolbar::menuItemFor(button);
    if (!item.isEmpty())
        CommandRouter::dispatchFrom(this, item);
    else if (button == QLatin1String("WhoIsResults"))
        showWhoIsResults();
}

void winMain::setScannerHeading()
{
    // The scanner list's headings name the group whose domains it scans.
    const int row = m_boxGroups->ListIndex();
    if (winTest* s = scanner())
        s->setHeading(row >= 0 ? m_boxGroups->Cell(row, 0) : QString());
}

float winMain::isRetina() const
{
    return float(devicePixelRatioF());
}

// ---- Window events ----

void winMain::Event_Resizing()
{
    // Keep the e-mail grid usable: the splitter under its group gives back what it lacks. The
    // grid's own size is read unclamped: after a big shrink it lacks more than its 40 pixels.
    const int h = Anchor::rect(m_boxEmails).height();
    if (h < 40)
        m_Splitter2->HorizontalSplit(40 - h);
}

void winMain::Event_MouseMove(int, int)
{
    // Mouse movement only postpones a running idle lock; it never starts one.
    run().idleTimer()->restart();
}

void winMain::Event_Activate()
{
    setWindowTitle(useDropbox ? QStringLiteral("Quillory [Dropbox]") : QStringLiteral("Quillory"));
    const bool dark = Globals::isDarkAppearance();
    for (QLabel* l : {m_lblGroups, static_cast<QLabel*>(m_fldGroup)}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, dark ? QColor(0xC6C6C6) : QColor(0x575757));
        l->setPalette(p);
    }
    QPalette p = m_fldDateProblem->palette();
    p.setColor(QPalette::WindowText, dark ? QColor(0xDF0000) : QColor(0x931315));
    m_fldDateProblem->setPalette(p);
}

void winMain::Event_Paint()
{
    m_paintQueued = false;
    ListBox* list = m_boxDomains;
    // The scroll position counts rows, and is added as a plain number as the window always did:
    // the label only shows while every row fits, and then it is 0.
    const int y = list->ListCount() * list->DefaultRowHeight() + list->ScrollPosition() + 28;
    if (list->height() < y)
        m_fldInactiveDomains->hide();
    else if (inactiveDomains > 0)
        m_fldInactiveDomains->show();
    // y is in content-area coordinates; the label lives inside the list.
    m_fldInactiveDomains->move(19, y - list->y());
}

void winMain::queuePaintEvent()
{
    // Placing the label from inside a paint would ask for another paint; do it right after.
    if (m_paintQueued)
        return;
    m_paintQueued = true;
    QTimer::singleShot(0, this, &winMain::Event_Paint);
}

void winMain::Event_MouseUp(int, int)
{
    clickingCal = false;
}

void winMain::Event_MouseExit()
{
    clickingCal = false;
}

void winMain::Event_Close() {}

void winMain::Event_EnableMenuItems()
{
    if (onEnableMenuItems)
        onEnableMenuItems();
    disableMenusWhileLocked();
}

void winMain::closeEvent(QCloseEvent* event)
{
    if (Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    event->accept();
    Event_Close();
}

void winMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    // Mouse moves over any part of the window reach the window's platform window first.
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
    popSearch_Open();
    queuePaintEvent();
}

bool winMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::MouseMove) {
            const QPointF p = static_cast<QMouseEvent*>(event)->position();
            Event_MouseMove(int(p.x()), int(p.y()));
        } else if (event->type() == QEvent::Leave) {
            Event_MouseExit();
        } else if (event->type() == QEvent::Resize) {
            // The platform window's size is the X server's word, the widget's what was asked.
            const auto* resized = static_cast<QResizeEvent*>(event);
            if (resized->size().height() != resized->oldSize().height()) {
                m_heightArriving = resized->size().height();
                heightReported(m_heightArriving);
            }
        }
        return false;
    }
    const auto it = m_fieldEvents.constFind(watched);
    if (it != m_fieldEvents.constEnd()) {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (it->gotFocus)
                it->gotFocus();
            break;
        case QEvent::FocusOut:
            if (it->lostFocus)
                it->lostFocus();
            break;
        case QEvent::KeyPress:
            if (it->keyDown && it->keyDown(ListBox::keyText(static_cast<QKeyEvent*>(event))))
                return true; // the handler took the key
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void winMain::watchFocusAndKeys(QWidget* control,
                                std::function<void()> gotFocus,
                                std::function<void()> lostFocus,
                                std::function<bool(const QString&)> keyDown)
{
    m_fieldEvents.insert(control, {std::move(gotFocus), std::move(lostFocus), std::move(keyDown)});
    control->installEventFilter(this);
}

void winMain::AddMenuHandlers()
{
    // clang-format off
    addMenuHandler(QStringLiteral("fileClose"), this, &winMain::_fileClose_Action);
    addMenuHandler(QStringLiteral("filePullWHOIS"), this, &winMain::_filePullWHOIS_Action);
    addMenuHandler(QStringLiteral("helpQuilloryHelp"), this, &winMain::_helpQuilloryHelp_Action);
    addMenuHandler(QStringLiteral("fileExportDomainList"), this, &winMain::_fileExportDomainList_Action);
    addMenuHandler(QStringLiteral("fileScanDomains"), this, &winMain::_fileScanDomains_Action);
    addMenuHandler(QStringLiteral("viewPasswords"), this, &winMain::_viewPasswords_Action);
    addMenuHandler(QStringLiteral("fileImport"), this, &winMain::_fileImport_Action);
    addMenuHandler(QStringLiteral("SortDomainsbyExpiration"), this, &winMain::_SortDomainsbyExpiration_Action);
    addMenuHandler(QStringLiteral("fileSave"), this, &winMain::_fileSave_Action);
    addMenuHandler(QStringLiteral("FileNewDomain"), this, &winMain::_FileNewDomain_Action);
    addMenuHandler(QStringLiteral("WindowMinimize"), this, &winMain::_WindowMinimize_Action);
    addMenuHandler(QStringLiteral("DomainTestDomainsFTPSettings"), this, &winMain::_DomainTestDomainsFTPSettings_Action);
    addMenuHandler(QStringLiteral("DomainLaunchDomain"), this, &winMain::_DomainLaunchDomain_Action);
    addMenuHandler(QStringLiteral("AppleProvideFeedback"), this, &winMain::_AppleProvideFeedback_Action);
    addMenuHandler(QStringLiteral("ViewShowInactiveDomains"), this, &winMain::_ViewShowInactiveDomains_Action);
    addMenuHandler(QStringLiteral("SortDomainsbyRegistrar"), this, &winMain::_SortDomainsbyRegistrar_Action);
    addMenuHandler(QStringLiteral("SortDomainsbyDNS"), this, &winMain::_SortDomainsbyDNS_Action);
    addMenuHandler(QStringLiteral("SortDomainsbyDomainName"), this, &winMain::_SortDomainsbyDomainName_Action);
    addMenuHandler(QStringLiteral("EditEditDNSShortcuts"), this, &winMain::_EditEditDNSShortcuts_Action);
    addMenuHandler(QStringLiteral("EditEditLoginShortcuts"), this, &winMain::_EditEditLoginShortcuts_Action);
    addMenuHandler(QStringLiteral("windowReset"), this, &winMain::_windowReset_Action);
    addMenuHandler(QStringLiteral("DomainMakeDomainInactive"), this, &winMain::_DomainMakeDomainInactive_Action);
    addMenuHandler(QStringLiteral("FileNewGroup"), this, &winMain::_FileNewGroup_Action);
    addMenuHandler(QStringLiteral("ViewShowGroupsSidebar"), this, &winMain::_ViewShowGroupsSidebar_Action);
    addMenuHandler(QStringLiteral("SortDomainsbyGroup"), this, &winMain::_SortDomainsbyGroup_Action);
    addMenuHandler(QStringLiteral("EditDuplicateDomain"), this, &winMain::_EditDuplicateDomain_Action);
    addMenuHandler(QStringLiteral("SortDomainsbyCustomMyOwnOrder"), this, &winMain::_SortDomainsbyCustomMyOwnOrder_Action);
    addMenuHandler(QStringLiteral("domainUpdateDomainsfromWhoIs"), this, &winMain::_domainUpdateDomainsfromWhoIs_Action);
    // clang-format on

    // Whichever window is in front, a command acts on the library with the name being typed in.
    // Quit, and Close Window with this window in front, end the edits as the close they lead to
    // does: nothing is looked up for a window on its way out.
    CommandRouter::setBeforeCommand([window = QPointer<winMain>(this)](const QString& item) {
        if (!window)
            return;
        const bool closing = item.compare(QLatin1String("FileQuit"), Qt::CaseInsensitive) == 0
                             || (item.compare(QLatin1String("fileClose"), Qt::CaseInsensitive) == 0
                                 && CommandRouter::frontTarget() == window.data());
        window->endOpenEdits(closing);
    });
}
