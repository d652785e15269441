/*
 * Builds a real winMain under a fresh temporary home for each case and checks its form: that each
 * named control exists once with its class, that controls sit where winMainForm's design puts
 * them, how they move at the smallest, larger and shrunk sizes, which of two overlapping controls
 * is in front, the tab pages, the focus order, the timers, the groups sidebar's slide, the
 * inactive-domains label, the e-mail grid's minimum height, recording of the frame, and the
 * activation title and colours. The helpers at and rectOf measure controls in contentArea
 * coordinates, and resizeContent changes only the frame's size and waits for the content area to
 * follow. Every case starts from the 825 x 536 content that init waits for.
 */
#include "store/Globals.h"
#include "controls/AKCore.h"
#include "controls/AutoButton.h"
#include "controls/dclistbox.h"
#include "controls/Splitter.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainForm.h"
#include "mainwindow/winMainRun.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/editFieldSelector.h"
#include "platform/FtpClient.h"
#include "platform/ListBox.h"
#include "platform/ModeTimer.h"
#include "platform/ProgressWheel.h"
#include "platform/SearchField.h"
#include "platform/ShellCommand.h"
#include "platform/WindowToolbar.h"
#include "store/IdleTimer.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

// The main window's form: every control in its place, the locked edges on resizing, the groups
// sidebar's slide and the window's own events.
class TestwinMainLayout : public QObject
{
    Q_OBJECT

private slots:
    // The home and the reset of Globals come before the window is made, so the window starts from
    // fresh start values rather than those left by an earlier case. The wait for 825 x 536 fixes
    // the starting size that the other cases' numbers are measured from.
    void init();
    void cleanup();

    void testOneInstance();
    void testStartState();
    void testControlsByName_data();
    void testControlsByName();
    void testDesignGeometry_data();
    void testDesignGeometry();
    void testSmallestWindow_data();
    void testSmallestWindow();
    void testWiderAndTaller();
    void testShrinkAndGrowBack();
    void testOverlapsGoToTheLaterControl_data();
    void testOverlapsGoToTheLaterControl();
    void testTabPagesFillThePanel();
    void testDetailFieldsFocusOrder();
    void testTimersAtStart_data();
    void testTimersAtStart();
    void testSidebarHidesAndShows();
    void testInactiveLabelPlacement_data();
    void testInactiveLabelPlacement();
    void testEmailGridKeepsFortyPixels();
    void testBigStepsLeaveThePaneInOrder_data();
    void testBigStepsLeaveThePaneInOrder();
    void testFrameRecordedOnlyForUser();
    void testActivationTitleAndColours();
    void testMouseMoveOnlyPostponesRunningLock();

private:
    QPoint at(const QString& name) const; // a control's top-left in content coordinates
    QRect rectOf(const QString& name) const;
    void resizeContent(int width, int height);

    TempHome* m_home = nullptr;
    winMain* m_window = nullptr;
};

void TestwinMainLayout::init()
{
    m_home = new TempHome;
    Globals::resetToStartValues();
    m_window = new winMain;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_COMPARE(m_window->contentArea()->size(), QSize(825, 536));
}

// Deletes in the reverse order of init, so the window is gone before its temporary home is
// removed. Both pointers are nulled so that nothing left over from one case reaches the next.
void TestwinMainLayout::cleanup()
{
    delete m_window;
    m_window = nullptr;
    delete m_home;
    m_home = nullptr;
}

// The control's origin is mapped into the content area's coordinates, so nesting in group boxes
// makes no difference. An unknown name gives (-99999, -99999), which no control has, so a
// comparison fails instead of dereferencing null.
QPoint TestwinMainLayout::at(const QString& name) const
{
    auto* w = m_window->findChild<QWidget*>(name);
    return w ? w->mapTo(m_window->contentArea(), QPoint(0, 0)) : QPoint(-99999, -99999);
}

// An unknown name gives a null QRect, which differs from any placed control's rectangle.
QRect TestwinMainLayout::rectOf(const QString& name) const
{
    auto* w = m_window->findChild<QWidget*>(name);
    return w ? QRect(at(name), w->size()) : QRect();
}

// Keeps the frame's position and changes only its size. QTRY waits until the content area reports
// the new size, because the resize may land only after the call returns.
void TestwinMainLayout::resizeContent(int width, int height)
{
    QRect frame = m_window->contentFrame();
    frame.setSize(QSize(width, height));
    m_window->setContentFrame(frame);
    QTRY_COMPARE(m_window->contentArea()->size(), QSize(width, height));
}

