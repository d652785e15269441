#include "RealDragFixture.h"

#include "controls/AKCore.h"
#include "controls/dclistbox.h"
#include "csv/winImportDomainList.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "store/GridTexts.h"
#include "support/RealXFixture.h"
#include "support/XdndSource.h"

#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

// The drops the program takes, made with the mouse in the real window through a real X server:
// domains dragged onto the groups sidebar go into the group, a row dragged within the domain list
// makes the custom order, a grid and the sidebar reorder their own rows, and a CSV file dragged
// from another program opens the import. Each change is kept in the saved library.
class TestwinMainDrops : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testDomainsDroppedOnASidebarRowGoIntoItsGroup_data();
    void testDomainsDroppedOnASidebarRowGoIntoItsGroup();
    void testADomainFromARowBelowTheGroupsGoesIntoTheGroup_data();
    void testADomainFromARowBelowTheGroupsGoesIntoTheGroup();
    void testADomainDroppedOffTheSidebarsRowsChangesNothing_data();
    void testADomainDroppedOffTheSidebarsRowsChangesNothing();
    void testARowDraggedToTheTopMakesTheCustomOrder_data();
    void testARowDraggedToTheTopMakesTheCustomOrder();
    void testAGridAndTheSidebarReorderTheirOwnRows_data();
    void testAGridAndTheSidebarReorderTheirOwnRows();
    void testACsvFileFromAnotherProgramOpensTheImport_data();
    void testACsvFileFromAnotherProgramOpensTheImport();
    void testADomainDroppedOnAnotherProgramGivesItTheMarker_data();
    void testADomainDroppedOnAnotherProgramGivesItTheMarker();

private:
    // The window under manager (empty: none) with alpha, beta and gamma in that custom order and
    // two groups, Clients (ID 20) and Friends (ID 21); the groups sidebar shown or hidden. Skips
    // the row when the window manager did not start.
    void open(const QString& manager, bool sidebar);
    // The window under manager with the sidebar shown, the domains named in that custom order and
    // the groups named (IDs 20, 21, ...), none of the domains in a group.
    void open(const QString& manager, bool sidebar, const QStringList& names, const QStringList& groups);
    // The window under manager with the sidebar shown, twenty domains (site01.example to
    // site20.example, in that order) and the first count of Clients, Friends and Family.
    void openTwenty(const QString& manager, int groups);
    // The names the domain list shows, top to bottom.
    QStringList listed() const;
    QList<QString> groupsOf(const QStringList& names) const;
    // The middle of row in list's viewport; upper: a quarter down it, where a drop goes above it.
    static QPoint onRow(ListBox* list, int row, bool upper = false);
    // A step-by-step drag of the left button from a place in one list's viewport to another's.
    static void drag(ListBox* from, QPoint at, ListBox* to, QPoint drop);
    // A straight drag as a hand makes it, in many small, even steps, from a place in one list's
    // viewport to another's.
    static void straightDrag(ListBox* from, QPoint at, ListBox* to, QPoint drop);
    // The places in to's viewport (in its coordinates) that straightDrag moves the pointer to.
    static QList<QPoint> strokeIn(ListBox* from, QPoint at, ListBox* to, QPoint drop);
    static constexpr int strokeSteps = 16;
    // The rows of the sidebar lit as a drop's target at any moment while run runs.
    QSet<int> rowsLitDuring(const std::function<void()>& run) const;
    // The sidebar's rows lit as a drop's target now.
    QSet<int> rowsLit() const;

    std::optional<RealXFixture> m_x;
    QPointer<winMain> m_window;
};

using RealDrag::aDragRuns;
using RealDrag::rowOf;

void TestwinMainDrops::init()
{
    if (!XKeys::available())
        QSKIP("no X server (Xvfb) to send real keys through");
    m_x.emplace();
}

void TestwinMainDrops::cleanup()
{
    AppRun::end(m_window);
    m_x.reset();
}

void TestwinMainDrops::open(const QString& manager, bool sidebar)
{
    open(manager, sidebar, {"alpha.example", "beta.example", "gamma.example"}, {"Clients", "Friends"});
}

void TestwinMainDrops::openTwenty(const QString& manager, int groups)
{
    QStringList names;
    for (int n = 1; n <= 20; ++n)
        names.append(QStringLiteral("site%1.example").arg(n, 2, 10, QLatin1Char('0')));
    open(manager, true, names, QStringList{"Clients", "Friends", "Family"}.mid(0, groups));
}

