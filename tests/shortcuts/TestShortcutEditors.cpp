/*
 * Runs the shortcut list editor (winEditShortcuts) and the bulk DNS sheet (winBulkChangeDNS)
 * through a real main window opened by RunStart, with a temporary home folder and a fake clock for
 * each test. init seeds the global DNS and login shortcut lists, each with an empty first entry,
 * and adds four domains whose DNS fields join entries with the "[.DNS.]" separator. It then clears
 * the window's changed flag so a test can see an action set it. Editors are opened by menu handler
 * name or by the domain list's Change DNS command, and found as children of the main window. OK
 * writes rows back into Globals or the selected domains; some tests save, delete and reopen the
 * window to see the written values come back from disk.
 */
#include "platform/CommandRouter.h"
#include "controls/dclistbox.h"
#include "domain/DomainRow.h"
#include "mainwindow/DomainActionMenu.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/TestwinMainRunFixture.h"
#include "platform/ClickLabel.h"
#include "platform/Menu.h"
#include "platform/ModeTimer.h"
#include "platform/UserMessages.h"
#include "shortcuts/winBulkChangeDNS.h"
#include "shortcuts/winEditShortcuts.h"
#include "store/Globals.h"
#include "store/GridTexts.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

// The shortcut list editor and the bulk DNS change, through the real main window's commands.
class TestShortcutEditors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testEditorWritesRowsBackInOrder_data();
    void testEditorWritesRowsBackInOrder();
    void testEditorFromMenuIsSavedAfterClose();
    void testEditorDeleteAsksFirst_data();
    void testEditorDeleteAsksFirst();
    void testPlusLabelAddsOnlyOnReleaseInside();
    void testEditorKeys();

    void testDistinctEntries_data();
    void testDistinctEntries();
    void testJoinRows_data();
    void testJoinRows();
    void testBulkChangeRewritesSelectedDomains();
    void testBulkCancelChangesNothingButLearns();
    void testBulkListServesCopyAndSelectAll();
    void testBulkTriangleShowsWhole();
    void testBulkShortcutMenuFillsTheRowAsChosen();

private:
    winEditShortcuts* openEditor(const QString& menuItem);
    winBulkChangeDNS* openBulk(const QStringList& names);
    int rowOf(const QString& name) const;

    // Each test gets its own home folder and clock; both are reset in cleanup after the window is
    // deleted.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    // Owned here. Tests that reopen the window replace it, so cleanup always deletes the live one.
    winMain* m_window = nullptr;
};

void TestShortcutEditors::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    UserMessages::clearShown();
    m_window = m_start.open();
    // Entry 0 is empty in both lists and is never shown as an editor row. rows() returns
    // before.mid(1), and OK writes an empty string back in front (see the expected list in
    // testEditorWritesRowsBackInOrder).
    Globals::DNS = {QString(), QStringLiteral("ns1.host.net"), QStringLiteral("ns2.host.net")};
    Globals::logins = {QString(), QStringLiteral("cPanel"), QStringLiteral("WordPress")};
    // site0 and site1 share ns2.a.com. site2 repeats ns1.a.com in upper case and holds an empty
    // entry between its separators. site3 has no DNS at all. Later checks read these four as
    // myDomains[1] to [4].
    const QStringList dns{"ns1.a.com[.DNS.]ns2.a.com", "ns2.a.com[.DNS.]ns3.b.com", "NS1.A.COM[.DNS.][.DNS.]x.org", ""};
    for (int i = 0; i < dns.size(); ++i) {
        addDomain(m_window, QStringLiteral("site%1.com").arg(i));
        m_window->library().myDomains.last().DNS = dns.at(i);
    }
    // The DNS values were set straight in the library after each add, so the list box is
    // refiltered to show them.
    m_window->domainList()->refilter();
    // Seeding set the flag; clearing it lets a test see which action sets it again.
    m_window->changed = false;
}

void TestShortcutEditors::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_clock.reset();
    m_home.reset();
}

// Searches the list box's first column, because the list's order need not match the library's.
// Returns -1 when the name is not listed.
int TestShortcutEditors::rowOf(const QString& name) const
{
    for (int r = 0; r < m_window->boxDomains()->ListCount(); ++r)
        if (m_window->boxDomains()->Cell(r, 0) == name)
            return r;
    return -1;
}

