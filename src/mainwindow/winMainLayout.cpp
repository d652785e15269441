/*
 * Builds the main window's controls once, through winMainLayout: make<T> looks a name up in the
 * winMainForm table, creates the widget in the container that entry names, places it with its rect
 * and locks, and registers it as a container for later entries. The steps run in a fixed order,
 * and some rely on earlier ones: buildEmailGroup creates the toolbar that buildGroupsSidebar hands
 * the scanner button, and setUpTimersAndSplitters reads controls from every other step. Timers,
 * shell commands and the FTP tester come from object<T>, parented to the window but never placed.
 */
#include "platform/Pictures.h"
#include "controls/AutoButton.h"
#include "controls/dclistbox.h"
#include "controls/MainSplitterLayout.h"
#include "controls/Splitter.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainForm.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/editFieldSelector.h"
#include "platform/FtpClient.h"
#include "platform/ListBox.h"
#include "platform/ModeTimer.h"
#include "platform/ProgressWheel.h"
#include "platform/SearchField.h"
#include "platform/ShellCommand.h"
#include "platform/TextColour.h"
#include "store/WindowFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// The form's fonts, in pixels so that rows and fields come out the same on every desktop:
// "System" is 13 px, "SmallSystem" 11 px; the form's other named fonts map to the system face.
constexpr int SystemSize = 13;
// These are the two named sizes; other sizes (11, 12, 14, 18, 24) are passed as plain numbers.
constexpr int SmallSystemSize = 11;

QFont formFont(int pixels, bool bold = false)
{
    // Starts from the application font, so only the pixel size and weight differ from the
    // platform's face.
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setBold(bold); // explicit, so children of a bold group box stay plain
    return f;
}

void setTimer(ModeTimer* timer, int mode, int period)
{
    // The period goes in before setMode, which may start the timer in Single or Multiple mode.
    timer->setPeriod(period);
    timer->setMode(mode);
}

// The design-time settings all detail grids share.
void formGrid(dclistbox* grid, const QStringList& headings, const QString& widths, bool reorder)
{
    // An empty heading still makes a column, such as the e-mail grid's fourth.
    grid->setColumnCount(int(headings.size()));
    grid->setHasHeading(true);
    for (int i = 0; i < headings.size(); ++i)
        grid->setHeading(i, headings[i]);
    // An empty string leaves the list's own widths in place; the single-column DNS and sub-domain
    // grids pass one.
    if (!widths.isEmpty())
        grid->setColumnWidths(widths);
    grid->setDefaultRowHeight(25);
    grid->setFont(formFont(SystemSize));
    grid->setSelectionType(1);
    grid->setDragReorderRows(reorder);
    grid->setDragOut(false);
    grid->setDropIndicatorShown(false);
    grid->setScrollBarHorizontal(false);
    grid->setScrollBarVertical(true);
    // Every grid starts disabled.
    grid->setEnabled(false);
    grid->type = 0;
    grid->allowdeletions = false;
    grid->SpreadSheet = false;
    grid->AskForDeleteConfirmation = false;
    grid->ItemTypeSingle.clear();
    grid->ItemTypeMulti.clear();
    // Copied rows keep the list's tab between cells: glued together they could not be told apart.
    grid->emptycellReplacement.clear();
    grid->LabelStart = 0;
    grid->LabelEnd = 0;
    grid->HeadingDead = false;
}

} // namespace

// Builds the 87 controls in the form's order (which is also their stacking order) and puts each
// in its place through the form table.
class winMainLayout
{
public:
    explicit winMainLayout(winMain& window)
        : w(window)
    {
        // The window's content widget is registered under the empty name before any make call.
        containers.insert(QString(), w.m_content);
    }