void TestwinMainDrops::open(const QString& manager, bool sidebar, const QStringList& names, const QStringList& groups)
{
    if (!m_x->startWindowManager(manager))
        QSKIP(qPrintable(manager + QStringLiteral(" is not installed or did not start")));
    m_window = AppRun::start();
    winMain* w = m_window;
    QVERIFY(XKeys::activate(w));
    for (const QString& name : names) {
        addDomain(w, name);
        qvryDomain& d = w->library().myDomains.last();
        d.registrar = QStringLiteral("Reg");
        d.expiration = QStringLiteral("1/1/2030");
        d.sortOrder = w->library().myDomains.size() - 2;
    }
    for (int k = 0; k < groups.size(); ++k)
        w->library().appendGroup(groups.at(k), QString::number(20 + k));
    w->groupsSidebar()->fillFromLibrary();
    w->showGroupSidebar = sidebar; // what the drag of a domain carries follows it
    w->animateSidebar(0.1, 0);
    QTRY_VERIFY(AKCore::Tasks().isEmpty());
    const QRect sidebarIn(w->boxGroups()->mapTo(w, QPoint(0, 0)), w->boxGroups()->size());
    QCOMPARE(w->boxGroups()->isVisible() && sidebarIn.intersects(w->rect()), sidebar);
    w->groupsSidebar()->selectStoredGroup(sidebar); // "Domain Library": refills the list
    w->domainList()->sortDomainsBy(QStringLiteral("Custom"));
    QTRY_COMPARE(listed(), names);
    w->changed = false;
}

QStringList TestwinMainDrops::listed() const
{
    QStringList names;
    const ListBox* list = m_window->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        names.append(list->Cell(row, 0));
    return names;
}

QList<QString> TestwinMainDrops::groupsOf(const QStringList& names) const
{
    QList<QString> groups;
    for (const QString& name : names)
        for (const qvryDomain& d : m_window->library().myDomains)
            if (d.name == name)
                groups.append(d.group);
    return groups;
}

QPoint TestwinMainDrops::onRow(ListBox* list, int row, bool upper)
{
    const QRect shown = list->visualRect(list->model()->index(row, 0));
    return upper ? QPoint(shown.center().x(), shown.top() + shown.height() / 4) : shown.center();
}

void TestwinMainDrops::drag(ListBox* from, QPoint at, ListBox* to, QPoint drop)
{
    // Step by step: a list starts its drag at its second move.
    XKeys::drag(from->viewport(), at, from->viewport()->mapFromGlobal(to->viewport()->mapToGlobal(drop)), true);
    QTRY_VERIFY(!aDragRuns());
}

void TestwinMainDrops::straightDrag(ListBox* from, QPoint at, ListBox* to, QPoint drop)
{
    XKeys::drag(from->viewport(), at, from->viewport()->mapFromGlobal(to->viewport()->mapToGlobal(drop)), true,
                strokeSteps);
    QTRY_VERIFY(!aDragRuns());
}

QList<QPoint> TestwinMainDrops::strokeIn(ListBox* from, QPoint at, ListBox* to, QPoint drop)
{
    // Where XKeys::drag moves the pointer, step by step.
    const QPoint start = from->viewport()->mapToGlobal(at);
    const QPoint end = to->viewport()->mapToGlobal(drop);
    QList<QPoint> passed;
    for (int step = 1; step <= strokeSteps; ++step) {
        const QPoint in = to->viewport()->mapFromGlobal(start + (end - start) * step / strokeSteps);
        if (to->viewport()->rect().contains(in))
            passed.append(in);
    }
    return passed;
}

QSet<int> TestwinMainDrops::rowsLit() const
{
    // The sidebar marks the row a drop would go to in the cell tag it paints by (column 1).
    QSet<int> lit;
    const ListBox* sidebar = m_window->boxGroups();
    for (int row = 0; row < sidebar->ListCount(); ++row)
        if (sidebar->CellTag(row, 1).isValid())
            lit.insert(row);
    return lit;
}

QSet<int> TestwinMainDrops::rowsLitDuring(const std::function<void()>& run) const
{
    // Looked at every few milliseconds, in the drag's own loop too.
    QSet<int> lit;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [this, &lit] { lit.unite(rowsLit()); });
    look.start(5);
    run();
    return lit;
}