winEditShortcuts* TestShortcutEditors::openEditor(const QString& menuItem)
{
    // findChild returns the one editor the handler opened, or null if none was opened.
    m_window->runMenuHandler(menuItem);
    return m_window->findChild<winEditShortcuts*>();
}

void TestShortcutEditors::testEditorWritesRowsBackInOrder_data()
{
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<bool>("dns");
    QTest::newRow("DNS") << "EditEditDNSShortcuts" << true;
    QTest::newRow("Logins") << "EditEditLoginShortcuts" << false;
}

void TestShortcutEditors::testEditorWritesRowsBackInOrder()
{
    QFETCH(QString, menuItem);
    QFETCH(bool, dns);
    // The list this row edits is checked for the new order, and the other list for being left
    // alone.
    QStringList& shortcuts = dns ? Globals::DNS : Globals::logins;
    const QStringList before = shortcuts;
    QStringList& other = dns ? Globals::logins : Globals::DNS;
    const QStringList otherBefore = other;

    winEditShortcuts* editor = openEditor(menuItem);
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->windowTitle(), QStringLiteral("DNS List"));
    QCOMPARE(editor->list()->Heading(0), dns ? QStringLiteral("DNS Shortcuts") : QStringLiteral("Login Shortcuts"));
    QCOMPARE(editor->rows(), before.mid(1));

    // Last row to the top, an empty row and a repeat added: all kept, in list order.
    dclistbox* box = editor->list();
    // Worked through for DNS: the rows [ns1.host.net, ns2.host.net] become [ns2, ns1], then [ns2,
    // ns1, "", ns1]. OK writes {"", ns2, ns1, "", ns1}, empty row and repeat included.
    const QString last = box->Cell(box->LastIndex(), 0);
    box->RemoveRow(box->LastIndex());
    box->InsertRow(0, {last});
    box->AddRow(QString());
    box->AddRow(before.at(1));
    QTest::mouseClick(editor->PushButton1(), Qt::LeftButton);
    QCOMPARE(shortcuts, (QStringList{QString(), before.at(2), before.at(1), QString(), before.at(1)}));
    QCOMPARE(other, otherBefore);
}

void TestShortcutEditors::testEditorFromMenuIsSavedAfterClose()
{
    winEditShortcuts* editor = openEditor(QStringLiteral("EditEditDNSShortcuts"));
    QVERIFY(editor);
    // Opening the editor from the menu already marks the window changed.
    QVERIFY(m_window->changed);
    // No autosave while the list is half edited.
    QCOMPARE(m_window->tmrWrite()->mode(), int(ModeTimer::Off));
    editor->list()->setCell(0, 0, QStringLiteral("dns1.example.net"));
    QTest::mouseClick(editor->PushButton1(), Qt::LeftButton);
    // OK puts the write timer back into its repeating mode.
    QCOMPARE(m_window->tmrWrite()->mode(), int(ModeTimer::Multiple));
    pauseTyping();
    // Runs the write timer's action directly, so the save happens now rather than waiting on the
    // timer.
    m_window->tmrWrite_Action();
    QVERIFY(!m_window->changed);
    // false means the close went ahead; the window is then deleted to reopen it from disk.
    QVERIFY(!m_window->Event_CancelClose(true));
    delete m_window;

    // Cut down to the empty entry, so any shortcut seen after reopening can only have come from
    // the saved file.
    Globals::DNS = {QString()};
    m_window = m_start.open();
    QCOMPARE(Globals::DNS, (QStringList{QString(), "dns1.example.net", "ns2.host.net"}));

    // Cancel writes nothing and still turns the autosave back on.
    editor = openEditor(QStringLiteral("EditEditDNSShortcuts"));
    // Every row is removed before Escape. The list still holding its 3 entries afterwards shows
    // Cancel wrote none of it.
    editor->list()->DeleteAllRows();
    QPointer<winEditShortcuts> gone = editor;
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(Globals::DNS.size(), 3);
    QCOMPARE(m_window->tmrWrite()->mode(), int(ModeTimer::Multiple));
    // The editor is destroyed only once events run, hence the poll.
    QTRY_VERIFY(!gone);
}

