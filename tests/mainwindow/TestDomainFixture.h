/*
 * Header-only test fixture that builds the real domain list and groups sidebar on a plain QWidget,
 * with their two controllers working on one DomainLibrary. The constructor runs in a fixed order:
 * records and groups go into lib first, then the list boxes and controllers are created and set
 * up, the events are bound and the window is shown. Only after that is the sidebar filled and its
 * stored group selected. changedCount counts libraryChanged from both controllers, so a test can
 * tell a stored change from a plain refill. The helpers read the list back by name, select by
 * name, and deliver a full drag-and-drop sequence to a list.
 */
#pragma once

#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "platform/ListBox.h"
#include "store/DomainLibrary.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>

// A window with the two real lists side by side, their controllers, and a small library:
// group "20" Clients (alpha, gamma inactive, zeta) and group "300" Servers (delta), beta and eta
// in no group. "Now" is 15 June 2026 noon; alpha expires that very day.
struct DomainFixture
{
    // home and clock come first, so they are built before the library and the window and destroyed
    // after them.
    TempHome home;
    FakeClock clock;
    // lib is declared before window, so the window and the controllers parented to it are
    // destroyed while lib still exists.
    DomainLibrary lib;
    QWidget window;
    // These are children of window and are deleted with it.
    ListBox* domains = nullptr;
    ListBox* groups = nullptr;
    DomainListController* dc = nullptr;
    GroupsSidebarController* gc = nullptr;
    // Raised by libraryChanged from either controller.
    int changedCount = 0;