void TestwinMainDrops::testDomainsDroppedOnASidebarRowGoIntoItsGroup_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<int>("row");      // the sidebar's row they are dropped on
    QTest::addColumn<QString>("group"); // the group they end in (empty: none)
    const QStringList one{"alpha.example"};
    const QStringList two{"alpha.example", "beta.example"};
    QTest::newRow("one onto Clients") << QString() << one << 1 << "20";
    QTest::newRow("one onto Clients, openbox") << "openbox" << one << 1 << "20";
    QTest::newRow("two onto Friends, openbox") << "openbox" << two << 2 << "21";
    QTest::newRow("two grouped onto Domain Library") << QString() << two << 0 << "";
    QTest::newRow("two grouped onto Domain Library, openbox") << "openbox" << two << 0 << "";
}

void TestwinMainDrops::testDomainsDroppedOnASidebarRowGoIntoItsGroup()
{
    // The rows chosen with a click (and a Ctrl+click), dragged from the domain list onto a row of
    // the shown sidebar: the domains go into that row's group, or out of theirs onto "Domain
    // Library", and the third stays as it was.
    QFETCH(QString, manager);
    QFETCH(QStringList, dragged);
    QFETCH(int, row);
    QFETCH(QString, group);
    open(manager, true);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    if (row == 0) { // they start in Clients; the whole library is listed
        QStringList ids;
        for (const qvryDomain& d : w->library().myDomains)
            if (dragged.contains(d.name))
                ids.append(d.id);
        w->domainList()->moveToGroup(ids, QStringLiteral("20"));
        QTRY_COMPARE(listed().size(), 3);
    }
    const QString before = row == 0 ? QStringLiteral("20") : QString();
    QCOMPARE(groupsOf(dragged), QList<QString>(dragged.size(), before));

    ListBox* list = w->boxDomains();
    ListBox* sidebar = w->boxGroups();
    XKeys::click(list->viewport(), onRow(list, rowOf(w, dragged.first())));
    for (const QString& name : dragged.mid(1))
        XKeys::click(list->viewport(), onRow(list, rowOf(w, name)), Qt::LeftButton, 1, Qt::ControlModifier);
    QTRY_COMPARE(list->SelCount(), int(dragged.size()));

    drag(list, onRow(list, rowOf(w, dragged.first())), sidebar, onRow(sidebar, row));
    QTRY_COMPARE(groupsOf(dragged), QList<QString>(dragged.size(), group));
    QCOMPARE(groupsOf({"gamma.example"}), QList<QString>{QString()});
    QCOMPARE(w->groupsSidebar()->countForRow(1), row == 1 ? int(dragged.size()) : 0);
    QCOMPARE(w->groupsSidebar()->countForRow(2), row == 2 ? int(dragged.size()) : 0);

    const std::optional<LibraryData> saved = RealDrag::savedWithCtrlS(w);
    QVERIFY(saved);
    for (const qvryDomain& d : saved->domains)
        if (!d.name.isEmpty())
            QCOMPARE(d.group, dragged.contains(d.name) ? group : QString());
}

void TestwinMainDrops::testADomainFromARowBelowTheGroupsGoesIntoTheGroup_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::addColumn<int>("groups");      // how many groups the sidebar shows
    QTest::addColumn<int>("row");         // the sidebar's row the domain is dropped on
    QTest::newRow("one group") << QString() << 1 << 1;
    QTest::newRow("one group, openbox") << "openbox" << 1 << 1;
    QTest::newRow("three groups, onto the last") << QString() << 3 << 3;
    QTest::newRow("three groups, onto the last, openbox") << "openbox" << 3 << 3;
    QTest::newRow("three groups, onto the first") << QString() << 3 << 1;
    QTest::newRow("three groups, onto the first, openbox") << "openbox" << 3 << 1;
}