    // Creates a T in its container, names it and places it with its locked edges.
    template <class T> T* make(const char* name)
    {
        const winMainForm::Place* p = winMainForm::find(QString::fromLatin1(name));
        // A name missing from the form table, or a container not yet registered, stops debug
        // builds at these asserts.
        Q_ASSERT(p);
        QWidget* container = containers.value(QString::fromLatin1(p->container));
        Q_ASSERT(container);
        // The container becomes the Qt parent and so owns the widget.
        T* widget = new T(container);
        widget->setObjectName(QString::fromLatin1(name));
        Anchor::place(widget,
                      winMainForm::parentRect(QString::fromLatin1(name)),
                      p->locks,
                      winMainForm::designSize(QString::fromLatin1(p->container)));
        // Every widget made here is registered under its own name, whether or not anything is ever
        // placed in it.
        containers.insert(QString::fromLatin1(name), widget);
        return widget;
    }

    // For non-visual helpers: parented to the window and named, but neither placed nor registered
    // as containers.
    template <class T> T* object(const char* name)
    {
        T* o = new T(&w);
        o->setObjectName(QString::fromLatin1(name));
        return o;
    }

    QLabel* label(QLabel* l, const QString& text, int pixels, const QColor& colour, Qt::Alignment align)
    {
        l->setText(text);
        l->setFont(formFont(pixels));
        // Set twice, the second time for QPalette::Text as well.
        setTextColour(l, colour);
        setTextColour(l, colour, QPalette::Text);
        // Vertical centring is always added to the caller's horizontal alignment.
        l->setAlignment(align | Qt::AlignVCenter);
        // Labels take no selection or link interaction.
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        return l;
    }

    // A "+" or "-" under a list: white, centred, drawing no background of its own.
    ClickLabel* sign(const char* name, const char* text, int pixels)
    {
        auto* l = make<ClickLabel>(name);
        // The grid bars pass 18 px; the domain-list and groups bars pass 24 px.
        label(l, QString::fromLatin1(text), pixels, Qt::white, Qt::AlignHCenter);
        return l;
    }

    // The captions before the detail fields: 12 px, so "Password:" fits its 64 px with the wider
    // Linux faces.
    QLabel* caption(const char* name, const char* text)
    {
        return label(make<QLabel>(name), QString::fromLatin1(text), 12, Qt::black, Qt::AlignLeft);
    }

    editFieldSelector* field(const char* name, int pixels)
    {
        auto* f = make<editFieldSelector>(name);
        f->setFont(formFont(pixels));
        // Fields start disabled.
        f->setEnabled(false);
        return f;
    }

    QGroupBox* group(const char* name, const char* title, int pixels)
    {
        auto* g = make<QGroupBox>(name);
        g->setTitle(QString::fromLatin1(title));
        // Group titles are bold, at the size the caller passes.
        g->setFont(formFont(pixels, true));
        return g;
    }

    Canvas* bar(const char* name) { return make<Canvas>(name); }

    void build();
    // The parts of build, in the form's order.
    void buildListColumn();
    void buildFtpGroup();
    void buildDomainGroup();
    void buildEmailGroup();
    void buildTabPanel();
    void buildTabGrids();
    void buildListBars();
    void buildGroupsSidebar();
    void setUpTimersAndSplitters();

    winMain& w;
    // Maps each registered name to its widget; it only grows during a build.
    QHash<QString, QWidget*> containers;
};

void winMainLayout::build()
{
    buildListColumn();
    buildFtpGroup();
    buildDomainGroup();
    buildEmailGroup();
    buildTabPanel();
    buildTabGrids();
    buildListBars();
    buildGroupsSidebar();
    setUpTimersAndSplitters();
}

