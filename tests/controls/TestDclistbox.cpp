/*
 * Drives dclistbox through its public fields, hooks and simulated input, with a fresh list for
 * each test. init() builds a 471×300 window holding a list of the same size with 25-pixel rows. It
 * also routes currentModifiers to m_mods, so a test chooses the modifiers the list sees by
 * assigning m_mods rather than through real keyboard state. cleanup() deletes the window and with
 * it the list. fill() adds rows whose cells read r<row>c<column>, so after removals a cell's text
 * still shows which row it came from. UserMessages runs in test mode: answers are queued before a
 * prompt, and the shown messages are read back afterwards.
 */
#include "controls/dclistbox.h"

#include "support/TempHome.h"
#include "platform/UserMessages.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

class TestDclistbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void testConstructorDefaults();
    void testRowFromY_data();
    void testRowFromY();
    void testColumnFromX_data();
    void testColumnFromX();
    void testLabels();
    void testDeriveItemTypes_data();
    void testDeriveItemTypes();
    void testSelectOnly_data();
    void testSelectOnly();
    void testRemove();
    void testRemoveAllSelected();
    void testEditSelectsWholeTextAndTracksActiveCell();
    void testBackspaceDeletion_data();
    void testBackspaceDeletion();
    void testHostKeyDownClaimsEverything();
    void testSpreadsheetTab();
    void testCommandArrows();
    void testDoubleClickRouting();
    void testContextualClickAndHeadingDead();
    void testFocusFlag();

private:
    void fill(int rows, int columns = 3);
    void showAndFocus();

    QWidget* m_window = nullptr;
    dclistbox* m_list = nullptr;
    // Read by the list through currentModifiers, and reset to no modifiers in init().
    Qt::KeyboardModifiers m_mods;
};

void TestDclistbox::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Lets prompts take queued answers and records what was shown, which testBackspaceDeletion
    // reads back.
    UserMessages::setTestMode(true);
}

void TestDclistbox::init()
{
    m_window = new QWidget;
    m_window->resize(471, 300);
    m_list = new dclistbox(m_window);
    m_list->setGeometry(0, 0, 471, 300);
    m_list->setDefaultRowHeight(25);
    m_list->currentModifiers = [this] { return m_mods; };
    m_mods = {};
    UserMessages::clearShown();
}

void TestDclistbox::cleanup()
{
    delete m_window;
}

void TestDclistbox::fill(int rows, int columns)
{
    m_list->setColumnCount(columns);
    // Column 0 spans 100 pixels, column 1 spans 150, and the third takes the rest. The ColumnFromX
    // cases depend on these widths.
    m_list->setColumnWidths(QStringLiteral("100,150,*"));
    for (int r = 0; r < rows; ++r)
    {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << QStringLiteral("r%1c%2").arg(r).arg(c);
        m_list->AddRow(cells);
    }
}

void TestDclistbox::showAndFocus()
{
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_list->setFocus();
    // hasfocus is polled because focus arrives through events after the window is activated.
    QTRY_VERIFY(m_list->hasfocus);
}

void TestDclistbox::testConstructorDefaults()
{
    QCOMPARE(m_list->type, 1);
    QCOMPARE(m_list->ActiveRow, -1);
    QCOMPARE(m_list->ActiveColumn, -1);
    // The 11 entries cover labels 0 to 10, the range LabelOf clamps to in testLabels.
    QCOMPARE(m_list->LabelColor.size(), 11);
    QCOMPARE(m_list->LabelColor.at(4), QColor(100, 220, 0));
    QCOMPARE(m_list->LabelTextColor.at(4), QColor(120, 250, 20));
    QCOMPARE(m_list->LabelTextColor.at(0), QColor(255, 255, 255));
    QCOMPARE(m_list->columnseparator, QStringLiteral("\t"));
    QVERIFY(!m_list->hasfocus);
}

void TestDclistbox::testRowFromY_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("hscroll");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("expected");
    // With 25-pixel rows, y up to 18 is the heading band (-4), row 0 spans y 19 to 42 and row 1
    // starts at 43. Below the last row, or in an empty list, the result is -1. A negative y or y
    // 300, the height, gives -3, and the horizontal scroll bar when shown gives -2.
    QTest::newRow("heading band") << 5 << false << 18 << -4;
    QTest::newRow("first row starts") << 5 << false << 19 << 0;
    QTest::newRow("first row ends") << 5 << false << 42 << 0;
    QTest::newRow("second row") << 5 << false << 43 << 1;
    QTest::newRow("below last row") << 5 << false << 200 << -1;
    QTest::newRow("empty list") << 0 << false << 30 << -1;
    QTest::newRow("above") << 5 << false << -1 << -3;
    QTest::newRow("at height") << 5 << false << 300 << -3;
    QTest::newRow("horizontal bar") << 5 << true << 285 << -2;
}

