/*
 * Drives a ListBox widget through Qt Test, one private slot per case, each on a fresh 400x300
 * window that holds a three-column list with a heading and 20-pixel rows. init builds that window
 * and cleanup deletes it, so no rows, hooks or spies carry over from one case to the next. The
 * helpers share the m_window and m_list fields: showRows fills and shows the list, rowPoint finds
 * a row on screen, userMouse sends input through the window, selectedRows reads the selection
 * back, and sendDrop plays a drag's enter, move and drop. Data-driven cases pair a _data slot,
 * which declares columns and adds named rows, with the slot of the same name, which fetches them.
 */
#include "platform/ListBox.h"
#include "support/AnsweredBox.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

// Qt Test calls init before every private slot and cleanup after it; a slot ending in _data is not
// a case of its own but feeds the slot with the same name minus the suffix.
class TestListBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void testRowsCellsAndTags();
    void testBulkRefillSendsOneReset();
    void testLentRowsStayWithTheirOwner();
    void testSelection();
    void testShiftExtendsFromLastSingleRow_data();
    void testShiftExtendsFromLastSingleRow();
    void testShiftWithNothingSelected_data();
    void testShiftWithNothingSelected();
    void testClickEndingEditActsOnRowPressed_data();
    void testClickEndingEditActsOnRowPressed();
    void testSortByHeadingWithCompareHook();
    void testSortColumnHookClaimsHeadingClick();
    void testColumnWidths_data();
    void testColumnWidths();
    void testEditorReportsOpenTypingAndClose();
    void testEscapeRevertsEdit();
    void testEscapeGivesBackWhatTheHostPrepared();
    void testLongCellSurvivesAnEdit();
    void testRemovingEditedRowClosesEditor();
    void testKeyDownHookAndKeyTexts_data();
    void testKeyDownHookAndKeyTexts();
    void testPaintHooksColourCells();
    void testDropFromOutside();
    void testDragOverRefuses();
    void testTheEnterIsDecidedByWhatTheDragCarries();
    void testDragReorderMovesRows();
    void testDragReorderHandledByHost();
    void testDragReorderMovesTheRowsCarried_data();
    void testDragReorderMovesTheRowsCarried();
    void testFocusCountsEditorAsInside();

private:
    bool showRows(int count, std::vector<ListBoxRow>& rows);
    QPoint rowPoint(int row) const;
    // The user's hand: through the window, so the focus moves before the list sees a press.
    void userMouse(QTest::MouseAction action, const QPoint& at, Qt::KeyboardModifiers modifiers = {}) const;
    QList<int> selectedRows() const;
    void sendDrop(const QMimeData* data, const QPoint& pos, Qt::DropAction action = Qt::CopyAction);

    // Recreated by init for every case; the list is a child of the window, so deleting the window
    // in cleanup destroys the list as well.
    QWidget* m_window = nullptr;
    ListBox* m_list = nullptr;
};

void TestListBox::initTestCase()
{
    // QSignalSpy can only record arguments of registered types, and DropObject passes a const
    // QMimeData*.
    qRegisterMetaType<const QMimeData*>();
    // A fixed style keeps row geometry and painted pixels independent of the platform's default
    // style, which the coordinate and pixel checks rely on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestListBox::init()
{
    m_window = new QWidget;
    m_window->resize(400, 300);
    m_list = new ListBox(m_window);
    m_list->setGeometry(0, 0, 400, 300);
    m_list->setColumnCount(3);
    m_list->setHasHeading(true);
    // With 20-pixel rows, row r covers viewport y from 20*r to 20*r+19; the drop tests aim at rows
    // by hand on that basis, for example y 30 in row 1.
    m_list->setDefaultRowHeight(20);
}

void TestListBox::cleanup()
{
    delete m_window;
    // Both pointers are cleared so that a later case cannot reach the deleted widgets through
    // them.
    m_window = nullptr;
    m_list = nullptr;
}

void TestListBox::testRowsCellsAndTags()
{
    m_list->AddRow(QStringList{"a", "b", "c"});
    // A single string fills only column 0; the row's other two cells read back empty.
    m_list->AddRow(QStringLiteral("only first"));
    // Inserting at 0 pushes the two rows down, so "a b c" becomes row 1 and "only first" row 2.
    m_list->InsertRow(0, QStringList{"top"});
    QCOMPARE(m_list->ListCount(), 3);
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("top"));
    QCOMPARE(m_list->Cell(1, 2), QStringLiteral("c"));
    QCOMPARE(m_list->Cell(2, 1), QString()); // never set: empty
    QCOMPARE(m_list->Cell(9, 0), QString()); // outside: empty, no crash

    // Tags are QVariants; a cell that was never tagged gives an invalid QVariant, as the check on
    // (2, 0) shows.
    m_list->setCellTag(2, 1, 42);
    m_list->setRowTag(1, QStringLiteral("row tag"));
    m_list->setCell(2, 2, QStringLiteral("late"));
    QCOMPARE(m_list->CellTag(2, 1).toInt(), 42);
    QVERIFY(!m_list->CellTag(2, 0).isValid());
    QCOMPARE(m_list->RowTag(1).toString(), QStringLiteral("row tag"));
    QCOMPARE(m_list->Cell(2, 2), QStringLiteral("late"));

    // Removing the top row shifts every row up by one, so the row tag set on row 1 is read from
    // row 0 and the cell tag set on (2, 1) from (1, 1).
    m_list->RemoveRow(0);
    QCOMPARE(m_list->ListCount(), 2);
    QCOMPARE(m_list->RowTag(0).toString(), QStringLiteral("row tag")); // tags travel with their row
    QCOMPARE(m_list->CellTag(1, 1).toInt(), 42);
    m_list->DeleteAllRows();
    QCOMPARE(m_list->ListCount(), 0);
}

void TestListBox::testBulkRefillSendsOneReset()
{
    // Both spies watch the model: a bulk fill between beginUpdate and endUpdate must give one
    // modelReset and no per-row rowsInserted.
    QSignalSpy inserted(m_list->listModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(m_list->listModel(), &QAbstractItemModel::modelReset);
    m_list->beginUpdate();
    for (int i = 0; i < 1000; ++i)
        m_list->AddRow(QStringList{QString::number(i)});
    m_list->endUpdate();
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m_list->ListCount(), 1000);

    // setRows takes the vector by move and replaces the whole content in one reset, the second one
    // the spy sees.
    std::vector<ListBoxRow> rows(100000);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].cells = QStringList{QStringLiteral("domain%1.com").arg(i)};
    m_list->setRows(std::move(rows));
    QCOMPARE(m_list->ListCount(), 100000);
    QCOMPARE(m_list->Cell(99999, 0), QStringLiteral("domain99999.com"));
    QCOMPARE(reset.count(), 2);
}