    DomainFixture()
    {
        lib.sortBy = QStringLiteral("Domain");
        lib.showGroupSidebar = true;
        // Records land at myDomains indices 1 to 6 in this order: alpha 1, Beta 2, gamma 3, delta
        // 4, zeta 5, eta 6.
        add("alpha.com", true, "20", "2026-06-15", "ns1.a.net", "secret-a");
        add("Beta.org", true, "", "2027-01-01", "ns9.b.net", "secret-b");
        add("gamma.net", false, "20", "", "", "secret-g");
        add("delta.io", true, "300", "Not Found", "ns2.d.net", "secret-d");
        add("zeta.com", true, "20", "2025-12-01", "ns0.z.net", "secret-z");
        add("eta.com", true, "", "2026-07-01", "", "secret-e");
        lib.domainGroups = {"Clients", "Servers"};
        lib.domainGroupIDs = {"20", "300"};
        // Set by hand to match the records: Clients counts alpha, gamma and zeta, inactive gamma
        // included; Servers counts delta.
        lib.domainGroupsCount = {3, 1};
        lib.domainGroupsExpired = {false, false};

        window.resize(400, 600);
        groups = new ListBox(&window);
        groups->setObjectName("boxGroups");
        groups->setGeometry(0, 22, 129, 486);
        domains = new ListBox(&window);
        domains->setObjectName("boxDomains");
        domains->setGeometry(129, 22, 190, 486);
        // dc is created first because the sidebar controller takes it.
        dc = new DomainListController(domains, lib, &window);
        gc = new GroupsSidebarController(groups, lib, dc, &window);
        dc->setUpList();
        gc->setUpList();
        // Bound before the window is shown and filled, so the first selection change already
        // reaches the controllers.
        bindEvents();
        QObject::connect(dc, &DomainListController::libraryChanged, [this] { ++changedCount; });
        QObject::connect(gc, &GroupsSidebarController::libraryChanged, [this] { ++changedCount; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Filling the sidebar and selecting its stored group come last, after the window is
        // exposed and the events are bound.
        gc->fillFromLibrary();
        gc->selectStoredGroup(true);
    }

    // The lists' events, bound as the main window binds them to its handlers.
    void bindEvents()
    {
        // Each callback returns its handler's result to the list box, as the main window does.
        domains->KeyDown = [this](const QString& key) { return dc->keyDown(key); };
        domains->DoubleClick = [this] { return dc->doubleClick(); };
        domains->DragReorderRows = [this](int position, int parent) { return dc->dragReorder(position, parent); };
        domains->DragRow = [this](QMimeData* data, int row) { return dc->dragRow(data, row); };
        domains->CellBackgroundPaint = [this](ListBoxGraphics& g, int row, int column) {
            return dc->paintBackground(g, row, column);
        };
        domains->CellTextPaint = [this](ListBoxGraphics& g, int row, int column) { return dc->paintText(g, row, column); };
        QObject::connect(domains, &ListBox::CellGotFocus, dc, &DomainListController::cellGotFocus);
        QObject::connect(domains, &ListBox::CellTextChange, dc, &DomainListController::cellTextChange);
        QObject::connect(domains, &ListBox::CellLostFocus, dc, &DomainListController::cellLostFocus);
        // dc is the connection's context, so the connection ends if the test deletes dc.
        QObject::connect(domains, &ListBox::DropObject, dc, [this](const QMimeData* data) { dc->dropOnList(data); });

        groups->KeyDown = [this](const QString& key) { return gc->keyDown(key); };
        // A double click on a group always starts a rename and reports the click as handled.
        groups->DoubleClick = [this] {
            gc->renameSelected();
            return true;
        };
        // Every sort-column click on the groups list reports true.
        groups->SortColumn = [](int) { return true; };
        groups->DragReorderRows = [this](int position, int parent) { return gc->dragReorder(position, parent); };
        groups->DragEnter = [this](const QMimeData* data, Qt::DropAction) { return gc->dragEnter(data); };
        groups->DragOver = [this](int x, int y, const QMimeData* data, Qt::DropAction) { return gc->dragOver(x, y, data); };
        groups->CellBackgroundPaint = [this](ListBoxGraphics& g, int row, int column) {
            return gc->paintBackground(g, row, column);
        };
        groups->CellTextPaint = [this](ListBoxGraphics& g, int row, int column) { return gc->paintText(g, row, column); };
        QObject::connect(groups, &ListBox::Change, gc, &GroupsSidebarController::selectionChanged);
        QObject::connect(groups, &ListBox::CellTextChange, gc, &GroupsSidebarController::cellTextChange);
        QObject::connect(groups, &ListBox::CellLostFocus, gc, &GroupsSidebarController::cellLostFocus);
        QObject::connect(groups, &ListBox::DragExit, gc, &GroupsSidebarController::clearDropMarks);
        QObject::connect(groups, &ListBox::DropObject, gc, [this](const QMimeData* data) { gc->drop(data); });
    }

    void add(const QString& name, bool active, const QString& group, const QString& expiry, const QString& dns,
             const QString& password)
    {
        qvryDomain r;
        r.name = name;
        r.active = active;
        r.group = group;
        r.expiration = expiry;
        r.DNS = dns;
        r.ftpPass = password;
        r.logins = "site|user|" + password + "|http://x";
        // The id comes from the count before adding: alpha gets 101 and eta gets 106. sortOrder
        // takes that same count, 0 to 5, which gives the Custom order.
        r.id = QString::number(100 + lib.count() + 1);
        r.sortOrder = lib.count();
        lib.noteUsedID(r.id);
        lib.myDomains << r;
        ++lib.totalDomains;
    }

    QStringList names() const
    {
        // Reads column 0 in row order, which is the list's shown order.
        QStringList out;
        for (int row = 0; row < domains->ListCount(); ++row)
            out << domains->Cell(row, 0);
        return out;
    }

    // A name that is not shown gives -1.
    int rowOf(const QString& name) const { return int(names().indexOf(name)); }

    void selectOnly(const QStringList& which)
    {
        // Clears any selection first, so only the named rows end up selected.
        domains->setListIndex(-1);
        for (const QString& name : which)
            domains->setSelected(rowOf(name), true);
    }

    // Delivers a drop to a list's viewport at the middle of `row` (below the rows when there is
    // none): its enter, a move and the drop. Gives whether the list accepted each of the three.
    static QList<bool> dropOn(ListBox* list, int row, QMimeData* data)
    {
        // Past the last row the rect is invalid, and the point falls near the viewport's bottom
        // edge instead.
        const QRect rect = list->visualRect(list->listModel()->index(row, 0));
        const QPointF pos = rect.isValid() ? QPointF(rect.center()) : QPointF(5, list->viewport()->height() - 2);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // Qt delivers a drop only to the widget that took the drag's enter event.
        QDragEnterEvent enter(pos.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(pos.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QDropEvent event(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &event);
        // The three flags, in order, are for the enter, move and drop events.
        return {enter.isAccepted(), move.isAccepted(), event.isAccepted()};
    }
};