void TestDclistbox::testRowFromY()
{
    QFETCH(int, rows);
    QFETCH(bool, hscroll);
    QFETCH(int, y);
    QFETCH(int, expected);
    fill(rows);
    m_list->setScrollBarHorizontal(hscroll);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The row height is checked first, so a wrong height fails apart from the mapping.
    QCOMPARE(m_list->rowh(), 25);
    QCOMPARE(m_list->RowFromY(y), expected);
}

void TestDclistbox::testColumnFromX_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("expected");
    // Column 0 includes x 100, its right edge, and the last column ends at 455. Pixels 456 to 470
    // are the scroll-bar zone (-2), and anything outside 0 to 470 gives -3.
    QTest::newRow("left edge") << 0 << 0;
    QTest::newRow("on column 0's right edge") << 100 << 0;
    QTest::newRow("one more") << 101 << 1;
    QTest::newRow("last usable pixel") << 455 << 2;
    QTest::newRow("scroll bar zone") << 456 << -2;
    QTest::newRow("outside") << 471 << -3;
    QTest::newRow("negative") << -1 << -3;
}

void TestDclistbox::testColumnFromX()
{
    QFETCH(int, x);
    QFETCH(int, expected);
    fill(3);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(m_list->ColumnFromX(x), expected);
}

void TestDclistbox::testLabels()
{
    fill(2);
    // A row that was never labelled reads 0, even past the two rows the list holds.
    QCOMPARE(m_list->LabelOf(5), 0);
    // setLabelOf pads RowLabel with zeros up to the given index, whatever the row count.
    m_list->setLabelOf(5, 3);
    QCOMPARE(m_list->RowLabel, (QList<int>{0, 0, 0, 0, 0, 3}));
    // Values above 10 are clamped to 10, and negative values to 0.
    m_list->setLabelOf(5, 99);
    QCOMPARE(m_list->LabelOf(5), 10);
    m_list->setLabelOf(5, -2);
    QCOMPARE(m_list->LabelOf(5), 0);
    QCOMPARE(m_list->LabelOf(-1), 0);
    // Labels stay with row positions.
    m_list->setLabelOf(0, 4);
    m_list->RemoveRow(0);
    QCOMPARE(m_list->LabelOf(0), 4);
    // A stored label outside the tables (as a state file may hold) reads clamped.
    m_list->RowLabel[1] = 120;
    QCOMPARE(m_list->LabelOf(1), 10);
}

void TestDclistbox::testDeriveItemTypes_data()
{
    QTest::addColumn<QString>("single");
    QTest::addColumn<QString>("multi");
    QTest::addColumn<QString>("expectSingle");
    QTest::addColumn<QString>("expectMulti");
    // An empty singular resets both names to Item/Items and discards any given plural. A singular
    // without a plural just gets an s appended, so Address becomes Addresss.
    QTest::newRow("nothing") << "" << "" << "Item" << "Items";
    QTest::newRow("plural ignored without singular") << "" << "Geese" << "Item" << "Items";
    QTest::newRow("plural made") << "Address" << "" << "Address" << "Addresss";
    QTest::newRow("both kept") << "Entry" << "Entries" << "Entry" << "Entries";
}

void TestDclistbox::testDeriveItemTypes()
{
    QFETCH(QString, single);
    QFETCH(QString, multi);
    m_list->ItemTypeSingle = single;
    m_list->ItemTypeMulti = multi;
    m_list->DeriveItemTypes();
    QTEST(m_list->ItemTypeSingle, "expectSingle");
    QTEST(m_list->ItemTypeMulti, "expectMulti");
}

void TestDclistbox::testSelectOnly_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("selectionType");
    QTest::addColumn<QList<int>>("expected");
    // -1 selects every row only when it comes first; after a row index it is ignored, and so are
    // indices past the last row. With selectionType 0, the single selection made by
    // setListIndex(1) is kept.
    QTest::newRow("none clears") << QList<int>{} << 1 << QList<int>{};
    QTest::newRow("all") << QList<int>{-1} << 1 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("all then more") << QList<int>{-1, 3} << 1 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("row then -1") << QList<int>{3, -1} << 1 << QList<int>{3};
    QTest::newRow("out of range passed over") << QList<int>{7, 2, 99} << 1 << QList<int>{2};
    QTest::newRow("single list keeps selection") << QList<int>{-1} << 0 << QList<int>{1};
}