void TestListBox::testLentRowsStayWithTheirOwner()
{
    // The owner's rows are shown as they are; every change of the list goes to its own copies,
    // and the list keeps the rows readable after the owner let go of them.
    auto owned = std::make_shared<std::vector<ListBoxRow>>();
    // The rows go into a shared vector; each has two cells and a single cell tag, and none has a
    // row tag.
    for (const char* name : {"c.com", "a.com", "b.com"}) {
        ListBoxRow row(QStringList{QString::fromLatin1(name), QStringLiteral("x")});
        row.cellTags = {QVariant(QStringLiteral("tag-") + QString::fromLatin1(name))};
        owned->push_back(row);
    }
    QSignalSpy reset(m_list->listModel(), &QAbstractItemModel::modelReset);
    QSignalSpy change(m_list, &ListBox::Change);
    // Raw pointers to the rows are lent together with the shared_ptr that owns them; the last
    // argument selects row 1 straight away, and the whole lend counts as one reset and one Change.
    m_list->lendRows({&(*owned)[0], &(*owned)[1], &(*owned)[2]}, owned, {1});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(change.count(), 1);
    QCOMPARE(m_list->ListCount(), 3);
    QCOMPARE(m_list->ListIndex(), 1);
    QCOMPARE(m_list->Cell(1, 0), QStringLiteral("a.com"));
    QCOMPARE(m_list->CellTag(2, 0).toString(), QStringLiteral("tag-b.com"));

    // Writing the text a cell has already is no change and copies nothing.
    m_list->setCell(0, 1, QStringLiteral("x"));
    // Only the write of "y" changes anything; the checks on owned below show the owner's row 0
    // still reads "x", row 1 keeps "tag-a.com" and row 2 has no row tag.
    m_list->setCell(0, 1, QStringLiteral("y"));
    m_list->setCellTag(1, 0, QStringLiteral("new tag"));
    m_list->setRowTag(2, 7);
    QCOMPARE(m_list->Cell(0, 1), QStringLiteral("y"));
    QCOMPARE(m_list->CellTag(1, 0).toString(), QStringLiteral("new tag"));
    QCOMPARE(m_list->RowTag(2).toInt(), 7);
    QCOMPARE((*owned)[0].cells.at(1), QStringLiteral("x"));
    QCOMPARE((*owned)[1].cellTags.at(0).toString(), QStringLiteral("tag-a.com"));
    QVERIFY(!(*owned)[2].rowTag.isValid());

    // Structural changes on lent rows: remove, insert, sort.
    m_list->lendRows({&(*owned)[0], &(*owned)[1], &(*owned)[2]}, owned, {});
    m_list->RemoveRow(0);
    m_list->InsertRow(0, QStringList{QStringLiteral("d.com")});
    // sortRows takes a less-than over current row indexes. Traced: removing c leaves a, b;
    // inserting d at 0 gives d, a, b; the sort gives a, b, d, while the owner still holds three
    // rows with c first.
    m_list->listModel()->sortRows([this](int a, int b) { return m_list->Cell(a, 0) < m_list->Cell(b, 0); });
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("a.com"));
    QCOMPARE(m_list->Cell(2, 0), QStringLiteral("d.com"));
    QCOMPARE(owned->size(), size_t(3));
    QCOMPARE((*owned)[0].cells.at(0), QStringLiteral("c.com"));

    // The list keeps lent rows alive: the owner may go first.
    m_list->lendRows({&(*owned)[2], &(*owned)[0]}, owned, {});
    // Drops this test's reference; the reads and the paint that follow go through the list's own
    // hold on the vector.
    owned.reset();
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("b.com"));
    QCOMPARE(m_list->CellTag(1, 0).toString(), QStringLiteral("tag-c.com"));
    // repaint paints synchronously, so the delegate reads the lent rows here, after the owner let
    // go.
    m_list->viewport()->repaint();
    m_list->DeleteAllRows();
    QCOMPARE(m_list->ListCount(), 0);
}

void TestListBox::testSelection()
{
    for (int i = 0; i < 6; ++i)
        m_list->AddRow(QStringList{QString::number(i)});
    QSignalSpy change(m_list, &ListBox::Change);
    // A fresh list has no selection, reported as index -1.
    QCOMPARE(m_list->ListIndex(), -1);

    m_list->setListIndex(3);
    QCOMPARE(m_list->ListIndex(), 3);
    QCOMPARE(m_list->SelCount(), 1);
    // The check accepts one or more Change emissions for this single call.
    QVERIFY(change.count() >= 1);

    // Type 1 allows more than one selected row, so setSelected adds to row 3 instead of replacing
    // it, giving rows 1, 3 and 4.
    m_list->setSelectionType(1);
    m_list->setSelected(1, true);
    m_list->setSelected(4, true);
    QCOMPARE(m_list->ListIndex(), 1); // the first selected row
    QCOMPARE(m_list->SelCount(), 3);
    QVERIFY(m_list->Selected(4));
    QVERIFY(!m_list->Selected(2));
    // With row 1 cleared, the first selected row is 3, and ListIndex follows it.
    m_list->setSelected(1, false);
    QCOMPARE(m_list->ListIndex(), 3);

    // selectRows replaces the selection; 77 lies past the six rows and is skipped, so two rows end
    // up selected.
    m_list->selectRows({0, 5, 77});
    QCOMPARE(m_list->SelCount(), 2);
    QVERIFY(m_list->Selected(0) && m_list->Selected(5));

    // -1 clears every selected row, not only the one ListIndex reports.
    m_list->setListIndex(-1);
    QCOMPARE(m_list->SelCount(), 0);
}

// Fills the list with `count` rows, "row 0" onwards, lets more than one be selected, shows it
// and gives it the focus; `rows` keeps the rows for a later refill. False if the window never
// showed.
bool TestListBox::showRows(int count, std::vector<ListBoxRow>& rows)
{
    rows.clear();
    for (int i = 0; i < count; ++i)
        rows.emplace_back(QStringList{QStringLiteral("row %1").arg(i)});
    // The list gets a copy, so the caller's vector stays filled for a later setRows refill.
    m_list->setRows(std::vector<ListBoxRow>(rows));
    m_list->setSelectionType(1);
    m_window->show();
    // Row rectangles and mouse positions mean nothing until the window is exposed.
    if (!QTest::qWaitForWindowExposed(m_window))
        return false;
    m_list->setFocus();
    return true;
}

QPoint TestListBox::rowPoint(int row) const
{
    // The centre of the row's column-0 cell in viewport coordinates, which QTest mouse calls on
    // the viewport expect.
    return m_list->visualRect(m_list->listModel()->index(row, 0)).center();
}

void TestListBox::userMouse(QTest::MouseAction action, const QPoint& at, Qt::KeyboardModifiers modifiers) const
{
    // Events sent to a QWindow need window coordinates, so the viewport point is mapped through
    // the list into the window first.
    QTest::mouseEvent(action, m_window->windowHandle(), Qt::LeftButton, modifiers,
                      m_list->viewport()->mapTo(m_window, at));
}

QList<int> TestListBox::selectedRows() const
{
    QList<int> rows;
    // Rows are scanned in order, so the result is ascending, which the QList comparisons in the
    // tests rely on.
    for (int row = 0; row < m_list->ListCount(); ++row)
        if (m_list->Selected(row))
            rows << row;
    return rows;
}