// Both accessors give back the one window that init made, and hiding it does not clear instance().
void TestwinMainLayout::testOneInstance()
{
    // The first window made is the one everything reaches, also while it is hidden.
    QCOMPARE(winMain::existing(), m_window);
    QCOMPARE(winMain::instance(), m_window);
    m_window->hide();
    QCOMPARE(winMain::instance(), m_window);
}

void TestwinMainLayout::testStartState()
{
    // The start library holds exactly one domain, equal to qvryDomain(), and no groups.
    QCOMPARE(m_window->library().myDomains.size(), 1);
    QCOMPARE(m_window->library().myDomains.at(0), qvryDomain());
    QVERIFY(m_window->library().domainGroups.isEmpty());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Quillory"));
    // This minimum is the 679 x 492 size that testSmallestWindow resizes to.
    QCOMPARE(m_window->contentArea()->minimumSize(), QSize(679, 492));

    // Detail fields start empty and disabled; the FTP button is usable from the start.
    for (auto* f : {m_window->fldServer(),
                    m_window->fldUsername(),
                    m_window->fldPassword(),
                    m_window->fldRegistrar(),
                    m_window->fldExpires()}) {
        QVERIFY(!f->isEnabled());
        QVERIFY(f->text().isEmpty());
    }
    QCOMPARE(m_window->fldPassword()->echoMode(), QLineEdit::Password);
    QVERIFY(m_window->btnFTPAction()->isEnabled());
    QVERIFY(!m_window->btnCalendar()->isEnabled());
    QVERIFY(!m_window->btnAutoUpdateDomainInfo()->isEnabled());
    QVERIFY(!m_window->btnAutoUpdateDomainInfo()->isChecked());
    // Each pointer is cast to QWidget* so that the braced list has a single element type for the
    // range-for loop.
    for (QWidget* hidden : {static_cast<QWidget*>(m_window->ProgressWheel1()),
                            static_cast<QWidget*>(m_window->spnGettingWhoIs()),
                            static_cast<QWidget*>(m_window->spnAutoUpdate()),
                            static_cast<QWidget*>(m_window->fldDateProblem()),
                            static_cast<QWidget*>(m_window->fldGettingWhoIs()),
                            static_cast<QWidget*>(m_window->fldInactiveDomains()),
                            static_cast<QWidget*>(m_window->cnvLock())})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));

    // Texts the user sees before anything is loaded.
    QCOMPARE(m_window->fldDomainCount()->text(), QStringLiteral("0 Domains"));
    QCOMPARE(m_window->fldGroup()->text(), QStringLiteral("Domain Library"));
    QCOMPARE(m_window->lblGroups()->text(), QStringLiteral("Groups"));
    QCOMPARE(m_window->groupFTP()->title(), QStringLiteral("FTP Information"));
    QCOMPARE(m_window->groupDomain()->title(), QStringLiteral("Domain Information"));
    QCOMPARE(m_window->groupEmail()->title(), QStringLiteral("Email Addresses"));

    // The tab panel opens on Notes; the owner grid shows its eleven labels.
    QCOMPARE(m_window->tabPanel1()->count(), 6);
    // Index 0 is the Notes page; index 5 is the last of the six tabs.
    QCOMPARE(m_window->tabPanel1()->currentIndex(), 0);
    QCOMPARE(m_window->tabPanel1()->tabText(5), QStringLiteral("DB"));
    // Eleven rows in the owner grid, so the last row has index 10.
    QCOMPARE(m_window->boxOwner()->ListCount(), 11);
    QCOMPARE(m_window->boxOwner()->Cell(10, 0), QStringLiteral("Country"));
    QCOMPARE(m_window->boxLogins()->Heading(3), QStringLiteral("Login URL"));
    QCOMPARE(m_window->boxEmails()->ColumnCount(), 4);
    QCOMPARE(m_window->boxEmails()->type, 0);
    QVERIFY(!m_window->boxEmails()->isEnabled());
    QCOMPARE(m_window->boxDomains()->ColumnCount(), 12);
    QCOMPARE(m_window->boxDomains()->DefaultRowHeight(), 24);
    QCOMPARE(m_window->boxGroups()->DefaultRowHeight(), 25);

    // The toolbar is there with the two domain items dimmed, and hosts the search controls.
    QVERIFY(m_window->t());
    QVERIFY(!m_window->mainToolbar()->action(QStringLiteral("WhoIs"))->isEnabled());
    QVERIFY(!m_window->mainToolbar()->action(QStringLiteral("Launch"))->isEnabled());
    QVERIFY(m_window->t()->isAncestorOf(m_window->fldSearch()));
    QVERIFY(m_window->t()->isAncestorOf(m_window->cnvAutoscanButton()));
}

