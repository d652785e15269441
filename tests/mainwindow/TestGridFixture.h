#pragma once

#include "controls/dclistbox.h"
#include "domain/DomainRow.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ListBox.h"
#include "platform/ListBoxModel.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "support/TempHome.h"
#include "support/WindowSetUp.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>

// Drags the given rows of a list and drops them before row `before` (the row count: at the end),
// as the mouse would: enter, move and drop events on its viewport.
inline void dropListRows(dclistbox* list, const QList<int>& rows, int before)
{
    QByteArray marks = QByteArray::number(quintptr(list));
    for (int row : rows)
        marks += ' ' + QByteArray::number(row);
    QMimeData data;
    data.setData(ListBoxModel::internalMoveMime(), marks);
    const bool atEnd = before >= list->ListCount();
    const QRect cell = list->visualRect(list->model()->index(atEnd ? before - 1 : before, 0));
    const QPoint pos(cell.center().x(), atEnd ? cell.bottom() - 2 : cell.top() + 2);
    QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(pos, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &drop);
}

// The real main window over a temporary HOME with three domains whose grids hold data:
// alpha.com (index 1) with everything filled, beta.org (2) with one login, gamma.net (3) empty.
struct GridFixture
{
    TempHome home;
    winMain* window = nullptr;

    GridFixture()
    {
        Globals::resetToStartValues();
        Globals::autoGetWhoIs = false;
        UserMessages::clearShown();
        window = new winMain;
        DomainLibrary& lib = window->library();
        add("alpha.com", "101",
            {.emails = "a@alpha.com|ann|mail-pw<--==-->b@alpha.com|bob|",
             .logins = "cPanel|admin|cp-secret|https://alpha.com:2083<--==-->Blog|editor|blog-pw|alpha.com/wp-admin",
             .DNS = "ns1.host.net[.DNS.]ns2.host.net",
             .subdomains = "www[.SUBD.]mail",
             .owner = "Ann Alpha[.OWN.]ann@alpha.com[.OWN.]555-0100",
             .DB = "db.alpha.com|dbuser|db-pw|shop|MySQL|wp_"});
        add("beta.org", "102", {.logins = "Panel|beta|beta-pw|beta.org"});
        add("gamma.net", "103", {});
        lib.sortBy = QStringLiteral("Domain");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        WindowSetUp::fillFromLibrary(*window);
        window->changed = false;
    }

    ~GridFixture() { delete window; }

    struct Texts
    {
        QString emails = {}, logins = {}, DNS = {}, subdomains = {}, owner = {}, DB = {};
    };

    void add(const QString& name, const QString& id, const Texts& t)
    {
        DomainLibrary& lib = window->library();
        qvryDomain d;
        d.name = name;
        d.id = id;
        d.active = true;
        d.emails = t.emails;
        d.logins = t.logins;
        d.DNS = t.DNS;
        d.subdomains = t.subdomains;
        d.owner = t.owner;
        d.DB = t.DB;
        lib.noteUsedID(id);
        lib.myDomains << d;
        lib.totalDomains = lib.count();
    }

    qvryDomain& record(int index) { return window->library().myDomains[index]; }
    DetailGrids* grids() const { return window->detailGrids(); }
    dclistbox* box(DetailGrids::Grid grid) const { return grids()->box(grid); }

    int rowOf(const QString& id) const
    {
        const ListBox* list = window->boxDomains();
        for (int row = 0; row < list->ListCount(); ++row) {
            if (DomainRow::id(*list, row) == id)
                return row;
        }
        return -1;
    }

    // Selects the domain's row and shows its record in the grids, as the detail pane does.
    void show(int index)
    {
        window->boxDomains()->setListIndex(rowOf(record(index).id));
        grids()->load(record(index));
    }

    // Brings the grid's tab page forward (a hidden page has no rows to aim at).
    void bringForward(DetailGrids::Grid grid)
    {
        QWidget* page = box(grid)->parentWidget();
        const int tab = window->tabPanel1()->indexOf(page);
        if (tab >= 0)
            window->tabPanel1()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
    }

    // Opens the cell as a double-click would and types text over its whole content.
    void type(DetailGrids::Grid grid, int row, int column, const QString& text)
    {
        bringForward(grid);
        box(grid)->Edit(row, column);
        QLineEdit* editor = box(grid)->ActiveCell();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }

    // Ends the open edit as Return does (the view closes the editor from the event loop).
    void finishEdit(DetailGrids::Grid grid)
    {
        if (QLineEdit* editor = box(grid)->ActiveCell())
            QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!box(grid)->isEditing());
    }

    // Drags the given rows of a grid and drops them before row `before` (the row count: at the end).
    void dropRows(DetailGrids::Grid grid, const QList<int>& rows, int before)
    {
        bringForward(grid);
        dropListRows(box(grid), rows, before);
    }

    QStringList column(DetailGrids::Grid grid, int column) const
    {
        QStringList out;
        for (int row = 0; row < box(grid)->ListCount(); ++row)
            out << box(grid)->Cell(row, column);
        return out;
    }
};