void winMainLayout::buildListColumn()
{
    // Domain list column (first two controls).
    w.m_boxDomains = make<ListBox>("boxDomains");
    // Twelve columns share one width string, with the first given as "*".
    w.m_boxDomains->setColumnCount(12);
    w.m_boxDomains->setColumnWidths(QStringLiteral("*,0%,0%,0%,0%,0%,%,0%,0%,0%,0%,0%"));
    w.m_boxDomains->setHasHeading(false);
    w.m_boxDomains->setDefaultRowHeight(24);
    w.m_boxDomains->setSelectionType(1);
    // The domain list drags out and reorders rows; the groups list only reorders.
    w.m_boxDomains->setDragOut(true);
    w.m_boxDomains->setDragReorderRows(true);
    w.m_boxDomains->setDropIndicatorShown(false);
    w.m_boxDomains->setScrollBarHorizontal(false);
    w.m_boxDomains->setScrollBarVertical(true);
    w.m_boxDomains->setFont(formFont(SystemSize));

    w.m_fldInactiveDomains = make<ClickLabel>("fldInactiveDomains");
    label(w.m_fldInactiveDomains, QStringLiteral("Inactive Domains"), SmallSystemSize, QColor(0x979CA3), Qt::AlignLeft);
    // Hidden at start.
    w.m_fldInactiveDomains->hide();
}

void winMainLayout::buildFtpGroup()
{
    // FTP group.
    w.m_groupFTP = group("groupFTP", "FTP Information", SystemSize);
    w.m_lblServer = caption("lblServer", "Server:");
    w.m_fldServer = field("fldServer", 12);
    w.m_ProgressWheel1 = make<ProgressWheel>("ProgressWheel1");
    // The progress wheels all start hidden.
    w.m_ProgressWheel1->hide();
    w.m_lblUsername = caption("lblUsername", "Login:");
    w.m_fldUsername = field("fldUsername", 12);
    w.m_lblPassword = caption("lblPassword", "Password:");
    w.m_fldPassword = field("fldPassword", SystemSize);
    // Password characters are masked.
    w.m_fldPassword->setEchoMode(QLineEdit::Password);
    w.m_btnFTPAction = make<Canvas>("btnFTPAction");
}

void winMainLayout::buildDomainGroup()
{
    // Domain group.
    w.m_groupDomain = group("groupDomain", "Domain Information", 12);
    w.m_lblRegistrar = caption("lblRegistrar", "Registrar:");
    w.m_fldRegistrar = field("fldRegistrar", SystemSize);
    w.m_spnGettingWhoIs = make<ProgressWheel>("spnGettingWhoIs");
    w.m_spnGettingWhoIs->hide();
    w.m_lblExpires = caption("lblExpires", "Expires:");
    w.m_fldExpires = field("fldExpires", SystemSize);
    w.m_fldDateProblem = label(make<QLabel>("fldDateProblem"),
                               QStringLiteral("You may be able to find it in the WhoIs Results"),
                               11,
                               QColor(0x931315),
                               Qt::AlignRight);
    // Word-wrapped and hidden at start, like the "Getting WhoIs..." label below.
    w.m_fldDateProblem->setWordWrap(true);
    w.m_fldDateProblem->hide();
    w.m_fldGettingWhoIs =
        label(make<QLabel>("fldGettingWhoIs"), QStringLiteral("Getting WhoIs..."), 11, Qt::black, Qt::AlignLeft);
    w.m_fldGettingWhoIs->hide();
    w.m_btnCalendar = make<AutoButton>("btnCalendar");
    w.m_btnCalendar->ButtonType = 0;
    w.m_btnCalendar->Toggle = false;
    w.m_btnCalendar->toggleOn = false;
    w.m_btnCalendar->setToolTip(QStringLiteral("Popup Calendar"));
    // NoFocus keeps the button out of the keyboard focus chain; it also starts disabled.
    w.m_btnCalendar->setFocusPolicy(Qt::NoFocus);
    w.m_btnCalendar->setEnabled(false);
}