// Each row pairs an object name with a class that exactly one object of that name must inherit.
void TestwinMainLayout::testControlsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    const QList<QPair<const char*, const char*>> controls = {
        {"boxDomains", "ListBox"},
        {"fldInactiveDomains", "ClickLabel"},
        {"groupFTP", "QGroupBox"},
        {"fldServer", "editFieldSelector"},
        {"ProgressWheel1", "ProgressWheel"},
        {"btnFTPAction", "Canvas"},
        {"btnCalendar", "AutoButton"},
        {"boxEmails", "dclistbox"},
        {"btnAddGroup", "ClickLabel"},
        {"tmrWrite", "ModeTimer"},
        {"whoIsShell", "ShellCommand"},
        {"Splitter1", "Splitter"},
        {"Splitter2", "Splitter"},
        {"fldSearch", "SearchField"},
        {"popSearch", "SearchScopeMenu"},
        {"tabPanel1", "QTabWidget"},
        {"fldNotes", "QTextEdit"},
        {"boxOwner", "dclistbox"},
        {"DBActionBar", "Canvas"},
        {"bar", "Canvas"},
        {"fldDomainCount", "QLabel"},
        {"cnvFTPCheck", "Canvas"},
        {"boxGroups", "ListBox"},
        {"mySplitter", "Splitter"},
        {"FTPTester", "FtpClient"},
        {"btnAutoUpdateDomainInfo", "QCheckBox"},
        {"whoIsShellAutoUpdate", "ShellCommand"},
    };
    for (const auto& [name, cls] : controls)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls);
}

void TestwinMainLayout::testControlsByName()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QList<QObject*> found;
    // findChildren searches every level below the window. inherits() walks the meta-object class
    // chain, so an object of a subclass still counts, while objects of the same name but another
    // class are left out of the count.
    for (QObject* o : m_window->findChildren<QObject*>(name))
        if (o->inherits(className.toLatin1().constData()))
            found << o;
    QCOMPARE(found.size(), 1);
}

// One row for each place in the form's design, except controls whose position is set elsewhere
// (see below).
void TestwinMainLayout::testDesignGeometry_data()
{
    QTest::addColumn<QString>("name");
    for (const winMainForm::Place& p : winMainForm::places()) {
        const QString container = QString::fromLatin1(p.container);
        const QString name = QString::fromLatin1(p.name);
        // Tab pages are placed by the panel's style, the scanner button sits in the toolbar and
        // the inactive-domains label follows the rows.
        if (container.startsWith(QLatin1String("tabPanel1")) || name.startsWith(QLatin1String("tabPanel1Page")) ||
            name == QLatin1String("cnvAutoscanButton") || name == QLatin1String("fldInactiveDomains"))
            continue;
        // A control whose own container sits inside tabPanel1 is skipped as well. Only this one
        // level of nesting is looked up.
        if (winMainForm::find(container) &&
            QString::fromLatin1(winMainForm::find(container)->container).startsWith(QLatin1String("tabPanel1")))
            continue;
        QTest::newRow(p.name) << name;
    }
}

// Runs at the 825 x 536 start size, so each control must sit exactly on its design rectangle.
void TestwinMainLayout::testDesignGeometry()
{
    QFETCH(QString, name);
    QCOMPARE(rectOf(name), winMainForm::windowRect(name));
}