void TestwinMainDrops::testADomainFromARowBelowTheGroupsGoesIntoTheGroup()
{
    // Twenty domains and few groups: row 8's domain, chosen with a click and dragged in one
    // straight, even stroke up-left onto a group's row. The stroke comes into the sidebar through
    // its empty area below the last group; the group's row lights once the pointer is on it and
    // takes the domain, which is in the group in the saved library; no other domain moves.
    QFETCH(QString, manager);
    QFETCH(int, groups);
    QFETCH(int, row);
    openTwenty(manager, groups);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    ListBox* list = w->boxDomains();
    ListBox* sidebar = w->boxGroups();
    QCOMPARE(sidebar->ListCount(), groups + 1);
    const QString name = list->Cell(8, 0);
    QCOMPARE(name, QStringLiteral("site09.example"));
    const QString group = QString::number(20 + row - 1);

    // From near the left of row 8 to near the left of the group's row: the stroke crosses the
    // sidebar's edge early, well below its rows, and meets the rows in its last steps.
    const QPoint from(15, onRow(list, 8).y());
    const QPoint onto(20, onRow(sidebar, row).y());
    const QList<QPoint> passed = strokeIn(list, from, sidebar, onto);
    QVERIFY2(passed.size() >= 4, "the stroke passes too few places in the sidebar");
    for (int k = 0; k < 2; ++k) // not one place that a moment's lag could skip
        QVERIFY2(sidebar->rowAtViewportY(passed.at(k).y()) < 0,
                 qPrintable(QStringLiteral("the stroke comes into the sidebar on row %1, not below its rows")
                                .arg(sidebar->rowAtViewportY(passed.at(k).y()))));
    QCOMPARE(sidebar->rowAtViewportY(passed.last().y()), row);

    XKeys::click(list->viewport(), onRow(list, 8));
    QTRY_COMPARE(list->SelCount(), 1);
    QVERIFY(list->Selected(8));
    const QSet<int> lit = rowsLitDuring([&] { straightDrag(list, from, sidebar, onto); });
    QTRY_COMPARE(groupsOf({name}), QList<QString>{group});
    QVERIFY2(lit.contains(row), "the group's row never lit under the pointer");
    QCOMPARE(rowsLit(), QSet<int>());
    for (int r = 1; r <= groups; ++r)
        QCOMPARE(w->groupsSidebar()->countForRow(r), r == row ? 1 : 0);

    const std::optional<LibraryData> saved = RealDrag::savedWithCtrlS(w);
    QVERIFY(saved);
    int domains = 0;
    for (const qvryDomain& d : saved->domains)
        if (!d.name.isEmpty()) {
            ++domains;
            QCOMPARE(d.group, d.name == name ? group : QString());
        }
    QCOMPARE(domains, 20);
}

void TestwinMainDrops::testADomainDroppedOffTheSidebarsRowsChangesNothing_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::addColumn<int>("fromRow");     // the domain list's row the stroke starts on
    QTest::newRow("from row 8") << QString() << 8;
    QTest::newRow("from row 8, openbox") << "openbox" << 8;
    QTest::newRow("from row 1, across the group") << QString() << 1;
    QTest::newRow("from row 1, across the group, openbox") << "openbox" << 1;
}

void TestwinMainDrops::testADomainDroppedOffTheSidebarsRowsChangesNothing()
{
    // A domain dragged straight into the sidebar's empty area below its one group and dropped
    // there, off the rows: from row 8 coming in below the rows, or from row 1 (level with the
    // group) coming in over the group's row and going on down off it. A row lights only while the
    // pointer is on it, and the drop changes nothing, in the window or in the saved library.
    QFETCH(QString, manager);
    QFETCH(int, fromRow);
    openTwenty(manager, 1);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    ListBox* list = w->boxDomains();
    ListBox* sidebar = w->boxGroups();
    const QString name = list->Cell(fromRow, 0);
    const QRect lastRow = sidebar->visualRect(sidebar->listModel()->index(sidebar->ListCount() - 1, 0));
    const int emptyHeight = sidebar->viewport()->height() - lastRow.bottom();
    QVERIFY2(emptyHeight > 60, "no empty area under the rows");
    const QPoint from(15, onRow(list, fromRow).y());
    const QPoint onto(sidebar->viewport()->width() / 2, lastRow.bottom() + 40);
    QVERIFY(sidebar->rowAtViewportY(onto.y()) < 0);
    const QList<QPoint> passed = strokeIn(list, from, sidebar, onto);
    QVERIFY(passed.size() >= 4);
    const bool acrossARow = fromRow < 8;
    QCOMPARE(sidebar->rowAtViewportY(passed.at(0).y()) >= 0, acrossARow);
    QCOMPARE(sidebar->rowAtViewportY(passed.at(1).y()) >= 0, acrossARow);

    XKeys::click(list->viewport(), onRow(list, fromRow));
    QTRY_COMPARE(list->SelCount(), 1);
    const QList<qvryDomain> before = w->library().myDomains;
    w->changed = false;
    const QSet<int> lit = rowsLitDuring([&] { straightDrag(list, from, sidebar, onto); });
    QCOMPARE(lit, acrossARow ? QSet<int>{1} : QSet<int>{});
    QCOMPARE(rowsLit(), QSet<int>()); // off the rows at the drop: nothing is lit
    QCOMPARE(groupsOf({name}), QList<QString>{QString()});
    QCOMPARE(w->groupsSidebar()->countForRow(1), 0);
    QCOMPARE(list->ListCount(), 20);
    QCOMPARE(w->library().myDomains.size(), before.size());
    for (int k = 0; k < before.size(); ++k)
        QCOMPARE(w->library().myDomains.at(k).group, before.at(k).group);
    QVERIFY(!w->changed);

    const std::optional<LibraryData> saved = RealDrag::savedWithCtrlS(w);
    QVERIFY(saved);
    for (const qvryDomain& d : saved->domains)
        QCOMPARE(d.group, QString());
}