void TestShortcutEditors::testEditorDeleteAsksFirst_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rowsLeft");
    // Several rows are named by count; a single row is named by its text.
    const QString plural = QStringLiteral("Are you sure you want to permanently remove the 3 DNS shortcuts?");
    QTest::newRow("three, cancelled") << QList<int>{0, 1, 2} << "Cancel" << plural << 3;
    QTest::newRow("three, deleted") << QList<int>{0, 1, 2} << "&Delete" << plural << 0;
    QTest::newRow("one") << QList<int>{1} << "&Delete"
                         << "Are you sure you want to permanently remove the ns2.host.net DNS shortcut?" << 2;
}

void TestShortcutEditors::testEditorDeleteAsksFirst()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(int, rowsLeft);
    // Makes three DNS rows: ns1, ns2 and ns3.host.net. Row 1 is ns2.host.net, the one the
    // single-row message names.
    Globals::DNS.append(QStringLiteral("ns3.host.net"));
    winEditShortcuts* editor = openEditor(QStringLiteral("EditEditDNSShortcuts"));
    editor->list()->SelectOnly(selected);
    editor->list()->setFocus();
    // The queued answer stands in for the button the user presses in the confirmation.
    UserMessages::queueAnswer(answer);
    QTest::keyClick(editor->list(), Qt::Key_Backspace);
    QCOMPARE(UserMessages::lastShown().title, message);
    QCOMPARE(editor->list()->ListCount(), rowsLeft);
    QCOMPARE(Globals::DNS.size(), 4); // the list itself changes only at OK
}

void TestShortcutEditors::testPlusLabelAddsOnlyOnReleaseInside()
{
    winEditShortcuts* editor = openEditor(QStringLiteral("EditEditLoginShortcuts"));
    ClickLabel* plus = editor->addLabel();
    QTest::mousePress(plus, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(plus->palette().color(QPalette::WindowText), QColor(0x28, 0xAC, 0xE2));
    // (40, 5) lies outside the label: the two login rows stay two, and the pressed colour still
    // goes back to white.
    QTest::mouseRelease(plus, Qt::LeftButton, {}, QPoint(40, 5));
    QCOMPARE(editor->list()->ListCount(), 2);
    QCOMPARE(plus->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The right and bottom edges count as inside.
    QTest::mousePress(plus, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(plus, Qt::LeftButton, {}, QPoint(plus->width(), plus->height()));
    QCOMPARE(editor->list()->ListCount(), 3);
    // A row added with "+" opens for editing at once.
    QVERIFY(editor->list()->isEditing());
    // "-" with nothing selected asks nothing.
    editor->list()->closeOpenEditor(false);
    editor->list()->setListIndex(-1);
    QTest::mousePress(editor->deleteLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(editor->deleteLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(UserMessages::shown().isEmpty());
}

void TestShortcutEditors::testEditorKeys()
{
    winEditShortcuts* editor = openEditor(QStringLiteral("EditEditDNSShortcuts"));
    dclistbox* box = editor->list();
    box->setFocus();
    // Ctrl+N adds a row to the two DNS rows and opens it for editing.
    QTest::keyClick(box, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(box->ListCount(), 3);
    QVERIFY(box->isEditing());
    box->closeOpenEditor(false);
    box->setListIndex(0);
    // Return on a selected row edits that row.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(box->isEditing());
    QVERIFY(editor->isVisible()); // Return opened the row, it did not press OK
}

void TestShortcutEditors::testDistinctEntries_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("entries");
    // Each text is split on the separator. Empty entries are dropped, and entries are kept once,
    // compared without case, in the spelling and order first met. A text that begins with
    // GridTexts::EscapeMark has "\[.DNS.]" as a literal separator inside an entry.
    QTest::newRow("union in first-met order")
        << QStringList{"ns1.a.com[.DNS.]ns2.a.com", "ns2.a.com[.DNS.]ns3.b.com"}
        << QStringList{"ns1.a.com", "ns2.a.com", "ns3.b.com"};
    QTest::newRow("case differs") << QStringList{"ns1.a.com", "NS1.A.COM"} << QStringList{"ns1.a.com"};
    QTest::newRow("empty entries left out") << QStringList{"", "a[.DNS.][.DNS.]b"} << QStringList{"a", "b"};
    QTest::newRow("escaped separator inside an entry")
        << QStringList{QString(GridTexts::EscapeMark) + "odd\\[.DNS.]one[.DNS.]ns1"} << QStringList{"odd[.DNS.]one", "ns1"};
}

void TestShortcutEditors::testDistinctEntries()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, entries);
    QCOMPARE(winBulkChangeDNS::distinctEntries(texts), entries);
}

void TestShortcutEditors::testJoinRows_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("joined");
    QTest::newRow("none") << QStringList{} << "";
    // An empty first row leaves no separator before the first entry, while empty rows in the
    // middle and at the end keep theirs. An entry that holds the separator gets a backslash, and
    // the whole text gets EscapeMark in front, the mirror of the escaped case above.
    QTest::newRow("empty rows around") << QStringList{"", "a", "", "b", ""} << "a[.DNS.][.DNS.]b[.DNS.]";
    QTest::newRow("trailing empty") << QStringList{"a", ""} << "a[.DNS.]";
    QTest::newRow("separator inside an entry is escaped")
        << QStringList{"", "odd[.DNS.]one", "ns2"} << QString(GridTexts::EscapeMark) + "odd\\[.DNS.]one[.DNS.]ns2";
}

void TestShortcutEditors::testJoinRows()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, joined);
    QCOMPARE(winBulkChangeDNS::joinRows(rows), joined);
}