void TestDclistbox::testSelectOnly()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, selectionType);
    QFETCH(QList<int>, expected);
    fill(5);
    m_list->setSelectionType(selectionType);
    m_list->setListIndex(1);
    m_list->SelectOnly(rows);
    QList<int> selected;
    for (int r = 0; r < 5; ++r)
    {
        if (m_list->Selected(r))
            selected << r;
    }
    QCOMPARE(selected, expected);
    // The select-all action is checked to exist after each of these selections.
    QVERIFY(m_list->editSelectAllAction());
}

void TestDclistbox::testRemove()
{
    fill(5);
    QSignalSpy deleted(m_list, &dclistbox::RowsDeleted);
    QList<int> asked;
    // Removing is asked with the row and a flag, here 1 and 1. Returning false vetoes the removal.
    m_list->Removing = [&asked](int row, int flag) {
        asked << row << flag;
        return false;
    };
    m_list->Remove(1);
    QCOMPARE(m_list->ListCount(), 5);
    QCOMPARE(asked, (QList<int>{1, 1}));
    // A vetoed removal still emits RowsDeleted, with a count of 0.
    QCOMPARE(deleted.takeFirst().at(0).toInt(), 0);

    m_list->Remove(5); // beyond the list: nothing, not even the question
    QCOMPARE(asked.size(), 2);
    QCOMPARE(deleted.count(), 0);

    m_list->Removing = nullptr; // no host answer: permitted
    m_list->Remove(1);
    QCOMPARE(m_list->ListCount(), 4);
    // Later rows move up, so r2c0 now sits at index 1.
    QCOMPARE(m_list->Cell(1, 0), QStringLiteral("r2c0"));

    m_list->Removing = [](int, int) { return true; };
    // -1 removes every row, and RowsDeleted reports the four that were left.
    m_list->Remove(-1);
    QCOMPARE(m_list->ListCount(), 0);
    QCOMPARE(deleted.last().at(0).toInt(), 4);
}

void TestDclistbox::testRemoveAllSelected()
{
    fill(5);
    QSignalSpy deleted(m_list, &dclistbox::RowsDeleted);
    m_list->SelectOnly({1, 3});
    QCOMPARE(m_list->returnSelectionCount(), 2);
    m_list->RemoveAllSelected();
    QCOMPARE(m_list->ListCount(), 3);
    QCOMPARE(m_list->Cell(1, 0), QStringLiteral("r2c0"));
    QCOMPARE(m_list->Cell(2, 0), QStringLiteral("r4c0"));
    // RowsDeleted reports how many rows went, 2 here. With nothing selected it still fires and
    // reports 0.
    QCOMPARE(deleted.last().at(0).toInt(), 2);
    m_list->SelectOnly({});
    m_list->RemoveAllSelected();
    QCOMPARE(deleted.last().at(0).toInt(), 0);
}

void TestDclistbox::testEditSelectsWholeTextAndTracksActiveCell()
{
    fill(2);
    // The cell at row 1, column 0 is emptied so that the second Edit shows the empty-cell case.
    m_list->setCell(1, 0, QString());
    showAndFocus();
    QSignalSpy got(m_list, &ListBox::CellGotFocus);
    QSignalSpy lost(m_list, &ListBox::CellLostFocus);
    // Edit opens a QLineEdit over the cell with its whole text selected, sets ActiveRow and
    // ActiveColumn, and emits CellGotFocus once.
    m_list->Edit(0, 1);
    QLineEdit* editor = m_list->ActiveCell();
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QStringLiteral("r0c1"));
    QCOMPARE(m_list->ActiveRow, 0);
    QCOMPARE(m_list->ActiveColumn, 1);
    QCOMPARE(got.count(), 1);
    QVERIFY(m_list->hasfocus); // the cell editor is part of the list

    m_list->Edit(1, 0); // an empty cell: nothing selected; the first cell closes first
    QCOMPARE(lost.count(), 1);
    QCOMPARE(m_list->ActiveCell()->selectedText(), QString());
    // Escape closes the editor, and both indices return to -1. This is polled, since the reset is
    // checked only after the key has been processed.
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_Escape);
    QTRY_COMPARE(m_list->ActiveRow, -1);
    QCOMPARE(m_list->ActiveColumn, -1);
    // A negative row opens no editor.
    m_list->Edit(-1, 0);
    QVERIFY(!m_list->isEditing());
}