void TestwinMainDrops::testARowDraggedToTheTopMakesTheCustomOrder_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::addColumn<bool>("sidebar");
    QTest::newRow("sidebar shown") << QString() << true;
    QTest::newRow("sidebar shown, openbox") << "openbox" << true;
    QTest::newRow("sidebar hidden") << QString() << false;
    QTest::newRow("sidebar hidden, openbox") << "openbox" << false;
}

void TestwinMainDrops::testARowDraggedToTheTopMakesTheCustomOrder()
{
    // Under the custom order, gamma's row dragged onto the upper part of the top row: it goes on
    // top, and the new order is the library's custom order.
    QFETCH(QString, manager);
    QFETCH(bool, sidebar);
    open(manager, sidebar);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    ListBox* list = w->boxDomains();
    drag(list, onRow(list, 2), list, onRow(list, 0, true));
    const QStringList order{"gamma.example", "alpha.example", "beta.example"};
    QTRY_COMPARE(listed(), order);
    QCOMPARE(w->library().sortBy, QStringLiteral("Custom"));
    const auto positions = [&order](const QList<qvryDomain>& domains) {
        QList<qint64> at(order.size(), -1);
        for (const qvryDomain& d : domains)
            if (order.contains(d.name))
                at[order.indexOf(d.name)] = d.sortOrder;
        return at;
    };
    QTRY_COMPARE(positions(w->library().myDomains), (QList<qint64>{0, 1, 2}));

    const std::optional<LibraryData> saved = RealDrag::savedWithCtrlS(w);
    QVERIFY(saved);
    QCOMPARE(saved->sortBy, QStringLiteral("Custom"));
    QCOMPARE(positions(saved->domains), (QList<qint64>{0, 1, 2}));
}

void TestwinMainDrops::testAGridAndTheSidebarReorderTheirOwnRows_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::addColumn<QString>("list");    // "logins" (a detail grid) or "sidebar"
    QTest::newRow("logins grid") << QString() << "logins";
    QTest::newRow("logins grid, openbox") << "openbox" << "logins";
    QTest::newRow("sidebar") << QString() << "sidebar";
    QTest::newRow("sidebar, openbox") << "openbox" << "sidebar";
}

void TestwinMainDrops::testAGridAndTheSidebarReorderTheirOwnRows()
{
    // The sidebar shown, so that the domain list's drags carry domains: the second row of alpha's
    // logins, or the group Friends, dragged onto the upper part of the row above it goes first.
    QFETCH(QString, manager);
    QFETCH(QString, list);
    open(manager, true);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    const QList<QStringList> logins{{"cPanel", "admin", "cp-pw", "alpha.example:2083"},
                                    {"Blog", "editor", "blog-pw", "alpha.example/wp-admin"}};
    const QList<QStringList> reordered{logins.at(1), logins.at(0)};
    w->library().myDomains[1].logins = GridTexts::encode(logins, GridTexts::logins());
    w->boxDomains()->setListIndex(rowOf(w, QStringLiteral("alpha.example")));
    ListBox* box = w->boxGroups();
    if (list == QLatin1String("logins")) {
        box = w->boxLogins();
        w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(box->parentWidget()));
        QTRY_COMPARE(box->ListCount(), 2);
        QTRY_VERIFY(box->isEnabled() && box->isVisible());
    } else {
        QCOMPARE(box->Cell(2, 0), QStringLiteral("Friends"));
    }
    drag(box, onRow(box, list == QLatin1String("logins") ? 1 : 2), box, onRow(box, list == QLatin1String("logins") ? 0 : 1, true));

    if (list == QLatin1String("logins")) {
        const QString stored = GridTexts::encode(reordered, GridTexts::logins());
        QTRY_COMPARE(w->library().myDomains.at(1).logins, stored);
        QCOMPARE(RealDrag::savedRecord(w, QStringLiteral("alpha.example")).logins, stored);
    } else {
        QTRY_COMPARE(w->library().domainGroups, (QStringList{"Friends", "Clients"}));
        QCOMPARE(w->library().domainGroupIDs, (QStringList{"21", "20"}));
        const std::optional<LibraryData> saved = RealDrag::savedWithCtrlS(w);
        QVERIFY(saved);
        QCOMPARE(saved->groupNames, (QStringList{"Friends", "Clients"}));
        QCOMPARE(saved->groupIDs, (QStringList{"21", "20"}));
    }
}