void winMainLayout::buildEmailGroup()
{
    // E-mail group.
    w.m_groupEmail = group("groupEmail", "Email Addresses", SystemSize);
    w.m_boxEmails = make<dclistbox>("boxEmails");
    formGrid(w.m_boxEmails,
             {QStringLiteral("Address"), QStringLiteral("User"), QStringLiteral("Pass"), QString()},
             QStringLiteral("40%,30%,30%,0%"),
             true);
    w.m_emailActionBar = bar("emailActionBar");
    w.m_btnEmailThis = make<AutoButton>("btnEmailThis");
    w.m_btnEmailThis->ButtonType = 0;
    w.m_btnEmailThis->Toggle = false;
    w.m_btnEmailThis->toggleOn = false;
    // boxEmails_Change adds the address to this tip once a row is selected.
    w.m_btnEmailThis->setToolTip(QStringLiteral("Send an email to "));
    w.m_btnEmailThis->setFocusPolicy(Qt::NoFocus);
    w.m_btnEmailThis->setEnabled(false);
    // These labels are wired by bindGridBars in winMainGrids.
    w.m_btnDeleteGroup = sign("btnDeleteGroup", "-", 18);
    w.m_btnAddGroup = sign("btnAddGroup", "+", 18);

    // Timers made here get their periods and modes only in setUpTimersAndSplitters.
    w.m_tmrWrite = object<ModeTimer>("tmrWrite");
    w.m_whoIsShell = object<ShellCommand>("whoIsShell");
    w.m_tmrShowPopup = object<ModeTimer>("tmrShowPopup");
    w.m_tmrSetEmailString = object<ModeTimer>("tmrSetEmailString");
    w.m_tmrWhoIsTimeout = object<ModeTimer>("tmrWhoIsTimeout");

    w.m_Splitter1 = make<Splitter>("Splitter1");
    // Splitter1's limits come from WindowFile's constants; Splitter2's below are fixed numbers.
    w.m_Splitter1->Minimum = WindowFile::ListNarrowest;
    w.m_Splitter1->Maximum = WindowFile::ListWidest;
    w.m_Splitter1->drawHandle = true;
    w.m_Splitter1->moveGroups = false;
    w.m_cnvLock = make<Canvas>("cnvLock");
    // The lock picture is the canvas's backdrop; the canvas starts hidden.
    w.m_cnvLock->setBackdrop(lock1());
    w.m_cnvLock->hide();
    w.m_Splitter2 = make<Splitter>("Splitter2");
    w.m_Splitter2->Minimum = 295;
    w.m_Splitter2->Maximum = 100;
    w.m_Splitter2->drawHandle = true;
    w.m_Splitter2->moveGroups = false;

    w.m_tmrSetLoginsString = object<ModeTimer>("tmrSetLoginsString");
    w.m_tmrSetSubDomainsString = object<ModeTimer>("tmrSetSubDomainsString");
    w.m_tmrSetDNSString = object<ModeTimer>("tmrSetDNSString");
    w.m_tmrSetDBString = object<ModeTimer>("tmrSetDBString");
    w.m_tmrShowLoginPopup = object<ModeTimer>("tmrShowLoginPopup");

    // The search field and its scope menu belong to the toolbar, which makes them.
    w.m_toolbar = new MainToolbar(&w);
    w.m_fldSearch = w.m_toolbar->fldSearch();
    w.m_popSearch = w.m_toolbar->popSearch();
}