winBulkChangeDNS* TestShortcutEditors::openBulk(const QStringList& names)
{
    ListBox* list = m_window->boxDomains();
    // Clears any selection first, so only the named domains are selected when Change DNS runs.
    list->setListIndex(-1);
    for (const QString& name : names)
        list->setSelected(rowOf(name), true);
    m_window->domainList()->runAction(DomainActionMenu::Command::ChangeDns);
    return m_window->findChild<winBulkChangeDNS*>();
}

void TestShortcutEditors::testBulkChangeRewritesSelectedDomains()
{
    winBulkChangeDNS* sheet = openBulk({"site0.com", "site1.com", "site2.com"});
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheet->list()->Heading(0), QStringLiteral("Change DNS Entries for 3 Domains"));
    // The distinct entries of site0 to site2. NS1.A.COM folds into ns1.a.com, and site2's empty
    // entry is dropped.
    QCOMPARE(sheet->rows(), (QStringList{"ns1.a.com", "ns2.a.com", "ns3.b.com", "x.org"}));

    // Reorder, drop one, fill one from the shortcut menu's choice.
    dclistbox* box = sheet->list();
    // Traced: [ns1.a.com, ns2.a.com, ns3.b.com, x.org] loses x.org, then row 2 becomes
    // ns9.host.net, then row 0 goes. That leaves [ns2.a.com, ns9.host.net] for OK to join.
    box->RemoveRow(3);
    box->setListIndex(2);
    sheet->chooseShortcut(QStringLiteral("ns9.host.net"));
    box->RemoveRow(0);
    QTest::mouseClick(sheet->PushButton1(), Qt::LeftButton);

    const QString joined = QStringLiteral("ns2.a.com[.DNS.]ns9.host.net");
    const DomainLibrary& lib = m_window->library();
    // myDomains[1] to [3] are the three selected domains. Each gets the same joined text in the
    // library and in the list's DNS column.
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(lib.myDomains[i].DNS, joined);
        QCOMPARE(m_window->boxDomains()->Cell(rowOf(lib.myDomains[i].name), DomainRow::Dns), joined);
    }
    QCOMPARE(lib.myDomains[4].DNS, QString()); // not selected
    QVERIFY(m_window->changed);
    // Saved, closed and reopened to see the new value come back from disk.
    m_window->tmrWrite_Action();
    QVERIFY(!m_window->Event_CancelClose(true));
    delete m_window;
    m_window = m_start.open();
    QCOMPARE(m_window->library().myDomains[2].DNS, joined);
}

void TestShortcutEditors::testBulkCancelChangesNothingButLearns()
{
    winBulkChangeDNS* sheet = openBulk({"site0.com", "site3.com"});
    dclistbox* box = sheet->list();
    sheet->addRow();
    QVERIFY(box->isEditing());
    box->ActiveCell()->setText(QStringLiteral("ns7.new.net"));
    box->closeOpenEditor(true);
    sheet->addRow();
    // This entry matches ns1.host.net without regard to case, so it is not learnt a second time.
    box->ActiveCell()->setText(QStringLiteral("NS1.HOST.NET")); // known in another case
    box->closeOpenEditor(true);
    QPointer<winBulkChangeDNS> gone = sheet;
    QTest::mouseClick(sheet->PushButton2(), Qt::LeftButton);
    QTRY_VERIFY(!gone);
    // Cancel leaves every domain's DNS as it was, but new entries typed into the sheet are still
    // appended to the global shortcut list.
    QCOMPARE(Globals::DNS, (QStringList{QString(), "ns1.host.net", "ns2.host.net", "ns7.new.net"}));
    QCOMPARE(m_window->library().myDomains[1].DNS, QStringLiteral("ns1.a.com[.DNS.]ns2.a.com"));
    QVERIFY(m_window->changed); // the library holds the shortcut list: the learnt one is saved
}