void TestListBox::testShiftExtendsFromLastSingleRow_data()
{
    // Row 1 is clicked first; then `making` leaves row 4 the only selected row (the user or the
    // program, by any means); then `extending` stretches the selection with Shift.
    QTest::addColumn<QString>("making");
    QTest::addColumn<QString>("extending");
    QTest::addColumn<QList<int>>("expected");

    // Row 4 is the anchor in every case: Shift+click on 6 selects 4 to 6, Shift+Up from 4 gives 3
    // and 4, and Shift+End runs to row 9, the last of ten.
    QTest::newRow("click, shift+click") << "click" << "shift-click 6" << QList<int>{4, 5, 6};
    QTest::newRow("setListIndex, shift+click below") << "setListIndex" << "shift-click 6" << QList<int>{4, 5, 6};
    QTest::newRow("setListIndex, shift+click above") << "setListIndex" << "shift-click 2" << QList<int>{2, 3, 4};
    QTest::newRow("setListIndex, shift+down") << "setListIndex" << "shift-down" << QList<int>{4, 5};
    QTest::newRow("setListIndex, shift+up") << "setListIndex" << "shift-up" << QList<int>{3, 4};
    QTest::newRow("setListIndex, shift+end") << "setListIndex" << "shift-end" << QList<int>{4, 5, 6, 7, 8, 9};
    QTest::newRow("setListIndex, shift+down twice") << "setListIndex" << "shift-down shift-down" << QList<int>{4, 5, 6};
    // Both Shift clicks stretch from the same anchor: after 4 to 7, clicking 2 gives 2 to 4, not 2
    // to 7.
    QTest::newRow("setListIndex, shift+click twice") << "setListIndex" << "shift-click 7 shift-click 2"
                                                    << QList<int>{2, 3, 4};
    QTest::newRow("setListIndex, shift+press and drag") << "setListIndex" << "shift-drag 6 7" << QList<int>{4, 5, 6, 7};
    QTest::newRow("selectRows, shift+click") << "selectRows" << "shift-click 6" << QList<int>{4, 5, 6};
    QTest::newRow("selectRows, shift+down") << "selectRows" << "shift-down" << QList<int>{4, 5};
    // Down without Shift moves from 4 to 5 and selects only row 5.
    QTest::newRow("selectRows, down") << "selectRows" << "down" << QList<int>{5};
    QTest::newRow("refill, shift+click") << "setRows" << "shift-click 6" << QList<int>{4, 5, 6};
    QTest::newRow("refill, shift+up") << "setRows" << "shift-up" << QList<int>{3, 4};
    QTest::newRow("refill, then selectRows, shift+click") << "setRows, selectRows" << "shift-click 6"
                                                          << QList<int>{4, 5, 6};
    QTest::newRow("refill, then selectRows, shift+up") << "setRows, selectRows" << "shift-up" << QList<int>{3, 4};
    QTest::newRow("removal, shift+click") << "remove" << "shift-click 6" << QList<int>{4, 5, 6};
    // Ctrl-clicking 1 off again leaves 4 the only selected row, and Shift then starts at 4
    // although row 1 was clicked last.
    QTest::newRow("ctrl+click off, shift+click") << "ctrl-click" << "shift-click 6" << QList<int>{4, 5, 6};
    // The user's own anchors stay as they were.
    QTest::newRow("ctrl+click on, shift+click") << "ctrl-click-add" << "shift-click 6" << QList<int>{1, 4, 5, 6};
}

void TestListBox::testShiftExtendsFromLastSingleRow()
{
    QFETCH(QString, making);
    QFETCH(QString, extending);
    QFETCH(QList<int>, expected);

    std::vector<ListBoxRow> rows;
    QVERIFY(showRows(10, rows));
    // Sends the click to the viewport widget directly, unlike userMouse, which goes through the
    // window.
    auto click = [this](int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    };
    // Row 1 is clicked first, so every case starts with an anchor that the making step has to
    // replace.
    click(1);
    QCOMPARE(selectedRows(), QList<int>{1});

    if (making == "click") {
        click(4);
    } else if (making == "setListIndex") {
        m_list->setListIndex(4);
    } else if (making == "selectRows") {
        m_list->selectRows({4});
    } else if (making == "setRows") {
        // The refill brings back the same ten rows with row 4 selected by the second argument;
        // rows is moved out here and not read again.
        m_list->setRows(std::move(rows), {4});
    } else if (making == "setRows, selectRows") {
        m_list->setRows(std::move(rows));
        m_list->selectRows({4});
    } else if (making == "remove") {
        // A row put in above moves the clicked row to 2; with it and row 5 selected, removing
        // it leaves row 5 alone, now row 4.
        m_list->InsertRow(0, QStringList{QStringLiteral("extra")});
        // After the insert, the clicked row is row 2 and the selection is 2 and 5; removing 2
        // leaves only the old row 5, which now sits at index 4.
        m_list->selectRows({2, 5});
        m_list->RemoveRow(2);
    } else if (making == "ctrl-click") {
        click(4, Qt::ControlModifier); // 1 and 4
        click(1, Qt::ControlModifier); // 4 alone
    } else if (making == "ctrl-click-add") {
        click(4, Qt::ControlModifier); // 1 and 4: the last row clicked is where Shift starts
    }
    // In the ctrl-click-add case rows 1 and 4 are both selected, so the single-row check is
    // skipped.
    if (making != "ctrl-click-add")
        QCOMPARE(selectedRows(), QList<int>{4});

    // Steps are space-separated tokens; shift-click takes one row number after it and shift-drag
    // two, and the ++i consumes them.
    const QStringList steps = extending.split(QLatin1Char(' '));
    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        if (step == "shift-click") {
            click(steps.at(++i).toInt(), Qt::ShiftModifier);
        } else if (step == "shift-drag") {
            const int from = steps.at(++i).toInt();
            const int to = steps.at(++i).toInt();
            // Shift is held only on the press; the expected 4 to 7 shows the selection stretching
            // from the anchor 4 to the row released on.
            QTest::mousePress(m_list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(from));
            QTest::mouseMove(m_list->viewport(), rowPoint(to));
            QTest::mouseRelease(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(to));
        } else if (step == "shift-down") {
            QTest::keyClick(m_list, Qt::Key_Down, Qt::ShiftModifier);
        } else if (step == "shift-up") {
            QTest::keyClick(m_list, Qt::Key_Up, Qt::ShiftModifier);
        } else if (step == "shift-end") {
            QTest::keyClick(m_list, Qt::Key_End, Qt::ShiftModifier);
        } else if (step == "down") {
            QTest::keyClick(m_list, Qt::Key_Down);
        }
    }
    QCOMPARE(selectedRows(), expected);
}