void winMainLayout::buildTabPanel()
{
    // Tab panel and its pages.
    w.m_tabPanel1 = make<QTabWidget>("tabPanel1");
    // Only the tab bar's font is set, at 14 px.
    w.m_tabPanel1->tabBar()->setFont(formFont(14));
    const QStringList tabs{QStringLiteral("Notes"),
                           QStringLiteral("Logins"),
                           QStringLiteral("Subdomains"),
                           QStringLiteral("DNS"),
                           QStringLiteral("Owner"),
                           QStringLiteral("DB")};
    for (int i = 0; i < tabs.size(); ++i) {
        // Made without a parent; addTab reparents it into the tab widget.
        auto* page = new QWidget;
        const QString name = QStringLiteral("tabPanel1Page%1").arg(i);
        page->setObjectName(name);
        // Names run from tabPanel1Page0 to tabPanel1Page5, one per tab in order, and each page is
        // sized from the form table.
        const QSize design = winMainForm::designSize(name);
        page->resize(design);
        w.m_tabPanel1->addTab(page, tabs[i]);
        // Registered so that controls placed on a page can be made in later steps.
        containers.insert(name, page);
    }
    w.m_tabPanel1->setCurrentIndex(0);

    w.m_fldNotes = make<QTextEdit>("fldNotes");
    w.m_fldNotes->setFont(formFont(SystemSize));
    // Plain text only, and Tab moves the focus rather than inserting a tab.
    w.m_fldNotes->setAcceptRichText(false);
    w.m_fldNotes->setTabChangesFocus(true);
    w.m_fldNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w.m_fldNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        // Fixed black text on white, whatever the appearance.
        QPalette p = w.m_fldNotes->palette();
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Base, Qt::white);
        w.m_fldNotes->setPalette(p);
    }
    w.m_fldNotes->setEnabled(false);
}

void winMainLayout::buildTabGrids()
{
    w.m_boxDNS = make<dclistbox>("boxDNS");
    formGrid(w.m_boxDNS, {QStringLiteral("DNS Entry")}, QString(), true);
    w.m_boxLogins = make<dclistbox>("boxLogins");
    // The heading order matters: winMainGrids reads column 3 as the login URL and draws the
    // triangle in column 0, the Name.
    formGrid(
        w.m_boxLogins,
        {QStringLiteral("Name"), QStringLiteral("Username"), QStringLiteral("Password"), QStringLiteral("Login URL")},
        QStringLiteral("20%,*,*,45%"),
        true);
    w.m_boxSubDomains = make<dclistbox>("boxSubDomains");
    formGrid(w.m_boxSubDomains, {QStringLiteral("Subdomain Entry")}, QString(), true);
    w.m_boxOwner = make<dclistbox>("boxOwner");
    // Not reorderable; its eleven rows are added here, each with a label and an empty contact.
    formGrid(w.m_boxOwner, {QStringLiteral("Label"), QStringLiteral("Contact")}, QStringLiteral("25%,*"), false);
    for (const char* line : {"Name",
                             "Email",
                             "Mobile Phone",
                             "Work Phone",
                             "Home Phone",
                             "Address 1",
                             "Address 2",
                             "City",
                             "State",
                             "Zip",
                             "Country"})
        w.m_boxOwner->AddRow(QStringList{QString::fromLatin1(line), QString()});
    w.m_boxDB = make<dclistbox>("boxDB");
    formGrid(w.m_boxDB,
             {QStringLiteral("Server"),
              QStringLiteral("Username"),
              QStringLiteral("Password"),
              QStringLiteral("DB Name"),
              QStringLiteral("DB Type"),
              QStringLiteral("Table Prefix")},
             QStringLiteral("20%,*"),
             true);

    // Each grid's bar is made before its "-" and "+", so the labels come after it in creation
    // order.
    w.m_loginsActionBar = bar("loginsActionBar");
    w.m_btnDeleteLogin = sign("btnDeleteLogin", "-", 18);
    w.m_btnAddLogin = sign("btnAddLogin", "+", 18);
    w.m_subdomainsActionBar = bar("subdomainsActionBar");
    w.m_btnDeleteGroup11 = sign("btnDeleteGroup11", "-", 18);
    w.m_btnAddGroup11 = sign("btnAddGroup11", "+", 18);
    w.m_DNSActionBar = bar("DNSActionBar");
    w.m_btnDeleteDNS = sign("btnDeleteDNS", "-", 18);
    w.m_btnAddDNS = sign("btnAddDNS", "+", 18);
    w.m_DBActionBar = bar("DBActionBar");
    w.m_btnDeleteDB = sign("btnDeleteDB", "-", 18);
    w.m_btnAddDB = sign("btnAddDB", "+", 18);
}