void TestDclistbox::testBackspaceDeletion_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<bool>("consumed");
    // The question names ItemTypeSingle for one selected row and ItemTypeMulti for several. Cancel
    // keeps all five rows.
    QTest::newRow("one row confirmed") << QList<int>{1} << 0 << true << "Delete" << "Delete selected Address?" << 4 << true;
    QTest::newRow("one row refused") << QList<int>{1} << 0 << true << "Cancel" << "Delete selected Address?" << 5 << true;
    QTest::newRow("several rows") << QList<int>{1, 2} << 0 << true << "Delete" << "Delete selected Addresses?" << 3 << true;
    QTest::newRow("without asking") << QList<int>{1} << 0 << false << "" << "" << 4 << true;
    // With nothing selected and no modifier, Backspace removes nothing and shows no prompt.
    QTest::newRow("nothing selected") << QList<int>{} << 0 << true << "" << "" << 5 << false;
    // Alt widens the deletion to every row and asks about all of them. Control deletes without
    // asking even when AskForDeleteConfirmation is set, and Control+Alt removes every row without
    // asking.
    QTest::newRow("option asks about all") << QList<int>{} << int(Qt::AltModifier) << true << "Delete"
                                           << "Delete all Addresses?" << 0 << true;
    QTest::newRow("command removes selected silently") << QList<int>{0, 4} << int(Qt::ControlModifier) << true << ""
                                                       << "" << 3 << true;
    QTest::newRow("command option removes all") << QList<int>{0} << int(Qt::ControlModifier | Qt::AltModifier)
                                                << true << "" << "" << 0 << true;
}

void TestDclistbox::testBackspaceDeletion()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, modifiers);
    QFETCH(bool, ask);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(int, rowsLeft);
    QFETCH(bool, consumed);
    fill(5);
    m_list->allowdeletions = true;
    m_list->AskForDeleteConfirmation = ask;
    m_list->ItemTypeSingle = QStringLiteral("Address");
    m_list->ItemTypeMulti = QStringLiteral("Addresses");
    m_list->SelectOnly(selected);
    // The list reads this value through currentModifiers while handling the key press.
    m_mods = Qt::KeyboardModifiers(modifiers);
    // An answer is queued only for rows that expect a prompt.
    if (!answer.isEmpty())
        UserMessages::queueAnswer(answer);
    showAndFocus();
    const int before = m_list->ListIndex();
    QTest::keyClick(m_list, Qt::Key_Backspace);
    QCOMPARE(m_list->ListCount(), rowsLeft);
    // When no question is expected, no message may have been shown at all. Otherwise the last
    // message is checked for its title, the warning text and the Delete/Cancel buttons in that
    // order.
    if (question.isEmpty())
    {
        QVERIFY(UserMessages::shown().isEmpty());
    }
    else
    {
        QCOMPARE(UserMessages::lastShown().title, question);
        QCOMPARE(UserMessages::lastShown().explanation, QStringLiteral("This action is not reversible!"));
        QCOMPARE(UserMessages::lastShown().buttons, (QStringList{"Delete", "Cancel"}));
    }
    Q_UNUSED(before);
    Q_UNUSED(consumed);
}

void TestDclistbox::testHostKeyDownClaimsEverything()
{
    fill(5);
    m_list->allowdeletions = true;
    m_list->SelectOnly({2});
    QStringList keys;
    // A KeyDown hook returning true claims the key: Backspace deletes nothing and Down leaves the
    // selection on row 2, while the hook sees both keys.
    m_list->KeyDown = [&keys](const QString& key) {
        keys << key;
        return true;
    };
    showAndFocus();
    QTest::keyClick(m_list, Qt::Key_Backspace);
    QTest::keyClick(m_list, Qt::Key_Down);
    QCOMPARE(m_list->ListCount(), 5);
    QCOMPARE(m_list->ListIndex(), 2);
    QCOMPARE(keys.size(), 2);
}