void TestwinMainLayout::testSmallestWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("expected");
    // What the form gives at 679 x 492 with the splitters where they were designed.
    QTest::newRow("list height") << "boxDomains" << QRect(129, 22, 190, 442);
    QTest::newRow("list bar") << "bar" << QRect(129, 463, 190, 30);
    QTest::newRow("groups list") << "boxGroups" << QRect(0, 22, 129, 442);
    QTest::newRow("groups bar") << "groupBar" << QRect(0, 463, 129, 30);
    QTest::newRow("FTP group") << "groupFTP" << QRect(327, 8, 341, 101);
    QTest::newRow("server") << "fldServer" << QRect(396, 29, 234, 21);
    QTest::newRow("login") << "fldUsername" << QRect(396, 55, 263, 21);
    QTest::newRow("password") << "fldPassword" << QRect(396, 81, 262, 21);
    QTest::newRow("registrar") << "fldRegistrar" << QRect(396, 141, 262, 21);
    QTest::newRow("expires") << "fldExpires" << QRect(396, 167, 228, 21);
    QTest::newRow("FTP wheel") << "ProgressWheel1" << QRect(609, 31, 16, 16);
    // x 684 lies past the 679-pixel content edge, so the check icon is placed beyond the visible
    // area.
    QTest::newRow("FTP check outside") << "cnvFTPCheck" << QRect(684, 32, 18, 16);
    QTest::newRow("e-mail group") << "groupEmail" << QRect(327, 205, 341, 111);
    QTest::newRow("e-mail grid") << "boxEmails" << QRect(335, 226, 325, 62);
    QTest::newRow("e-mail bar") << "emailActionBar" << QRect(335, 288, 325, 20);
    QTest::newRow("send button") << "btnEmailThis" << QRect(636, 288, 20, 20);
    QTest::newRow("e-mail plus") << "btnAddGroup" << QRect(346, 285, 13, 19);
    QTest::newRow("tab panel") << "tabPanel1" << QRect(327, 326, 341, 157);
    QTest::newRow("lower splitter") << "Splitter2" << QRect(321, 321, 358, 8);
    QTest::newRow("auto update") << "btnAutoUpdateDomainInfo" << QRect(580, 115, 88, 20);
    // The right end 199 + 114 = 313 keeps a 6-pixel gap before the list bar's right end at 129 +
    // 190 = 319.
    QTest::newRow("count keeps right end") << "fldDomainCount" << QRect(199, 468, 114, 16);
    // Top -9 and height 506 = 492 + 14, so the sidebar splitter reaches past the content on both
    // edges.
    QTest::newRow("sidebar splitter") << "mySplitter" << QRect(126, -9, 6, 506);
}

void TestwinMainLayout::testSmallestWindow()
{
    QFETCH(QString, name);
    QFETCH(QRect, expected);
    resizeContent(679, 492);
    QCOMPARE(rectOf(name), expected);
}

void TestwinMainLayout::testWiderAndTaller()
{
    // Right-anchored controls move by dx, and controls stretched across the pane grow by dx.
    // Left-anchored controls such as lblServer keep their place.
    const int dx = 100, dy = 50;
    resizeContent(825 + dx, 536 + dy);
    // The list column keeps its width and grows in height; the detail pane takes the width.
    QCOMPARE(rectOf("boxDomains"), QRect(129, 22, 190, 486 + dy));
    QCOMPARE(rectOf("cnvDomainsHeader"), QRect(129, -1, 190, 24));
    QCOMPARE(rectOf("groupFTP"), QRect(327, 8, 487 + dx, 101));
    QCOMPARE(rectOf("btnFTPAction"), QRect(782 + dx, 29, 22, 22));
    QCOMPARE(rectOf("btnCalendar"), QRect(777 + dx, 166, 27, 22));
    QCOMPARE(rectOf("spnGettingWhoIs"), QRect(695 + dx, 143, 16, 17));
    QCOMPARE(rectOf("fldDateProblem"), QRect(510 + dx, 171, 252, 18));
    QCOMPARE(rectOf("lblServer"), QRect(335, 30, 64, 20));
    // The e-mail group takes all of dy, while the tab panel keeps its 157-pixel height and only
    // moves down by dy.
    QCOMPARE(rectOf("groupEmail"), QRect(327, 205, 487 + dx, 155 + dy));
    QCOMPARE(rectOf("btnEmailThis"), QRect(782 + dx, 332 + dy, 20, 20));
    QCOMPARE(rectOf("btnDeleteGroup"), QRect(368, 329 + dy, 13, 19));
    QCOMPARE(rectOf("tabPanel1"), QRect(327, 370 + dy, 487 + dx, 157));
    QCOMPARE(rectOf("Splitter2"), QRect(321, 365 + dy, 504 + dx, 8));
    QCOMPARE(rectOf("cnvFTPCheck"), QRect(830 + dx, 32, 18, 16));
    QCOMPARE(rectOf("mySplitter"), QRect(126, -9, 6, 550 + dy));
}