void winMainLayout::buildListBars()
{
    // The bar under the domain list.
    w.m_bar = bar("bar");
    w.m_btnAction = make<Canvas>("btnAction");
    w.m_btnAddDomain = sign("btnAddDomain", "+", 24);
    w.m_btnDeleteDomain = sign("btnDeleteDomain", "-", 24);
    w.m_fldDomainCount = label(
        make<QLabel>("fldDomainCount"), QStringLiteral("0 Domains"), SystemSize, QColor(0xF3F3F3), Qt::AlignRight);
    // A click on the count does nothing; with the list narrow the label reaches over the action
    // button and must leave the button its clicks.
    w.m_fldDomainCount->setAttribute(Qt::WA_TransparentForMouseEvents);

    w.m_cnvFTPCheck = make<Canvas>("cnvFTPCheck");
    // The backdrop is the ftpCheck picture.
    w.m_cnvFTPCheck->setBackdrop(ftpCheck());

    // The list header, with the group name, the groups menu triangle and the update wheel.
    w.m_cnvDomainsHeader = make<Canvas>("cnvDomainsHeader");
    w.m_cnvGroupsPopup = make<Canvas>("cnvGroupsPopup");
    w.m_fldGroup = make<ClickLabel>("fldGroup");
    label(w.m_fldGroup, QStringLiteral("Domain Library"), SmallSystemSize, QColor(0x575757), Qt::AlignLeft);
    w.m_spnAutoUpdate = make<ProgressWheel>("spnAutoUpdate");
    w.m_spnAutoUpdate->hide();
    // The wheel sits over the label's right end: "Updating <name>…" must stop short of it.
    w.m_fldGroup->setElided(true);
    w.m_fldGroup->keepClearOf(w.m_spnAutoUpdate);
}

void winMainLayout::buildGroupsSidebar()
{
    // Groups sidebar.
    w.m_boxGroups = make<ListBox>("boxGroups");
    w.m_boxGroups->setColumnCount(2);
    // Two columns with a single width entry.
    w.m_boxGroups->setColumnWidths(QStringLiteral("100%"));
    w.m_boxGroups->setHasHeading(false);
    w.m_boxGroups->setDefaultRowHeight(25);
    w.m_boxGroups->setSelectionType(1);
    w.m_boxGroups->setDragOut(false);
    w.m_boxGroups->setDragReorderRows(true);
    w.m_boxGroups->setDropIndicatorShown(false);
    w.m_boxGroups->setScrollBarHorizontal(false);
    w.m_boxGroups->setScrollBarVertical(true);
    w.m_boxGroups->setFont(formFont(SystemSize));
    w.m_cnvGroupHeader = make<Canvas>("cnvGroupHeader");
    w.m_lblGroups =
        label(make<QLabel>("lblGroups"), QStringLiteral("Groups"), SmallSystemSize, QColor(0x575757), Qt::AlignLeft);
    w.m_groupBar = bar("groupBar");
    w.m_btnDeleteGroup13 = sign("btnDeleteGroup13", "-", 24);
    w.m_btnAddGroup13 = sign("btnAddGroup13", "+", 24);
    w.m_mySplitter = make<Splitter>("mySplitter");
    // Unlike Splitter1 and Splitter2, this one moves the groups and draws no handle; its limits
    // come from WindowFile's sidebar constants.
    w.m_mySplitter->moveGroups = true;
    w.m_mySplitter->drawHandle = false;
    w.m_mySplitter->Minimum = WindowFile::SidebarNarrowest;
    w.m_mySplitter->Maximum = WindowFile::SidebarWidest;

    w.m_FTPTester = object<FtpClient>("FTPTester");
    // The FTP tester uses passive mode on port 21 and logs in, not anonymously.
    w.m_FTPTester->passive = true;
    w.m_FTPTester->port = 21;
    w.m_FTPTester->anonymous = false;

    // The scanner button lives in the toolbar from its first build on.
    w.m_cnvAutoscanButton = make<Canvas>("cnvAutoscanButton");
    w.m_toolbar->setScannerButton(w.m_cnvAutoscanButton);

    w.m_btnAutoUpdateDomainInfo = make<QCheckBox>("btnAutoUpdateDomainInfo");
    w.m_btnAutoUpdateDomainInfo->setText(QStringLiteral("Auto Update"));
    w.m_btnAutoUpdateDomainInfo->setFont(formFont(SmallSystemSize));
    w.m_btnAutoUpdateDomainInfo->setToolTip(QStringLiteral("Automatically update registrar and expiration date"));
    // Starts unchecked and disabled.
    w.m_btnAutoUpdateDomainInfo->setChecked(false);
    w.m_btnAutoUpdateDomainInfo->setEnabled(false);

    w.m_tmrSetup = object<ModeTimer>("tmrSetup");
    w.m_whoIsShellAutoUpdate = object<ShellCommand>("whoIsShellAutoUpdate");
    w.m_tmrWhoIsTimeoutAuto = object<ModeTimer>("tmrWhoIsTimeoutAuto");
}