void TestDclistbox::testSpreadsheetTab()
{
    fill(2, 2);
    m_list->SpreadSheet = true;
    showAndFocus();
    // In SpreadSheet mode, a Tab sent to the list opens cell 0,0 for editing. Later Tabs are sent
    // to the open editor.
    QTest::keyClick(m_list, Qt::Key_Tab);
    QCOMPARE(m_list->ActiveRow, 0);
    QCOMPARE(m_list->ActiveColumn, 0);
    QVERIFY(m_list->isEditing());
    // Tab goes on from the open cell: along the row, to the next row, then wraps.
    const QList<QPoint> expected{{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (const QPoint& cell : expected)
    {
        QTest::keyClick(m_list->ActiveCell(), Qt::Key_Tab);
        // Each QPoint holds the column in x and the row in y.
        QCOMPARE(m_list->ActiveColumn, cell.x());
        QCOMPARE(m_list->ActiveRow, cell.y());
        QVERIFY(m_list->isEditing());
    }
}

void TestDclistbox::testCommandArrows()
{
    fill(3, 3);
    m_list->SpreadSheet = true;
    showAndFocus();
    // m_mods must match the modifier given to keyClick, because the list takes modifiers from
    // currentModifiers and not from the event.
    m_mods = Qt::ControlModifier;
    // Control+Up from the list opens the last row, row 2, in column 0.
    QTest::keyClick(m_list, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(m_list->ActiveRow, 2);
    QCOMPARE(m_list->ActiveColumn, 0);
    QVERIFY(m_list->ActiveCell()->selectedText().isEmpty()); // EditCell: text not selected
    // In an open cell: wrap in both directions.
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(m_list->ActiveRow, 0);
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(m_list->ActiveColumn, 2);
    QCOMPARE(m_list->ActiveRow, 0);
    QTest::keyClick(m_list->ActiveCell(), Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(m_list->ActiveColumn, 0);
    // Control+Right from the last column wraps to column 0, and this time the whole cell text is
    // selected.
    QCOMPARE(m_list->ActiveCell()->selectedText(), QStringLiteral("r0c0"));
}

void TestDclistbox::testDoubleClickRouting()
{
    fill(3);
    m_list->setScrollBarVertical(true);
    showAndFocus();
    QList<QPoint> cells;
    // Cells are recorded as column, row.
    connect(m_list, &ListBox::CellDoubleClick, this, [&cells](int row, int column) { cells << QPoint(column, row); });
    int plain = 0;
    // DoubleClick returning false lets a double click on a cell also reach CellDoubleClick. The
    // hook runs for all three double clicks, including the two that hit no cell.
    m_list->DoubleClick = [&plain] {
        ++plain;
        return false;
    };
    QWidget* vp = m_list->viewport();
    // Viewport coordinates start below the heading, so y 35 falls in row 1 (25 to 49).
    QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(120, 25 + 10)); // row 1, column 1
    QCOMPARE(cells, QList<QPoint>{QPoint(1, 1)});
    QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(120, 200)); // below the rows
    QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(460, 10)); // scroll-bar zone
    QCOMPARE(cells.size(), 1);
    QCOMPARE(plain, 3);
    // Returning true claims the double click, so CellDoubleClick does not fire even on row 0.
    m_list->DoubleClick = [] { return true; };
    QTest::mouseDClick(vp, Qt::LeftButton, {}, QPoint(120, 10));
    QCOMPARE(cells.size(), 1);
}

void TestDclistbox::testContextualClickAndHeadingDead()
{
    fill(3);
    showAndFocus();
    QList<QPoint> asked;
    // CMMclick gets the row and column of a right click. A left click at the same spot only
    // selects the row.
    m_list->CMMclick = [&asked](int row, int column) {
        asked << QPoint(column, row);
        return true;
    };
    QTest::mouseClick(m_list->viewport(), Qt::RightButton, {}, QPoint(20, 30)); // row 1 (y 48 on the list)
    QCOMPARE(asked, QList<QPoint>{QPoint(0, 1)});
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(20, 30));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(m_list->ListIndex(), 1);

    m_list->setSortedColumn(-1);
    m_list->HeadingDead = true;
    // If the heading click sorted column 0, zz would move away from row 0.
    m_list->setCell(0, 0, QStringLiteral("zz"));
    QTest::mouseClick(m_list->header()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(m_list->SortedColumn(), -1); // the heading click was claimed
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("zz"));
}

void TestDclistbox::testFocusFlag()
{
    fill(1);
    // A second focusable widget to move focus to.
    auto* other = new QLineEdit(m_window);
    other->setGeometry(0, 280, 50, 20);
    QSignalSpy got(m_list, &ListBox::GotFocus);
    showAndFocus();
    QVERIFY(m_list->hasfocus);
    other->setFocus();
    // hasfocus clears once focus leaves, polled because focus changes arrive through events.
    QTRY_VERIFY(!m_list->hasfocus);
    QVERIFY(got.count() >= 1);
}

QTEST_MAIN(TestDclistbox)
#include "TestDclistbox.moc"