void TestListBox::testShiftWithNothingSelected_data()
{
    // 30 rows, row 10 at the top of the view. `emptying` leaves no row selected (row 12 having
    // been clicked first, except for "fresh"); then a Shift click, arrow or press and drag.
    QTest::addColumn<QString>("emptying");
    QTest::addColumn<QString>("extending");
    QTest::addColumn<QList<int>>("expected");

    // With nothing selected, Shift+click selects only the clicked row, and a Shift drag covers the
    // rows from the one pressed to the one released on.
    QTest::newRow("fresh, shift+click") << "fresh" << "shift-click 14" << QList<int>{14};
    QTest::newRow("fresh, shift+drag") << "fresh" << "shift-drag 14 16" << QList<int>{14, 15, 16};
    // The arrows start at an end, Down at the first row and Up at the last, never at the item
    // view's current row, which no one sees (taking the focus made row 0 that row, out of view:
    // Down once skipped it and Up did nothing).
    QTest::newRow("fresh, down") << "fresh" << "down" << QList<int>{0};
    QTest::newRow("fresh, shift+down") << "fresh" << "shift-down" << QList<int>{0};
    QTest::newRow("fresh, up") << "fresh" << "up" << QList<int>{29};
    QTest::newRow("setListIndex(-1), shift+click") << "setListIndex" << "shift-click 14" << QList<int>{14};
    // 11 lies above the cleared row 12; selecting 11 alone shows that no anchor left at 12
    // stretches the selection.
    QTest::newRow("setListIndex(-1), shift+click above") << "setListIndex" << "shift-click 11" << QList<int>{11};
    QTest::newRow("setListIndex(-1), down") << "setListIndex" << "down" << QList<int>{0};
    QTest::newRow("setListIndex(-1), shift+down") << "setListIndex" << "shift-down" << QList<int>{0};
    QTest::newRow("setListIndex(-1), shift+up") << "setListIndex" << "shift-up" << QList<int>{29};
    QTest::newRow("refill, shift+click") << "setRows" << "shift-click 14" << QList<int>{14};
    QTest::newRow("removal, shift+click") << "remove" << "shift-click 14" << QList<int>{14};
    QTest::newRow("ctrl+click off, shift+click") << "ctrl-click" << "shift-click 14" << QList<int>{14};
    QTest::newRow("ctrl+click off, shift+down") << "ctrl-click" << "shift-down" << QList<int>{0};
}