// At 200 x 150 some widths are clamped at zero. The later checks prove that no width is lost on
// the way back to 825 x 536.
void TestwinMainLayout::testShrinkAndGrowBack()
{
    // Below the smallest content some controls would get negative sizes; growing back must
    // still restore the form exactly.
    // (The e-mail grid's 40-pixel rule moves the lower splitter on the way; it is not looked at.)
    m_window->contentArea()->setMinimumSize(100, 100);
    resizeContent(200, 150);
    QCOMPARE(m_window->fldServer()->width(), 0);
    QCOMPARE(m_window->boxEmails()->width(), 0);
    resizeContent(825, 536);
    for (const char* name : {"fldServer", "fldUsername", "fldExpires", "groupFTP", "btnFTPAction", "boxDomains", "bar"})
        QCOMPARE(rectOf(QString::fromLatin1(name)), winMainForm::windowRect(QString::fromLatin1(name)));
    // 504 and 471 are the lower splitter's and the e-mail grid's widths at the start size.
    QCOMPARE(m_window->Splitter2()->width(), 504);
    QCOMPARE(m_window->boxEmails()->width(), 471);
}

void TestwinMainLayout::testOverlapsGoToTheLaterControl_data()
{
    // Where two controls of the content area overlap, the one the form makes later is in front
    // and takes the click.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("front");
    // The tab panel starts at y 370 and the splitter covers 365 to 372. Points at 371 and 367
    // therefore land in the shared band and above it.
    QTest::newRow("tab panel's top edge over the lower splitter") << QPoint(500, 371) << "tabPanel1";
    QTest::newRow("lower splitter above the tab panel") << QPoint(500, 367) << "Splitter2";
    QTest::newRow("sidebar splitter over the groups") << QPoint(127, 200) << "mySplitter";
    QTest::newRow("sidebar splitter over the list") << QPoint(130, 200) << "mySplitter";
    QTest::newRow("list splitter") << QPoint(322, 200) << "Splitter1";
}

void TestwinMainLayout::testOverlapsGoToTheLaterControl()
{
    QFETCH(QPoint, point);
    QFETCH(QString, front);
    QWidget* content = m_window->contentArea();
    // childAt gives the deepest widget under the point. The loop climbs to the content area's
    // direct child, so a widget inside a control counts as that control.
    QWidget* hit = content->childAt(point);
    while (hit && hit->parentWidget() != content)
        hit = hit->parentWidget();
    QVERIFY(hit);
    QCOMPARE(hit->objectName(), front);
}

void TestwinMainLayout::testTabPagesFillThePanel()
{
    // Whatever room the style leaves for a page, its grid keeps its margins, and its bar and
    // buttons stay under it.
    for (int page : {1, 2, 3, 5}) {
        m_window->tabPanel1()->setCurrentIndex(page);
        QWidget* current = m_window->tabPanel1()->currentWidget();
        QTRY_VERIFY(current->isVisible());
        const QString grid = page == 1 ? "boxLogins" : page == 2 ? "boxSubDomains" : page == 3 ? "boxDNS" : "boxDB";
        const QString bar = page == 1   ? "loginsActionBar"
                            : page == 2 ? "subdomainsActionBar"
                            : page == 3 ? "DNSActionBar"
                                        : "DBActionBar";
        const QRect g = m_window->findChild<QWidget*>(grid)->geometry();
        const QRect b = m_window->findChild<QWidget*>(bar)->geometry();
        // Measured in page coordinates: 6 pixels to the right of the grid, the bar exactly as wide
        // as the grid, and 10 pixels below the bar.
        QCOMPARE(current->width() - g.right() - 1, 6);
        QCOMPARE(g.width(), b.width());
        QCOMPARE(b.top(), g.bottom() + 1 - 2); // the bar covers the grid's last two rows
        QCOMPARE(current->height() - b.bottom() - 1, 10);
    }
    // 100 pixels wider than the start size, so the DNS grid grows from 471 to 571.
    resizeContent(925, 586);
    m_window->tabPanel1()->setCurrentIndex(3);
    QTRY_COMPARE(m_window->boxDNS()->width(), 471 + 100);
}