void winMainLayout::setUpTimersAndSplitters()
{
    // Timer modes and periods; only the autosave and the one-time set-up run from the start.
    setTimer(w.m_tmrWrite, ModeTimer::Multiple, 25000);
    setTimer(w.m_tmrShowPopup, ModeTimer::Off, 50);
    // Once started, the write-back timers wait 120 ms and the popup timers 50 ms.
    setTimer(w.m_tmrSetEmailString, ModeTimer::Off, 120);
    // The WhoIs timeouts are 5.7 s for tmrWhoIsTimeout and 15 s for tmrWhoIsTimeoutAuto.
    setTimer(w.m_tmrWhoIsTimeout, ModeTimer::Off, 5700);
    setTimer(w.m_tmrSetLoginsString, ModeTimer::Off, 120);
    setTimer(w.m_tmrSetSubDomainsString, ModeTimer::Off, 120);
    setTimer(w.m_tmrSetDNSString, ModeTimer::Off, 120);
    setTimer(w.m_tmrSetDBString, ModeTimer::Off, 120);
    setTimer(w.m_tmrShowLoginPopup, ModeTimer::Off, 50);
    setTimer(w.m_tmrSetup, ModeTimer::Single, 500);
    setTimer(w.m_tmrWhoIsTimeoutAuto, ModeTimer::Off, 15000);
    // Both WhoIs shells run synchronously.
    w.m_whoIsShell->setMode(ShellCommand::Synchronous);
    w.m_whoIsShellAutoUpdate->setMode(ShellCommand::Synchronous);

    // The splitters' limits and the controls each split leaves alone.
    MainSplitterWidgets s;
    s.boxGroups = w.m_boxGroups;
    s.cnvGroupHeader = w.m_cnvGroupHeader;
    s.groupBar = w.m_groupBar;
    s.mySplitter = w.m_mySplitter;
    s.boxDomains = w.m_boxDomains;
    s.cnvDomainsHeader = w.m_cnvDomainsHeader;
    s.bar = w.m_bar;
    s.Splitter1 = w.m_Splitter1;
    s.groupFTP = w.m_groupFTP;
    s.groupDomain = w.m_groupDomain;
    s.btnAutoUpdateDomainInfo = w.m_btnAutoUpdateDomainInfo;
    s.groupEmail = w.m_groupEmail;
    s.Splitter2 = w.m_Splitter2;
    s.tabPanel1 = w.m_tabPanel1;
    s.cnvFTPCheck = w.m_cnvFTPCheck;
    s.cnvAutoscanButton = w.m_cnvAutoscanButton;
    s.cnvLock = w.m_cnvLock;
    s.fldSearch = w.m_fldSearch;
    s.popSearch = w.m_popSearch;
    MainSplitterLayout::setUp(s);
}

void winMain::createControls()
{
    // The layout object is a temporary: its containers table is gone after build, while the
    // widgets stay owned by their Qt parents.
    winMainLayout(*this).build();
}