void TestListBox::testShiftWithNothingSelected()
{
    QFETCH(QString, emptying);
    QFETCH(QString, extending);
    QFETCH(QList<int>, expected);

    std::vector<ListBoxRow> rows;
    QVERIFY(showRows(30, rows));
    // Row 10 becomes the top visible row, which puts rows 12 and 14 inside the view for the
    // clicks.
    m_list->setScrollPosition(10);
    QCOMPARE(m_list->ScrollPosition(), 10);
    if (emptying != "fresh") {
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(12));
        QCOMPARE(selectedRows(), QList<int>{12});
    }
    if (emptying == "setListIndex") {
        m_list->setListIndex(-1);
    } else if (emptying == "setRows") {
        m_list->setRows(std::move(rows));
        // The scroll is set again after the refill so that the same rows sit under the pointer.
        m_list->setScrollPosition(10);
    } else if (emptying == "remove") {
        // Removing the clicked row and putting a new one at the same index leaves row 12
        // unselected.
        m_list->RemoveRow(12);
        m_list->InsertRow(12, QStringList{QStringLiteral("new 12")});
    } else if (emptying == "ctrl-click") {
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(12));
    }
    QCOMPARE(selectedRows(), QList<int>{});

    const QStringList steps = extending.split(QLatin1Char(' '));
    const QString& step = steps.first();
    if (step == "shift-click") {
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(steps.at(1).toInt()));
    } else if (step == "shift-drag") {
        const QPoint to = rowPoint(steps.at(2).toInt());
        QTest::mousePress(m_list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(steps.at(1).toInt()));
        QCOMPARE(selectedRows(), QList<int>{steps.at(1).toInt()}); // what a drag would carry
        QTest::mouseMove(m_list->viewport(), to);
        QTest::mouseRelease(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    } else {
        // Any other step is an arrow key: the token's ending picks Down or Up, and a "shift"
        // prefix adds the modifier.
        const Qt::Key key = step.endsWith("down") ? Qt::Key_Down : Qt::Key_Up;
        QTest::keyClick(m_list, key, step.startsWith("shift") ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QCOMPARE(selectedRows(), expected);
}

void TestListBox::testClickEndingEditActsOnRowPressed_data()
{
    // Rows "b" to "h" sorted by name; the last row, "zz", is renamed in place and, as the domain
    // list does, the host sorts the rows again when the edit ends. The click that ends it goes
    // to the row named `target` as it stood while the editor was open. Before sorting, the host
    // may ask something in a box of its own, answered with a press there ("asks first"); after
    // it, it may disable the list for a while ("disables"), as a lookup does.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("expected");

    // Typing cc sorts the edited row from 7 to 2, so g, pressed while at row 5, is row 6 when the
    // press takes effect; the selection must follow g, not the index.
    QTest::newRow("click below where the new name goes") << "sorts" << "cc" << "click" << "g" << QStringList{"g"};
    // ee lands at row 4, the very index f had when pressed; f, now at row 5, must be the row
    // selected.
    QTest::newRow("click on the place the new name takes") << "sorts" << "ee" << "click" << "f" << QStringList{"f"};
    QTest::newRow("click, the new name goes first") << "sorts" << "a" << "click" << "h" << QStringList{"h"};
    QTest::newRow("click, nothing moves") << "sorts" << "zzz" << "click" << "g" << QStringList{"g"};
    // Shift stretches from the edited row, selected by setListIndex(7): after the sort, cc is row
    // 2 and g row 6, giving cc through g.
    QTest::newRow("shift+click") << "sorts" << "cc" << "shift-click" << "g" << QStringList{"cc", "d", "e", "f", "g"};
    // Ctrl adds g to the edited row, which stays selected under its new name.
    QTest::newRow("ctrl+click") << "sorts" << "cc" << "ctrl-click" << "g" << QStringList{"cc", "g"};
    QTest::newRow("press and drag") << "sorts" << "cc" << "drag" << "g" << QStringList{"g"};
    QTest::newRow("double click") << "sorts" << "cc" << "double-click" << "g" << QStringList{"g"};
    QTest::newRow("asks first, click") << "asks first" << "cc" << "click" << "g" << QStringList{"g"};
    QTest::newRow("asks first, shift+click") << "asks first" << "cc" << "shift-click" << "g"
                                             << QStringList{"cc", "d", "e", "f", "g"};
    QTest::newRow("asks first, press and drag") << "asks first" << "cc" << "drag" << "g" << QStringList{"g"};
    QTest::newRow("disables, click") << "disables" << "cc" << "click" << "g" << QStringList{"g"};
    QTest::newRow("disables, ctrl+click") << "disables" << "cc" << "ctrl-click" << "g" << QStringList{"cc", "g"};
    QTest::newRow("disables, press and drag") << "disables" << "cc" << "drag" << "g" << QStringList{"g"};
}

void TestListBox::testClickEndingEditActsOnRowPressed()
{
    QFETCH(QString, host);
    QFETCH(QString, typed);
    QFETCH(QString, press);
    QFETCH(QString, target);
    QFETCH(QStringList, expected);

    for (const char* name : {"b", "c", "d", "e", "f", "g", "h", "zz"})
        m_list->AddRow(QString::fromLatin1(name));
    m_list->setSelectionType(1);
    m_list->setColumnEditable(0, true);
    // Sorting by column 0 is what lets Sort move the renamed row.
    m_list->setSortedColumn(0);
    AnsweredBox box;
    // CellLostFocus plays the host's end-of-edit handling; in the asks first rows
    // box.runUntilAnswered runs before the sort, so the sort waits on that answer.
    connect(m_list, &ListBox::CellLostFocus, m_list, [&] {
        if (host == "asks first")
            box.runUntilAnswered();
        m_list->Sort();
        if (host == "disables") {
            m_list->setEnabled(false);
            // A zero-delay timer re-enables the list only once control returns to the event loop,
            // so the rest of the press meets a disabled list.
            QTimer::singleShot(0, m_list, [this] { m_list->setEnabled(true); });
        }
    });
    int doubleClicks = 0;
    // Counts each call and returns true.
    m_list->DoubleClick = [&doubleClicks] { return ++doubleClicks > 0; };
    m_window->show();
    m_window->activateWindow();
    // The window has to be active for the editor to take focus and for the click to move it away.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_list->setFocus();
    m_list->setListIndex(7);
    // Row 7 is zz, the last row; it is made current and then opened for editing in column 0.
    m_list->EditCell(7, 0);
    QLineEdit* editor = m_list->ActiveCell();
    QVERIFY(editor);
    // Focus reaches the editor through events, so the check is retried until it arrives.
    QTRY_VERIFY(editor->hasFocus());
    editor->selectAll();
    QTest::keyClicks(editor, typed);

    // Looks up target's index while the editor is still open and the rows are unsorted; the press
    // goes to that point.
    int row = -1;
    for (int r = 0; r < m_list->ListCount(); ++r)
        if (m_list->Cell(r, 0) == target)
            row = r;
    const QPoint at = rowPoint(row);
    if (press == "click" || press == "shift-click" || press == "ctrl-click") {
        const Qt::KeyboardModifiers modifiers = press == "shift-click" ? Qt::ShiftModifier
                                                : press == "ctrl-click" ? Qt::ControlModifier
                                                                        : Qt::NoModifier;
        userMouse(QTest::MouseClick, at, modifiers);
    } else if (press == "drag") {
        // No drags out of this list: pressing and moving stretches the selection from the row
        // pressed to the row under the pointer, which is still the row pressed.
        userMouse(QTest::MousePress, at);
        // Waits until the timer has re-enabled the list before moving, so the moves in the
        // disables rows reach an enabled list.
        QTRY_VERIFY(m_list->isEnabled());
        userMouse(QTest::MouseMove, at + QPoint(0, 3));
        userMouse(QTest::MouseMove, at + QPoint(0, 6));
        userMouse(QTest::MouseRelease, at + QPoint(0, 6));
    } else if (press == "double-click") {
        userMouse(QTest::MouseDClick, at);
        QCOMPARE(doubleClicks, 1);
    }
    QTRY_VERIFY(m_list->isEnabled());
    QVERIFY(!m_list->isEditing());
    auto selected = [this] {
        QStringList names;
        for (int r : selectedRows())
            names << m_list->Cell(r, 0);
        return names;
    };
    QTRY_COMPARE(selected(), expected);
    // The record pressed is in view.
    const int first = selectedRows().last();
    QVERIFY(m_list->viewport()->rect().contains(rowPoint(first)));
}

void TestListBox::testSortByHeadingWithCompareHook()
{
    // As text the order would be 1, 10, 100, 9; the hook compares as integers, so the sort must
    // give 1, 9, 10, 100.
    for (const char* n : {"10", "9", "100", "1"})
        m_list->AddRow(QStringList{QString::fromLatin1(n), QStringLiteral("x")});
    m_list->setRowTag(0, QStringLiteral("ten"));
    int calls = 0;
    // Returning false leaves columns other than 0 to the list's own comparison; result follows the
    // sign of a minus b, for example 9 against 10 gives -1.
    m_list->CompareRows = [this, &calls](int a, int b, int column, int& result) {
        ++calls;
        if (column != 0)
            return false;
        result = m_list->Cell(a, 0).toInt() - m_list->Cell(b, 0).toInt();
        return true;
    };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Five pixels into column 0's heading section.
    const QPoint heading(m_list->header()->sectionPosition(0) + 5, 5);
    QTest::mouseClick(m_list->header()->viewport(), Qt::LeftButton, {}, heading);
    QVERIFY(calls > 0);
    QCOMPARE(m_list->SortedColumn(), 0);
    QStringList order;
    for (int r = 0; r < 4; ++r)
        order << m_list->Cell(r, 0);
    QCOMPARE(order, (QStringList{"1", "9", "10", "100"}));
    // The tag "ten" was set on row 0, holding 10; after the sort 10 is row 2, and the tag has
    // moved with it.
    QCOMPARE(m_list->RowTag(2).toString(), QStringLiteral("ten"));

    // A second click on the same heading flips the direction, reported as -1, so 100 comes first.
    QTest::mouseClick(m_list->header()->viewport(), Qt::LeftButton, {}, heading);
    QCOMPARE(m_list->ColumnSortDirection(), -1);
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("100"));
}

void TestListBox::testSortColumnHookClaimsHeadingClick()
{
    m_list->AddRow(QStringList{"b"});
    m_list->AddRow(QStringList{"a"});
    QList<int> asked;
    // Returning true claims the heading click: the list must not sort, so b stays before a.
    m_list->SortColumn = [&asked](int column) {
        asked << column;
        return true;
    };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTest::mouseClick(m_list->header()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(asked, QList<int>{0});
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("b"));
}

void TestListBox::testColumnWidths_data()
{
    QTest::addColumn<QString>("widths");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("expected");
    // 100 and 50 are fixed pixels and the star takes the rest: 400 - 150 = 250.
    QTest::newRow("pixels and star") << "100,*,50" << 3 << QList<int>{100, 250, 50};
    // Percentages are of the 400 pixels: 25% gives 100 and 75% gives 300.
    QTest::newRow("percent") << "25%,75%" << 2 << QList<int>{100, 300};
    // An empty spec shares the 400 pixels equally among the four columns.
    QTest::newRow("empty shares") << "" << 4 << QList<int>{100, 100, 100, 100};
    // After the fixed 100, 300 pixels remain and are split 2:1 by the star weights, giving 200 and
    // 100.
    QTest::newRow("weighted stars") << "2*,*,100" << 3 << QList<int>{200, 100, 100};
    // 0 hides the middle column; the star gets 400 - 200 = 200.
    QTest::newRow("hidden column") << "200,0,*" << 3 << QList<int>{200, 0, 200};
    // Columns without an entry share what is left like stars: (400 - 100) / 2 = 150 each.
    QTest::newRow("missing entries share") << "100" << 3 << QList<int>{100, 150, 150};
    // 400 / 3 rounds down to 133 for the first two columns; the last takes the remainder, 400 -
    // 266 = 134.
    QTest::newRow("rounding goes to last share") << "*,*,*" << 3 << QList<int>{133, 133, 134};
}

void TestListBox::testColumnWidths()
{
    QFETCH(QString, widths);
    QFETCH(int, columns);
    QFETCH(QList<int>, expected);
    // computeColumnWidths is static, so it is tested on its own against a 400-pixel width.
    QCOMPARE(ListBox::computeColumnWidths(widths, columns, 400), expected);
}

void TestListBox::testEditorReportsOpenTypingAndClose()
{
    m_list->AddRow(QStringList{"one", "two"});
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QSignalSpy opened(m_list, &ListBox::CellGotFocus);
    QSignalSpy typed(m_list, &ListBox::CellTextChange);
    QSignalSpy closed(m_list, &ListBox::CellLostFocus);
    QSignalSpy action(m_list, &ListBox::CellAction);

    m_list->setCell(0, 0, QStringLiteral("one!")); // a fill by program is no typing
    m_list->EditCell(0, 1);
    QCOMPARE(opened.count(), 1);
    // The signal carries the row, then the column.
    QCOMPARE(opened.first(), (QVariantList{0, 1}));
    QLineEdit* editor = m_list->ActiveCell();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("two"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    // One CellTextChange per typed key: three keys, three signals.
    QCOMPARE(typed.count(), 3);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(closed.count(), 1); // the delegate closes on Return from the event loop
    QCOMPARE(closed.first(), (QVariantList{0, 1}));
    // Return writes the typed text to the cell and sends CellAction once.
    QCOMPARE(action.count(), 1);
    QCOMPARE(m_list->Cell(0, 1), QStringLiteral("xyz"));
    QVERIFY(!m_list->isEditing());
}

void TestListBox::testEscapeRevertsEdit()
{
    m_list->AddRow(QStringList{"keep"});
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QSignalSpy action(m_list, &ListBox::CellAction);
    m_list->EditCell(0, 0);
    QTest::keyClicks(m_list->ActiveCell(), QStringLiteral("zz"));
    // Escape closes without writing back: the cell keeps "keep" and CellAction is not sent.
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_Escape);
    QTRY_VERIFY(!m_list->isEditing());
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("keep"));
    QCOMPARE(action.count(), 0);
}