void TestwinMainDrops::testACsvFileFromAnotherProgramOpensTheImport_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::newRow("no window manager") << QString();
    QTest::newRow("openbox") << "openbox";
}

void TestwinMainDrops::testACsvFileFromAnotherProgramOpensTheImport()
{
    // A CSV file dragged by another program (a file manager) across the domain list, the sidebar
    // shown, and dropped on it: the list takes it and the import opens on the file.
    QFETCH(QString, manager);
    open(manager, true);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    const QString path = m_x->home().path() + QStringLiteral("/dropped list.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Domain Name,Registrar\nfrom-file.example,Reg\n");
    file.close();

    ListBox* list = w->boxDomains();
    const QRect area = list->viewport()->rect();
    QList<QPoint> path3;
    for (int step = 1; step <= 3; ++step)
        path3.append(list->viewport()->mapToGlobal(QPoint(area.width() * step / 4, area.height() / 2)));
    const XdndSource::Result dragged =
        XdndSource::drag("text/uri-list", QUrl::fromLocalFile(path).toEncoded() + "\r\n", path3);
    QVERIFY2(dragged.found, "no window of the program took drags under the pointer");
    QVERIFY2(dragged.accepted, "the list refused the file");
    QVERIFY2(dragged.finished, "the drop did not finish");
    QVERIFY(dragged.dataAsked);
    winImportDomainList* sheet = nullptr;
    QTRY_VERIFY((sheet = w->findChild<winImportDomainList*>()) && sheet->isVisible());
    QCOMPARE(sheet->theFile, path);
}

void TestwinMainDrops::testADomainDroppedOnAnotherProgramGivesItTheMarker_data()
{
    QTest::addColumn<QString>("manager"); // empty: no window manager
    QTest::newRow("no window manager") << QString();
    QTest::newRow("openbox") << "openbox";
}

void TestwinMainDrops::testADomainDroppedOnAnotherProgramGivesItTheMarker()
{
    // alpha's row dragged out of the list (the sidebar shown: the drag carries the domain) onto a
    // text editor's window below the program's: the editor is given the marker, never a cell, and
    // the library is as it was. (Beside it, not over it: a window manager raises the window the
    // drag begins in.)
    QFETCH(QString, manager);
    open(manager, true);
    if (QTest::currentTestFailed() || !m_window)
        return;
    winMain* w = m_window;
    ListBox* list = w->boxDomains();
    const QRect place(w->frameGeometry().left(), w->frameGeometry().bottom() + 40, 300, 100);
    QVERIFY(w->screen()->geometry().contains(place));
    XdndTextTarget editor(place);
    QVERIFY(editor.isOpen());
    const QList<qvryDomain> before = w->library().myDomains;

    XKeys::drag(list->viewport(), onRow(list, 0), list->viewport()->mapFromGlobal(place.center()), true);
    QTRY_VERIFY(!aDragRuns());
    QVERIFY2(editor.entered(), "the drag never reached the other program");
    QTRY_VERIFY(editor.dropped());
    QCOMPARE(editor.text(), DomainListController::dragMarker());
    QCOMPARE(listed(), (QStringList{"alpha.example", "beta.example", "gamma.example"}));
    QCOMPARE(groupsOf(listed()), QList<QString>(3, QString()));
    QCOMPARE(w->library().myDomains.size(), before.size());
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainDrops, App>(argc, argv);
}

#include "TestwinMainDrops.moc"