void TestwinMainLayout::testDetailFieldsFocusOrder()
{
    const QList<QWidget*> fields{m_window->fldServer(),
                                 m_window->fldUsername(),
                                 m_window->fldPassword(),
                                 m_window->fldRegistrar(),
                                 m_window->fldExpires()};
    // The fields start disabled, as testStartState checks, and a disabled field would be skipped
    // by Tab.
    for (QWidget* f : fields)
        f->setEnabled(true);
    m_window->activateWindow();
    m_window->fldServer()->setFocus();
    QTRY_VERIFY(m_window->fldServer()->hasFocus());
    // Each Tab must move focus to the next field in the list. The wait is needed because the focus
    // change may arrive late.
    for (int i = 1; i < fields.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), fields[i]);
    }
}

void TestwinMainLayout::testTimersAtStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("period");
    // The row names say what each timer is for. Mode and period are compared exactly as the timer
    // holds them.
    QTest::newRow("autosave") << "tmrWrite" << 2 << 25000;
    QTest::newRow("set-up") << "tmrSetup" << 1 << 500;
    QTest::newRow("whois time-out") << "tmrWhoIsTimeout" << 0 << 5700;
    QTest::newRow("auto whois time-out") << "tmrWhoIsTimeoutAuto" << 0 << 15000;
    QTest::newRow("grid re-encoding") << "tmrSetDNSString" << 0 << 120;
    QTest::newRow("menu") << "tmrShowPopup" << 0 << 50;
}

void TestwinMainLayout::testTimersAtStart()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, period);
    auto* timer = m_window->findChild<ModeTimer*>(name);
    QVERIFY(timer);
    QCOMPARE(timer->mode(), mode);
    QCOMPARE(timer->period(), period);
}

void TestwinMainLayout::testSidebarHidesAndShows()
{
    // With the sidebar gone, the list takes this 190 as its width, from x 0.
    Globals::splitterOffset = 190;
    m_window->showGroupSidebar = false;
    m_window->animateSidebar(0.0001, 0);
    // The layout is read only once AKCore has no tasks left, that is, once the slide has ended.
    QTRY_VERIFY(AKCore::Tasks().isEmpty());
    // The groups list, its header and its bar are moved left by their own width of 129, out of
    // view.
    QCOMPARE(rectOf("boxGroups").left(), -129);
    QCOMPARE(rectOf("Splitter2"), QRect(192, 365, 633, 8));
    QCOMPARE(rectOf("cnvGroupHeader").left(), -129);
    QCOMPARE(rectOf("groupBar").left(), -129);
    QCOMPARE(rectOf("mySplitter").left(), -132);
    QCOMPARE(rectOf("boxDomains"), QRect(0, 22, 190, 486));
    QCOMPARE(rectOf("bar"), QRect(0, 507, 190, 30));
    QCOMPARE(rectOf("Splitter1").left(), 191);
    for (const char* box : {"groupFTP", "groupDomain", "groupEmail", "tabPanel1"}) {
        // The detail boxes move left by 129 (327 to 198) and widen by 129 (487 to 616). fldServer
        // widens by the same 129, from its 380 at the start size.
        QCOMPARE(rectOf(QString::fromLatin1(box)).left(), 198);
        QCOMPARE(rectOf(QString::fromLatin1(box)).width(), 616);
    }
    // Controls inside follow their container: the group name keeps its right gap.
    QCOMPARE(rectOf("fldGroup"), QRect(19, 1, 163, 20));
    QCOMPARE(rectOf("fldServer").width(), 380 + 129);
    // Splitter1's range 170 to 350 and the minimum width 670 are each 129 below the values checked
    // once the sidebar is shown again (299, 479 and 799).
    QCOMPARE(m_window->Splitter1()->Minimum, 170);
    QCOMPARE(m_window->Splitter1()->Maximum, 350);
    QCOMPARE(m_window->contentArea()->minimumWidth(), 670);
    // Hidden, not invisible.
    QVERIFY(m_window->boxGroups()->isVisible());

    m_window->showGroupSidebar = true;
    // The slide passes its targets on the way, so the checks below wait until it has ended.
    m_window->animateSidebar(0.3, 26);
    // The slide passes its targets on the way (ease-out back): look only once it has ended.
    QTRY_VERIFY(AKCore::Tasks().isEmpty());
    QCOMPARE(rectOf("boxGroups").left(), 0);
    QCOMPARE(rectOf("groupFTP"), winMainForm::windowRect("groupFTP"));
    for (const char* name : {"cnvGroupHeader",
                             "groupBar",
                             "mySplitter",
                             "boxDomains",
                             "cnvDomainsHeader",
                             "bar",
                             "Splitter1",
                             "groupDomain",
                             "groupEmail",
                             "tabPanel1",
                             "Splitter2",
                             "fldServer",
                             "fldGroup",
                             "spnAutoUpdate"})
        QCOMPARE(rectOf(QString::fromLatin1(name)), winMainForm::windowRect(QString::fromLatin1(name)));
    QCOMPARE(m_window->Splitter1()->Minimum, 299);
    QCOMPARE(m_window->Splitter1()->Maximum, 479);
    QCOMPARE(m_window->mySplitter()->Maximum, 149);
    QCOMPARE(m_window->contentArea()->minimumWidth(), 799);
}