void TestListBox::testEscapeGivesBackWhatTheHostPrepared()
{
    // As the password grids do: the cell shows bullets, the editor gets the real text, and the
    // host stores every keystroke.
    m_list->AddRow(QStringList{QStringLiteral("\u2022\u2022\u2022\u2022")});
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QString hostCopy = QStringLiteral("orig");
    // The host replaces the editor's text with its own copy as soon as the editor opens.
    connect(m_list, &ListBox::CellGotFocus, this, [&] { m_list->ActiveCell()->setText(hostCopy); });
    QStringList reported;
    connect(m_list, &ListBox::CellTextChange, this, [&] {
        QVERIFY(m_list->isEditing()); // reported while the editor still holds the text
        hostCopy = m_list->ActiveCell()->text();
        reported << hostCopy;
    });
    QSignalSpy closed(m_list, &ListBox::CellLostFocus);

    m_list->EditCell(0, 0);
    m_list->ActiveCell()->selectAll();
    QTest::keyClicks(m_list->ActiveCell(), QStringLiteral("ab"));
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_Escape);
    QTRY_VERIFY(!m_list->isEditing());
    // After selectAll, "a" replaces orig and "ab" follows; Escape restores orig, the text the host
    // put in, and reports that as a change too, so the host copy ends as orig.
    QCOMPARE(reported, (QStringList{"a", "ab", "orig"}));
    QCOMPARE(hostCopy, QStringLiteral("orig"));
    // The cell still shows the bullets: the text in the editor is not written to it.
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("\u2022\u2022\u2022\u2022"));
    QCOMPARE(closed.count(), 1);

    // Nothing typed: Escape reports no change.
    reported.clear();
    m_list->EditCell(0, 0);
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_Escape);
    QTRY_VERIFY(!m_list->isEditing());
    // The editor text never differed from what the host put in, so there is nothing to report.
    QCOMPARE(reported, QStringList{});
}

void TestListBox::testLongCellSurvivesAnEdit()
{
    QString text;
    // Grows the text until it holds at least 102400 characters.
    for (int i = 0; text.size() < 100 * 1024; ++i)
        text += QStringLiteral("ns%1.example.net ").arg(i);
    m_list->AddRow(QStringList{text});
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    m_list->EditCell(0, 0);
    // The editor must receive the whole text, and Return must write all of it back unchanged.
    QCOMPARE(m_list->ActiveCell()->text(), text);
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_Return);
    QTRY_VERIFY(!m_list->isEditing());
    QCOMPARE(m_list->Cell(0, 0), text);

    // Typing at the end of it still adds.
    m_list->EditCell(0, 0);
    // End places the cursor after the last character, so the typed x is appended.
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_End);
    QTest::keyClicks(m_list->ActiveCell(), QStringLiteral("x"));
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_Return);
    QTRY_VERIFY(!m_list->isEditing());
    QCOMPARE(m_list->Cell(0, 0), text + QLatin1Char('x'));
}

void TestListBox::testRemovingEditedRowClosesEditor()
{
    m_list->AddRow(QStringList{"a"});
    m_list->AddRow(QStringList{"b"});
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QSignalSpy closed(m_list, &ListBox::CellLostFocus);
    m_list->EditCell(1, 0);
    // Removing the row under edit closes the editor and reports CellLostFocus once.
    m_list->RemoveRow(1);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_list->isEditing());
    m_list->EditCell(0, 0);
    // DeleteAllRows closes an open editor as well, which makes the count 2 and leaves no
    // ActiveCell.
    m_list->DeleteAllRows();
    QCOMPARE(closed.count(), 2);
    QVERIFY(m_list->ActiveCell() == nullptr);
}

void TestListBox::testKeyDownHookAndKeyTexts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("code");
    // The hook receives a one-character string with the code given here: Delete maps to 8 as
    // Backspace does, and the four arrows map to 28 through 31.
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 8;
    QTest::newRow("delete is backspace too") << int(Qt::Key_Delete) << 8;
    QTest::newRow("tab") << int(Qt::Key_Tab) << 9;
    QTest::newRow("return") << int(Qt::Key_Return) << 13;
    QTest::newRow("left") << int(Qt::Key_Left) << 28;
    QTest::newRow("right") << int(Qt::Key_Right) << 29;
    QTest::newRow("up") << int(Qt::Key_Up) << 30;
    QTest::newRow("down") << int(Qt::Key_Down) << 31;
}