void TestShortcutEditors::testBulkListServesCopyAndSelectAll()
{
    winBulkChangeDNS* sheet = openBulk({"site0.com", "site1.com", "site2.com"});
    dclistbox* box = sheet->list();
    // The window must be active and the list focused for the Edit menu's Copy and Select All to
    // act on this list.
    sheet->activateWindow();
    QTRY_VERIFY(sheet->isActiveWindow());
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasfocus);
    box->SelectOnly({0, 2});
    CommandRouter::updateMenus();
    QVERIFY(EditCopy()->isEnabled());
    EditCopy()->trigger();
    // Copies the selected rows 0 and 2, one per line.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ns1.a.com\nns3.b.com"));
    EditSelectAll()->trigger();
    QCOMPARE(box->SelCount(), box->ListCount());
    QTest::mouseClick(sheet->PushButton2(), Qt::LeftButton);
}

void TestShortcutEditors::testBulkTriangleShowsWhole()
{
    // The triangle before each entry is drawn whole inside its cell, in the room left of the text.
    winBulkChangeDNS* sheet = openBulk({"site0.com", "site1.com"});
    dclistbox* box = sheet->list();
    // With no row selected, the cell is drawn on the plain background the test compares against.
    box->setListIndex(-1);
    QTRY_VERIFY(box->viewport()->isVisible());
    const QRect cell = box->visualRect(box->model()->index(0, 0));
    // The region searched runs from the cell's left edge to where the text starts, 4 px plus the
    // column's text offset.
    const int textStart = 4 + box->ColumnTextOffset(0);
    const QImage image = box->viewport()->grab().toImage();
    // The background is sampled 2 px left of the text, where the triangle is expected not to
    // reach.
    const QColor background = image.pixelColor(cell.left() + textStart - 2, cell.top() + 1);
    int columns = 0;
    for (int x = cell.left(); x < cell.left() + textStart; ++x) {
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // A column of pixels counts once its first pixel differs from the background by more
            // than 60 over the three channels together.
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                    + qAbs(c.blue() - background.blue()) > 60) {
                ++columns;
                break;
            }
        }
    }
    QVERIFY2(columns >= 8, qPrintable(QString::number(columns))); // 9 pixels wide, its tip may be faint
    QTest::mouseClick(sheet->PushButton2(), Qt::LeftButton);
}

void TestShortcutEditors::testBulkShortcutMenuFillsTheRowAsChosen()
{
    // The shortcut chosen from the triangle's menu fills the row as it is chosen (Return on it),
    // while the menu's loop still runs; nothing waits for that loop to return.
    winBulkChangeDNS* sheet = openBulk({"site0.com", "site1.com"});
    dclistbox* box = sheet->list();
    box->setListIndex(1);
    QString chosen;
    QString whenChosen;
    QTimer poll; // gives up with the sheet's Cancel after 2 s so nothing hangs
    QElapsedTimer started;
    started.start();
    // Runs inside the popup menu's own loop: every 20 ms it looks for the open popup, chooses its
    // last item with Return, then closes the menu.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // With no menu after 2 s the polling stops, so a popup that never appears fails the
            // test instead of hanging it.
            if (started.elapsed() > 2000)
                poll.stop();
            return;
        }
        poll.stop();
        QAction* item = menu->actions().constLast();
        chosen = item->data().toString();
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
        // Read before the menu closes, so it shows whether the row was filled on the choice
        // itself.
        whenChosen = box->Cell(1, 0);
        menu->close();
    });
    poll.start(20);
    // Blocks in the menu's loop until the timer closes the menu.
    sheet->showDNSPopup();
    // Empty here means the timer never found a menu to choose from.
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(whenChosen, chosen);
    QCOMPARE(box->Cell(1, 0), chosen);
    QTest::mouseClick(sheet->PushButton2(), Qt::LeftButton);
}

QTEST_MAIN(TestShortcutEditors)
#include "TestShortcutEditors.moc"