void TestwinMainLayout::testInactiveLabelPlacement_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("inactive");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("top");
    // Rows are 24 pixels high, so the label top is 28 + 24 * rows: 0 rows gives 28, 2 give 76, 19
    // give 484 and 20 give 508. A top of 508 reaches the list's bottom at 22 + 486, so the label
    // is hidden there.
    QTest::newRow("no rows") << 0 << 3 << true << 28;
    QTest::newRow("19 rows fit") << 19 << 1 << true << 484;
    QTest::newRow("20 rows leave no room") << 20 << 1 << false << 508;
    QTest::newRow("room but none inactive") << 2 << 0 << false << 76;
}

void TestwinMainLayout::testInactiveLabelPlacement()
{
    QFETCH(int, rows);
    QFETCH(int, inactive);
    QFETCH(bool, shown);
    QFETCH(int, top);
    for (int i = 0; i < rows; ++i)
        m_window->boxDomains()->AddRow(QStringLiteral("d%1.com").arg(i));
    m_window->inactiveDomains = inactive;
    // The label is placed and shown or hidden by the paint event, which is called directly here.
    m_window->Event_Paint();
    QCOMPARE(m_window->fldInactiveDomains()->isVisible(), shown);
    QCOMPARE(at("fldInactiveDomains"), QPoint(148, top));
}

void TestwinMainLayout::testEmailGridKeepsFortyPixels()
{
    // Drag the lower splitter up until the e-mail grid is 39 px high, then resize: the grid
    // gets its 40 px back and the tab panel gives up the pixel.
    m_window->Splitter2()->HorizontalSplit(39 - m_window->boxEmails()->height());
    QCOMPARE(m_window->boxEmails()->height(), 39);
    const int splitterTop = m_window->Splitter2()->y();
    // The resize gives the grid back its missing pixel by moving the splitter down one. A second
    // call moves nothing, so the rule takes effect only once.
    m_window->Event_Resizing();
    QCOMPARE(m_window->boxEmails()->height(), 40);
    QCOMPARE(m_window->Splitter2()->y(), splitterTop + 1);
    m_window->Event_Resizing();
    QCOMPARE(m_window->Splitter2()->y(), splitterTop + 1);

    // A window made lower squeezes the grid; the window's resize gives it back.
    resizeContent(825, 492);
    // At 492 high the grid is squeezed to 20. Growing only to 500 is enough for the resize to
    // bring it back to 40.
    m_window->Splitter2()->HorizontalSplit(20 - m_window->boxEmails()->height());
    resizeContent(825, 500);
    QCOMPARE(m_window->boxEmails()->height(), 40);
}

void TestwinMainLayout::testBigStepsLeaveThePaneInOrder_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("splitterAtTop"); // dragged as far up as it goes, else where designed
    QTest::addColumn<int>("to");
    QTest::newRow("1000 to 536, splitter at the top") << 1000 << true << 536;
    // MinimumHeight is the smallest height the window takes.
    QTest::newRow("1000 to the smallest") << 1000 << true << winMain::MinimumHeight;
    QTest::newRow("2000 to 536") << 2000 << true << 536;
    QTest::newRow("700 to 600") << 700 << true << 600;
    QTest::newRow("1000 to 536, splitter where designed") << 1000 << false << 536;
    QTest::newRow("growing") << 536 << true << 1000;
}