void TestListBox::testKeyDownHookAndKeyTexts()
{
    QFETCH(int, key);
    QFETCH(int, code);
    for (int i = 0; i < 3; ++i)
        m_list->AddRow(QStringList{QString::number(i)});
    m_list->setListIndex(1);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_list->setFocus();
    QStringList keys;
    m_list->KeyDown = [&keys](const QString& k) {
        keys << k;
        return true; // claimed: the list does nothing with it
    };
    QTest::keyClick(m_list, Qt::Key(key));
    QCOMPARE(keys.size(), 1);
    QCOMPARE(int(keys.first().at(0).unicode()), code);
    // ListIndex stays 1 even for Up and Down because the hook claimed the key.
    QCOMPARE(m_list->ListIndex(), 1);
}

void TestListBox::testPaintHooksColourCells()
{
    for (int i = 0; i < 3; ++i)
        m_list->AddRow(QStringList{QStringLiteral("row")});
    // Fills row 1 red and returns true; for the other rows it returns false, and their background
    // stays white, as the pixel at y 10 shows.
    m_list->CellBackgroundPaint = [](ListBoxGraphics& g, int row, int) {
        if (row != 1)
            return false;
        g.ForeColor = QColor(200, 0, 0);
        g.fillRect(0, 0, g.Width, g.Height);
        return true;
    };
    QColor textColour;
    // Sets a blue text colour for row 2 only and returns false; textColour keeps the colour seen
    // on the latest call.
    m_list->CellTextPaint = [&textColour](ListBoxGraphics& g, int row, int) {
        if (row == 2)
            g.ForeColor = QColor(0, 0, 200);
        textColour = g.ForeColor;
        return false;
    };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const QImage shot = m_list->viewport()->grab().toImage();
    // With 20-pixel rows, y 30 lies in row 1 and y 10 in row 0.
    QCOMPARE(shot.pixelColor(300, 30), QColor(200, 0, 0));
    QCOMPARE(shot.pixelColor(300, 10), QColor(Qt::white));
    QCOMPARE(textColour, QColor(0, 0, 200));
}

void TestListBox::sendDrop(const QMimeData* data, const QPoint& pos, Qt::DropAction action)
{
    // Enter, move and drop in the order Qt delivers a real drag, each sent synchronously to the
    // viewport with the same data.
    QDragEnterEvent enter(pos, action, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_list->viewport(), &enter);
    QDragMoveEvent move(pos, action, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_list->viewport(), &move);
    QDropEvent drop(pos, action, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_list->viewport(), &drop);
}

void TestListBox::testDropFromOutside()
{
    for (int i = 0; i < 3; ++i)
        m_list->AddRow(QStringList{QStringLiteral("group %1").arg(i)});
    // Lets the list take drags that carry text.
    m_list->AcceptTextDrop();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QSignalSpy dropped(m_list, &ListBox::DropObject);
    QString text;
    int row = -2;
    // dropRow is read inside the DropObject handler, where it gives the row under the drop point;
    // -2 would show the handler never ran.
    connect(m_list, &ListBox::DropObject, this, [&](const QMimeData* data, Qt::DropAction) {
        text = data->text();
        row = m_list->dropRow();
    });
    QMimeData data;
    data.setText(QStringLiteral("qvryDOMAIN\t17"));
    sendDrop(&data, QPoint(20, 30)); // row 1 (20-pixel rows)
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(text, QStringLiteral("qvryDOMAIN\t17"));
    QCOMPARE(row, 1);
}

void TestListBox::testDragOverRefuses()
{
    m_list->AddRow(QStringList{"x"});
    m_list->AcceptTextDrop();
    // Text over the row only.
    m_list->DragOver = [this](int x, int y, const QMimeData* data, Qt::DropAction) {
        // Returning true refuses: data without text, or a point whose viewport y holds no row; x
        // and y arrive in list coordinates and are mapped to the viewport first.
        return !data->hasText() || m_list->rowAtViewportY(m_list->viewport()->mapFrom(m_list, QPoint(x, y)).y()) < 0;
    };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QMimeData data;
    data.setData(QStringLiteral("application/octet-stream"), "bytes");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_list->viewport(), &enter);
    // Binary data without text is turned away at the enter.
    QVERIFY(!enter.isAccepted());
    QMimeData text;
    text.setText(QStringLiteral("fine"));
    QDragEnterEvent enter2(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_list->viewport(), &enter2);
    QVERIFY(enter2.isAccepted());

    // The drop is asked too: one where the hook refuses is not taken and reaches no host.
    QSignalSpy dropped(m_list, &ListBox::DropObject);
    const auto dropAt = [this, &text](QPoint pos) {
        QDragMoveEvent move(pos, Qt::MoveAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_list->viewport(), &move);
        QDropEvent drop(pos, Qt::MoveAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_list->viewport(), &drop);
        return drop.isAccepted();
    };
    // (10, 10) is on the only row and accepted; (10, 50) lies below it and is refused.
    QVERIFY(dropAt(QPoint(10, 10)));
    QCOMPARE(dropped.count(), 1);
    QVERIFY(!dropAt(QPoint(10, 50))); // below the row
    QCOMPARE(dropped.count(), 1);
}