void TestwinMainLayout::testBigStepsLeaveThePaneInOrder()
{
    // However far the window goes in one step, the pane ends as it would after a slow drag of
    // the window's edge: the e-mail grid at least 40 high, the tab panel under the splitter.
    QFETCH(int, from);
    QFETCH(bool, splitterAtTop);
    QFETCH(int, to);
    // Each run restores 825 x 536 with the splitter at its designed y of 365, goes to `from`, and
    // may drag the splitter up. It then steps toward `to`, clipping the last step so that it lands
    // exactly on `to`.
    auto layoutAfter = [&](int step) {
        resizeContent(825, 536);
        m_window->Splitter2()->HorizontalSplit(365 - m_window->Splitter2()->y());
        resizeContent(825, from);
        Splitter* s = m_window->Splitter2();
        if (splitterAtTop)
            s->HorizontalSplit(Splitter::clampHorizontal(-5000, s->y(), s->height(), s->Minimum, s->Maximum, from));
        for (int h = from; h != to;) {
            h = from < to ? qMin(h + step, to) : qMax(h - step, to);
            resizeContent(825, h);
        }
        QList<QRect> rects;
        for (const char* name : {"groupEmail", "boxEmails", "Splitter2", "tabPanel1"})
            rects << rectOf(QString::fromLatin1(name));
        return rects;
    };

    const QList<QRect> oneStep = layoutAfter(qAbs(to - from));
    const QRect group = oneStep[0], grid = oneStep[1], splitter = oneStep[2], tabs = oneStep[3];
    // The grid holds its 40-pixel minimum. The gaps are 5 pixels from the group to the splitter
    // and 5 from the splitter to the tabs, and 9 pixels stay below the tabs: at 536 that is 370 +
    // 157 = 527 = 536 - 9.
    QVERIFY2(grid.height() >= 40, qPrintable(QString::number(grid.height())));
    QCOMPARE(group.bottom() + 1 + 5, splitter.top());
    QCOMPARE(tabs.top(), splitter.top() + 5);
    QCOMPARE(tabs.bottom() + 1, to - 9);
    // A single jump must end in the same layout as 8-pixel steps.
    QCOMPARE(oneStep, layoutAfter(8));
}

void TestwinMainLayout::testFrameRecordedOnlyForUser()
{
    // With userChanged off, a resize records nothing: mainWidth keeps the 0 that
    // resetToStartValues left, and changedLocal stays false.
    m_window->userChanged = false;
    m_window->changedLocal = false;
    resizeContent(900, 600);
    QCOMPARE(Globals::mainWidth, 0);
    QVERIFY(!m_window->changedLocal);

    m_window->userChanged = true;
    resizeContent(910, 610);
    // With userChanged on, the size is recorded once the resize has gone through, together with
    // the frame's position.
    QTRY_VERIFY(m_window->changedLocal);
    QCOMPARE(Globals::mainWidth, 910);
    QCOMPARE(Globals::mainHeight, 610);
    QCOMPARE(QRect(int(Globals::mainX), int(Globals::mainY), 910, 610), m_window->contentFrame());
}

void TestwinMainLayout::testActivationTitleAndColours()
{
    m_window->useDropbox = true;
    // Each activation sets the title anew, adding the Dropbox mark only while useDropbox is set.
    m_window->Event_Activate();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Quillory [Dropbox]"));
    m_window->useDropbox = false;
    m_window->Event_Activate();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Quillory"));
    const bool dark = Globals::isDarkAppearance();
    // The label colours depend on whether the appearance is dark, so the expected value is chosen
    // the same way.
    QCOMPARE(m_window->lblGroups()->palette().color(QPalette::WindowText), dark ? QColor(0xC6C6C6) : QColor(0x575757));
    QCOMPARE(m_window->fldDateProblem()->palette().color(QPalette::WindowText),
             dark ? QColor(0xDF0000) : QColor(0x931315));
}

void TestwinMainLayout::testMouseMoveOnlyPostponesRunningLock()
{
    // The window has one idle clock; its own mouse handler reaches the same one.
    QVERIFY(!m_window->findChild<ModeTimer*>(QStringLiteral("tmrReLogin")));
    IdleTimer* lock = m_window->run().idleTimer();
    // A mouse move leaves a disarmed idle timer disarmed, and leaves an armed one armed, so it can
    // only postpone the lock.
    m_window->Event_MouseMove(10, 10);
    QVERIFY(!lock->isArmed());
    lock->arm(60000);
    m_window->Event_MouseMove(10, 10);
    QVERIFY(lock->isArmed());
}

QTEST_MAIN(TestwinMainLayout)
#include "TestwinMainLayout.moc"