void TestListBox::testTheEnterIsDecidedByWhatTheDragCarries()
{
    // A drag the list takes only over its row comes in below the row: the enter is taken all the
    // same (Qt sends a list that refused the enter nothing more of that drag, so it could never
    // reach the row), DragOver is not asked there, and a move or a drop below the row is refused;
    // a move on to the row is taken, and so is the drop there. DragEnter refuses a drag by what it
    // carries, wherever it comes in.
    m_list->AddRow(QStringList{"x"});
    m_list->AcceptTextDrop();
    int asked = 0;
    // Counts each time it is asked and refuses any point off the rows.
    m_list->DragOver = [this, &asked](int x, int y, const QMimeData*, Qt::DropAction) {
        ++asked;
        return m_list->rowAtViewportY(m_list->viewport()->mapFrom(m_list, QPoint(x, y)).y()) < 0;
    };
    // Returning true refuses at the enter; only the text "refused" is turned away here.
    m_list->DragEnter = [](const QMimeData* data, Qt::DropAction) { return data->text() == QLatin1String("refused"); };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // 40 pixels below the centre of the only row, where rowAtViewportY gives -1.
    const QPoint below(10, rowPoint(0).y() + 40);
    QCOMPARE(m_list->rowAtViewportY(below.y()), -1);
    QSignalSpy dropped(m_list, &ListBox::DropObject);
    QMimeData text;
    text.setText(QStringLiteral("fine"));
    // One drag: its enter, its moves, its drop (Qt routes a drag's moves and drop to the widget
    // that took its enter, until the drop).
    const auto drag = [this, &text, below](const QList<QPoint>& moves, QPoint drop) {
        QList<bool> taken;
        QDragEnterEvent enter(below, Qt::CopyAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_list->viewport(), &enter);
        taken.append(enter.isAccepted());
        for (const QPoint& at : moves) {
            QDragMoveEvent move(at, Qt::CopyAction, &text, Qt::LeftButton, {});
            QCoreApplication::sendEvent(m_list->viewport(), &move);
            taken.append(move.isAccepted());
        }
        QDropEvent dropEvent(drop, Qt::CopyAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_list->viewport(), &dropEvent);
        taken.append(dropEvent.isAccepted());
        return taken;
    };

    // The enter is taken, then the move and the drop below the row are refused.
    QCOMPARE(drag({below}, below), (QList<bool>{true, false, false}));
    QCOMPARE(asked, 2); // the move and the drop, not the enter
    QCOMPARE(dropped.count(), 0);
    // Same drag start: enter taken, the move below refused, the move on to the row taken, the drop
    // there taken, and DropObject sent once.
    QCOMPARE(drag({below, rowPoint(0)}, rowPoint(0)), (QList<bool>{true, false, true, true}));
    QCOMPARE(dropped.count(), 1);

    // Refused by what it carries, on the row as below it.
    text.setText(QStringLiteral("refused"));
    // The carried text alone decides here: the enter is refused on the row and below it alike.
    for (const QPoint& at : {rowPoint(0), below}) {
        QDragEnterEvent enter(at, Qt::CopyAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_list->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }
    QCOMPARE(dropped.count(), 1);
}

void TestListBox::testDragReorderMovesRows()
{
    for (int i = 0; i < 5; ++i)
        m_list->AddRow(QStringList{QString::number(i)});
    m_list->setDragReorderRows(true);
    QList<int> positions;
    m_list->DragReorderRows = [&positions](int newPosition, int) {
        positions << newPosition;
        return false;
    };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Rows 0 and 1, dropped in the lower half of row 3: they land after row 3.
    QMimeData data;
    // The internal move data holds the source list's address as a number, then the row indexes,
    // separated by spaces.
    data.setData(ListBoxModel::internalMoveMime(), QByteArray::number(quintptr(m_list)) + " 0 1");
    // y 75 falls in the lower half of row 3, which spans 60 to 79.
    sendDrop(&data, QPoint(20, 3 * 20 + 15), Qt::MoveAction);
    QStringList order;
    for (int r = 0; r < 5; ++r)
        order << m_list->Cell(r, 0);
    QCOMPARE(order, (QStringList{"2", "3", "0", "1", "4"}));
    // The hook is given 2, where the moved block starts after the move; returning false leaves the
    // move to the list, which keeps the moved rows selected.
    QCOMPARE(positions, QList<int>{2});
    QVERIFY(m_list->Selected(2) && m_list->Selected(3));

    // Rows of another list are no reorder here.
    QMimeData foreign;
    // An address that is not this list's: the drop is no reorder, and row 0 stays "2".
    foreign.setData(ListBoxModel::internalMoveMime(), QByteArray("12345 0"));
    sendDrop(&foreign, QPoint(20, 15), Qt::MoveAction);
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("2"));
}

void TestListBox::testDragReorderHandledByHost()
{
    for (int i = 0; i < 3; ++i)
        m_list->AddRow(QStringList{QString::number(i)});
    m_list->setDragReorderRows(true);
    m_list->DragReorderRows = [](int, int) { return true; };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QMimeData data;
    data.setData(ListBoxModel::internalMoveMime(), QByteArray::number(quintptr(m_list)) + " 0");
    // Returning true claims the reorder for the host, so the list leaves its rows as they were.
    sendDrop(&data, QPoint(20, 2 * 20 + 15), Qt::MoveAction);
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("0"));
}

void TestListBox::testDragReorderMovesTheRowsCarried_data()
{
    // "b" is dragged; while the drag is under way the rows are sorted the other way round, or
    // replaced, before it is dropped on the top half of the first row.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("expected");

    // Dropped above a, b goes to the top; after a descending sort, e d c b a, b again goes first;
    // after the refill the order stays a to e.
    QTest::newRow("nothing") << "" << QStringList{"b", "a", "c", "d", "e"};
    QTest::newRow("sorted") << "sort" << QStringList{"b", "e", "d", "c", "a"};
    QTest::newRow("refilled") << "refill" << QStringList{"a", "b", "c", "d", "e"};
}

void TestListBox::testDragReorderMovesTheRowsCarried()
{
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, expected);
    for (const char* name : {"a", "b", "c", "d", "e"})
        m_list->AddRow(QString::fromLatin1(name));
    m_list->setSelectionType(1);
    m_list->setSortedColumn(0);
    m_list->setDragReorderRows(true);
    m_list->setDragOut(true);
    // Called with the drag's data once the drag starts; the "meanwhile" change runs before the
    // drop is sent.
    m_list->DragRow = [&](QMimeData* data, int) {
        // The drag is under way once it carries its rows (the offscreen platform runs no drag
        // loop of its own to drop in).
        if (meanwhile == "sort") {
            m_list->setColumnSortDirection(-1);
            m_list->Sort();
        } else if (meanwhile == "refill") {
            std::vector<ListBoxRow> rows;
            for (const char* name : {"a", "b", "c", "d", "e"})
                rows.emplace_back(QStringList{QString::fromLatin1(name)});
            m_list->setRows(std::move(rows));
        }
        // Five pixels above row 0's centre is its top half, so the carried rows go before row 0.
        sendDrop(data, rowPoint(0) - QPoint(0, 5), Qt::MoveAction);
        return false; // no host drag: the list's own reorder
    };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const QPoint at = rowPoint(1);
    // A press on b followed by moves with the button held starts the drag, which calls DragRow;
    // the release then ends the gesture.
    userMouse(QTest::MousePress, at);
    userMouse(QTest::MouseMove, at + QPoint(0, 8));
    userMouse(QTest::MouseMove, at + QPoint(0, 30));
    userMouse(QTest::MouseRelease, at + QPoint(0, 30));
    QStringList order;
    for (int r = 0; r < m_list->ListCount(); ++r)
        order << m_list->Cell(r, 0);
    QCOMPARE(order, expected);
}

void TestListBox::testFocusCountsEditorAsInside()
{
    m_list->AddRow(QStringList{"a"});
    // A second focusable widget at the bottom of the window gives focus somewhere to go outside
    // the list.
    auto* other = new QLineEdit(m_window);
    other->setGeometry(0, 280, 100, 20);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    other->setFocus();
    QTRY_VERIFY(!m_list->listHasFocus());
    QSignalSpy gained(m_list, &ListBox::GotFocus);
    QSignalSpy lost(m_list, &ListBox::LostFocus);
    m_list->setFocus();
    QTRY_COMPARE(gained.count(), 1);
    // Opening the editor moves focus into it, which must not count as leaving the list.
    m_list->EditCell(0, 0);
    QVERIFY(m_list->ActiveCell()->hasFocus());
    QCOMPARE(lost.count(), 0);
    other->setFocus();
    // Focus moving from the editor to the other widget is the first time the list reports losing
    // focus.
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!m_list->listHasFocus());
}

// QTEST_MAIN creates the QApplication the widgets need and runs the slots of TestListBox.
QTEST_MAIN(TestListBox)
#include "TestListBox.moc"
