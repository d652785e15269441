/*
 * Drives the main window's detail grids through a GridFixture with real key presses, mouse clicks,
 * Edit menu actions and pop-up menus, then checks the selection, the stored record fields, the
 * clipboard and the window's changed flag. Before each slot, init builds a fresh fixture and fake
 * clock and puts the known text "before" on the clipboard; cleanup tears them down again. Each
 * data-driven slot pairs a _data table of grids, rows and expected results with one body that
 * replays the same steps for every row. Menus that run their own event loop are answered by a
 * polling timer started before the action that opens them.
 */
#include "TestGridFixture.h"
#include "mainwindow/DetailShortcutMenus.h"
#include "platform/ClipboardGuard.h"
#include "platform/CommandRouter.h"
#include "platform/Menu.h"
#include "platform/ModeTimer.h"
#include "platform/OpenUrl.h"
#include "store/GridTexts.h"
#include "support/FakeClock.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTimer>

#include <memory>

using Grid = DetailGrids::Grid;
// These declarations let QTest::addColumn and QFETCH carry grid identifiers and key codes in data
// rows.
Q_DECLARE_METATYPE(DetailGrids::Grid)
Q_DECLARE_METATYPE(Qt::Key)

namespace {

QString bullets(int n)
{
    // Builds the text a hidden password shows: the mask character repeated n times. For example,
    // bullets(7) stands for the 7-character "mail-pw" of the first e-mail row.
    return QString(n, GridTexts::MaskCharacter);
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// Chooses the item with this text in the next pop-up menu that opens (a menu's own event loop
// runs until then); an empty text dismisses it.
void chooseInNextMenu(const QString& text)
{
    // Parented to the application rather than to a test object, so the timer keeps polling while a
    // menu's event loop blocks the caller.
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text] {
        // Only a QMenu counts; until one is the active pop-up, the timer simply fires again 5 ms
        // later.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // deleteLater rather than delete, because the timer is still running this very timeout
        // slot.
        poll->deleteLater();
        for (QAction* action : menu->actions()) {
            if (!text.isEmpty() && action->text() == text) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return); // chosen as with the keyboard
                return;
            }
        }
        // Reached when the text is empty or matches no action, so the menu closes with nothing
        // chosen.
        menu->close();
    });
    poll->start();
}

} // namespace

// The grids of the real main window driven from the keyboard, the mouse and the Edit menu: what
// lands in the record and on the clipboard.
class TestwinMainGrids : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before and cleanup after every test slot, and before every data row of a
    // data-driven slot.
    void init();
    void cleanup();

    // Each _data slot fills the table that QFETCH reads in the slot of the same name without the
    // suffix.
    void testEditCopyCopiesSelectedRows_data();
    void testEditCopyCopiesSelectedRows();
    void testEditItemsFollowTheFocusedGrid();
    void testTypeAhead();
    void testTypeAheadLooksOnlyAtFirstColumn_data();
    void testTypeAheadLooksOnlyAtFirstColumn();
    void testOtherKeysStillMoveAndLeave();
    void testShiftExtendsFromTypedRow_data();
    void testShiftExtendsFromTypedRow();
    void testShiftWithNothingSelectedAfterDomainChosen_data();
    void testShiftWithNothingSelectedAfterDomainChosen();
    void testReturnEditsAndCommits();
    void testDeleteKeysAsk_data();
    void testDeleteKeysAsk();
    void testTabWalk_data();
    void testTabWalk();
    void testTriangleOpensShortcutMenu_data();
    void testTriangleOpensShortcutMenu();
    void testLoginRowMenu_data();
    void testLoginRowMenu();
    void testLongDnsEntryStaysWhole();

private:
    // Makes the grid visible, activates the window and gives the grid keyboard focus, waiting
    // until both have taken effect.
    void focusGrid(Grid grid);
    // Clicks the cell with the mouse, which selects its row and gives the grid the focus.
    void clickCell(Grid grid, int row, int column);
    // Created fresh in init so tests can step past the type-ahead interval with advance() instead
    // of waiting in real time.
    std::unique_ptr<FakeClock> m_clock;
    // Owned here: created in init and deleted in cleanup.
    GridFixture* f = nullptr;
};

void TestwinMainGrids::init()
{
    // The clock is created before the fixture, so the window the fixture builds can already use
    // it.
    m_clock = std::make_unique<FakeClock>();
    UserMessages::setTestMode(true);
    OpenUrl::clearOpened();
    // Every test compares against this text to see whether the clipboard was written or put back.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f = new GridFixture;
    // A long delay by default, so nothing is put back mid-test; slots that watch the restore
    // shorten it to 150.
    ClipboardGuard::instance().setRestoreDelay(15000);
}

void TestwinMainGrids::cleanup()
{
    // The fixture goes first; the guard is then told to restore right away rather than after its
    // delay.
    delete f;
    f = nullptr;
    ClipboardGuard::instance().restore();
    m_clock.reset();
}

void TestwinMainGrids::focusGrid(Grid grid)
{
    f->bringForward(grid);
    f->window->activateWindow();
    // Window activation is asynchronous, so QTRY_VERIFY polls until it lands; focus set before
    // that would not stick.
    QTRY_VERIFY(f->window->isActiveWindow());
    // MouseFocusReason gives the grid focus the way a click would.
    f->box(grid)->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(f->box(grid)->hasfocus);
}

void TestwinMainGrids::testEditCopyCopiesSelectedRows_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("copied");
    // True when the copy holds a real password, which the guard must put back after the restore
    // delay.
    QTest::addColumn<bool>("secret"); // put back after the delay

    QTest::newRow("DNS servers") << DetailGrids::Dns << QList<int>{0, 1} << false << "ns1.host.net\nns2.host.net"
                                 << false;
    QTest::newRow("login, password shown")
        << DetailGrids::Logins << QList<int>{0} << true << "cPanel\tadmin\tcp-secret\thttps://alpha.com:2083" << true;
    // Hidden passwords copy as bullets: row 0's seven characters become bullets(7), and row 1 has
    // no password, so its line ends with the tab.
    QTest::newRow("e-mails, passwords hidden: never the real one")
        << DetailGrids::Emails << QList<int>{0, 1} << false
        << "a@alpha.com\tann\t" + bullets(7) + "\nb@alpha.com\tbob\t" << false;
    QTest::newRow("database, password shown")
        << DetailGrids::Databases << QList<int>{0} << true << "db.alpha.com\tdbuser\tdb-pw\tshop\tMySQL\twp_" << true;
}

void TestwinMainGrids::testEditCopyCopiesSelectedRows()
{
    QFETCH(Grid, grid);
    QFETCH(QList<int>, rows);
    QFETCH(bool, shown);
    QFETCH(QString, copied);
    QFETCH(bool, secret);
    // Short enough for QTRY_COMPARE to see the earlier text come back within its wait.
    ClipboardGuard::instance().setRestoreDelay(150);
    f->show(1);
    // Passwords are shown before the grid is focused, so the copied rows carry the real text
    // instead of bullets.
    if (shown)
        f->window->doShowPasswords();
    focusGrid(grid);
    f->box(grid)->SelectOnly(rows);

    // Ctrl+C as the user types it: the Edit menu's Copy, whole rows.
    QTest::keyClick(f->box(grid), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), copied);
    // Only copies that hold a real password leave a restore pending.
    QCOMPARE(ClipboardGuard::instance().pending(), secret);
    if (secret)
        QTRY_COMPARE(clipboardText(), QStringLiteral("before"));

    // The menu item itself does the same.
    QGuiApplication::clipboard()->setText(QStringLiteral("again"));
    // Menu items are enabled only when refreshed, so updateMenus must run before isEnabled is
    // checked.
    CommandRouter::updateMenus();
    QVERIFY(EditCopy()->isEnabled());
    EditCopy()->trigger();
    QCOMPARE(clipboardText(), copied);
    if (secret)
        QTRY_COMPARE(clipboardText(), QStringLiteral("again"));
}

void TestwinMainGrids::testEditItemsFollowTheFocusedGrid()
{
    f->show(1);
    focusGrid(DetailGrids::Subdomains);
    dclistbox* list = f->box(DetailGrids::Subdomains);
    // An empty list clears the selection, while the grid still has rows to select.
    list->SelectOnly(QList<int>{});
    CommandRouter::updateMenus();
    QVERIFY(!EditCopy()->isEnabled());
    QVERIFY(EditSelectAll()->isEnabled());
    // Without a selection an unclaimed Ctrl+C copies nothing at all (not the current cell).
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QStringLiteral("before"));

    EditSelectAll()->trigger();
    // Record 1 has two sub-domains, so Select All selects both rows.
    QCOMPARE(list->SelCount(), 2);
    CommandRouter::updateMenus();
    QVERIFY(EditCopy()->isEnabled());

    // While a cell is edited, Copy and Select All are the editor's, on its text.
    list->Edit(0, 0);
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    // Selects the first two characters of "www", so Copy must yield "ww", not the whole row.
    editor->setSelection(0, 2);
    CommandRouter::updateMenus();
    EditCopy()->trigger();
    QCOMPARE(clipboardText(), QStringLiteral("ww"));
    EditSelectAll()->trigger();
    QCOMPARE(editor->selectedText(), QStringLiteral("www"));
    // Closes the editor before the next record is shown.
    f->finishEdit(DetailGrids::Subdomains);

    // An empty grid enables neither; a grid without the focus leaves them to the others.
    f->show(3);
    focusGrid(DetailGrids::Subdomains);
    CommandRouter::updateMenus();
    QVERIFY(!EditCopy()->isEnabled());
    QVERIFY(!EditSelectAll()->isEnabled());
}

void TestwinMainGrids::testTypeAhead()
{
    f->show(1);
    focusGrid(DetailGrids::Dns);
    dclistbox* dns = f->box(DetailGrids::Dns);
    // Matching ignores case: "NS2" selects row 1, "ns2.host.net".
    QTest::keyClicks(dns, QStringLiteral("NS2"));
    QCOMPARE(dns->ListIndex(), 1);
    QCOMPARE(dns->SelCount(), 1);
    // A second later the search starts again; the first match wins.
    m_clock->advance(std::chrono::milliseconds(1100));
    QTest::keyClicks(dns, QStringLiteral("n"));
    QCOMPARE(dns->ListIndex(), 0);
    // Nothing begins with "nx": the selection stays, and the list keeps the key.
    QTest::keyClicks(dns, QStringLiteral("x"));
    QCOMPARE(dns->ListIndex(), 0);
    // Type-ahead only moves the selection and never edits, so the record stays unchanged.
    QVERIFY(!f->window->changed);

    focusGrid(DetailGrids::Logins);
    // "bl" matches the name "Blog" in row 1.
    QTest::keyClicks(f->box(DetailGrids::Logins), QStringLiteral("bl"));
    QCOMPARE(f->box(DetailGrids::Logins)->ListIndex(), 1);
}

void TestwinMainGrids::clickCell(Grid grid, int row, int column)
{
    focusGrid(grid);
    dclistbox* list = f->box(grid);
    const QRect cell = list->visualRect(list->model()->index(row, column));
    // A zero width means the cell is not laid out, and the click would land on nothing.
    QVERIFY(cell.width() > 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(list->ListIndex(), row);
    // The click must make both the row and the column current, since the type-ahead test checks
    // that the clicked column is ignored.
    QCOMPARE(list->currentIndex().column(), column);
}

void TestwinMainGrids::testTypeAheadLooksOnlyAtFirstColumn_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<int>("row"); // the cell clicked
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("shown"); // passwords shown
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("selected");

    // Logins: cPanel|admin|cp-secret|https://alpha.com:2083, Blog|editor|blog-pw|alpha.com/wp-admin.
    QTest::newRow("login User cell, a user's letter") << DetailGrids::Logins << 0 << 1 << false << "e" << 0;
    QTest::newRow("login URL cell, a URL's letter") << DetailGrids::Logins << 0 << 3 << false << "a" << 0;
    QTest::newRow("login User cell, a name's letter") << DetailGrids::Logins << 0 << 1 << false << "b" << 1;
    // E-mails: a@alpha.com|ann|mail-pw, b@alpha.com|bob|.
    QTest::newRow("e-mail Pass cell, passwords shown") << DetailGrids::Emails << 1 << 2 << true << "m" << 1;
    QTest::newRow("e-mail User cell, an address's letter") << DetailGrids::Emails << 1 << 1 << false << "a" << 0;
    // Owner: labels Name, Email, Mobile Phone..., contacts Ann Alpha, ann@alpha.com, 555-0100.
    QTest::newRow("owner Contact cell: no type-ahead at all") << DetailGrids::Owner << 0 << 1 << false << "5" << 0;
    QTest::newRow("owner Label cell: no type-ahead at all") << DetailGrids::Owner << 0 << 0 << false << "m" << 0;
    QTest::newRow("database Server cell, no match") << DetailGrids::Databases << 0 << 0 << false << "x" << 0;
    QTest::newRow("DNS, no match") << DetailGrids::Dns << 1 << 0 << false << "x" << 1;
}

void TestwinMainGrids::testTypeAheadLooksOnlyAtFirstColumn()
{
    QFETCH(Grid, grid);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, shown);
    QFETCH(QString, typed);
    QFETCH(int, selected);

    f->show(1);
    if (shown)
        f->window->doShowPasswords();
    clickCell(grid, row, column);
    QTest::keyClicks(f->box(grid), typed);
    QCOMPARE(f->box(grid)->ListIndex(), selected);
    QCOMPARE(f->box(grid)->SelCount(), 1);
    // Typing a letter on a grid row must not open an editor in the clicked cell.
    QVERIFY(!f->box(grid)->isEditing());
    // The domain list still shows record 101's row, so typed keys did not reach its own
    // type-ahead.
    QCOMPARE(f->window->boxDomains()->ListIndex(), f->rowOf(QStringLiteral("101")));
    QVERIFY(!f->window->changed);
}

void TestwinMainGrids::testOtherKeysStillMoveAndLeave()
{
    f->show(1);
    dclistbox* logins = f->box(DetailGrids::Logins);
    clickCell(DetailGrids::Logins, 0, 1);
    QTest::keyClick(logins, Qt::Key_Down);
    QCOMPARE(logins->ListIndex(), 1);
    QTest::keyClick(logins, Qt::Key_Up);
    QCOMPARE(logins->ListIndex(), 0);
    QTest::keyClick(logins, Qt::Key_End);
    QCOMPARE(logins->ListIndex(), 1);
    QTest::keyClick(logins, Qt::Key_Tab);
    // Without an open editor, Tab moves the focus out of the grid instead of to the next cell; the
    // wait covers the asynchronous change of focus.
    QTRY_VERIFY(!logins->hasfocus);
    QCOMPARE(logins->ListIndex(), 1);
}

void TestwinMainGrids::testShiftExtendsFromTypedRow_data()
{
    QTest::addColumn<QString>("extending"); // with Shift: "click <row>", "down" or "up"
    QTest::addColumn<QList<int>>("expected");
    // The anchor is the typed row 2, not the clicked row 0: Shift+click on row 3 gives {2, 3}
    // rather than {0, 1, 2, 3}.
    QTest::newRow("shift+click below") << "click 3" << QList<int>{2, 3};
    QTest::newRow("shift+click above") << "click 1" << QList<int>{1, 2};
    QTest::newRow("shift+down") << "down" << QList<int>{2, 3};
    QTest::newRow("shift+up") << "up" << QList<int>{1, 2};
}

void TestwinMainGrids::testShiftExtendsFromTypedRow()
{
    // The first DNS server clicked, the third found by typing: Shift stretches from the third.
    QFETCH(QString, extending);
    QFETCH(QList<int>, expected);
    // Four entries joined by the DNS separator give the grid rows 0 to 3.
    f->record(3).DNS = QStringLiteral("ns1.a.net[.DNS.]ns2.b.net[.DNS.]ns3.c.net[.DNS.]ns4.d.net");
    f->show(3);
    dclistbox* dns = f->box(DetailGrids::Dns);
    clickCell(DetailGrids::Dns, 0, 0);
    // Moves past the interval so "ns3" starts a new search instead of adding to an earlier one.
    m_clock->advance(std::chrono::milliseconds(1100));
    QTest::keyClicks(dns, QStringLiteral("ns3"));
    QCOMPARE(dns->ListIndex(), 2);
    QCOMPARE(dns->SelCount(), 1);

    if (extending.startsWith(QStringLiteral("click "))) {
        // mid(6) skips "click " to read the row number, for example 3 from "click 3".
        const QRect cell = dns->visualRect(dns->model()->index(extending.mid(6).toInt(), 0));
        QTest::mouseClick(dns->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell.center());
    } else {
        QTest::keyClick(dns, extending == "down" ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
    }
    QList<int> selected;
    // Collects every selected row, so a wrong anchor shows up as extra rows.
    for (int row = 0; row < dns->ListCount(); ++row)
        if (dns->Selected(row))
            selected << row;
    QCOMPARE(selected, expected);
}

void TestwinMainGrids::testShiftWithNothingSelectedAfterDomainChosen_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<QString>("extending"); // "shift-click 1", "shift-down" or plain "down"
    QTest::addColumn<QList<int>>("expected");
    // Each of the four grids gets the same three rows.
    for (const auto& [grid, name] : {std::pair{Grid::Emails, "emails"}, std::pair{Grid::Logins, "logins"},
                                     std::pair{Grid::Dns, "DNS"}, std::pair{Grid::Subdomains, "subdomains"}}) {
        // With no selection there is no anchor, so Shift+click selects only the clicked row.
        QTest::addRow("%s, shift+click", name) << grid << "shift-click 1" << QList<int>{1};
        // The refill leaves no current row: an arrow starts at the first.
        QTest::addRow("%s, shift+down", name) << grid << "shift-down" << QList<int>{0};
        QTest::addRow("%s, down", name) << grid << "down" << QList<int>{0};
    }
}

void TestwinMainGrids::testShiftWithNothingSelectedAfterDomainChosen()
{
    // beta.org's row of the grid clicked, then alpha.com chosen in the domain list: its rows
    // come in with none selected; Shift takes one row, as a plain click or arrow would.
    QFETCH(Grid, grid);
    QFETCH(QString, extending);
    QFETCH(QList<int>, expected);
    ListBox* domains = f->window->boxDomains();
    // Clicks the domain row holding this record id and checks that it became current.
    auto chooseDomain = [&](const QString& id) {
        const QRect row = domains->visualRect(domains->model()->index(f->rowOf(id), 0));
        QTest::mouseClick(domains->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(domains->ListIndex(), f->rowOf(id));
    };
    f->window->activateWindow();
    // Mouse clicks on the domain list need an active window.
    QVERIFY(QTest::qWaitForWindowActive(f->window));
    chooseDomain(QStringLiteral("101"));
    clickCell(grid, 1, 0);
    // Switching to record 102 and back to 101 refills the grid, which drops the row clicked
    // before.
    chooseDomain(QStringLiteral("102"));
    chooseDomain(QStringLiteral("101"));
    dclistbox* box = f->box(grid);
    // Row 1 must exist for the Shift+click case.
    QVERIFY(box->ListCount() >= 2);
    QCOMPARE(box->SelCount(), 0);
    focusGrid(grid);

    if (extending == "shift-click 1") {
        const QRect cell = box->visualRect(box->model()->index(1, 0));
        QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell.center());
    } else {
        // Plain Down is the control case: Shift must behave exactly as it does.
        QTest::keyClick(box, Qt::Key_Down, extending == "shift-down" ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QList<int> selected;
    for (int row = 0; row < box->ListCount(); ++row)
        if (box->Selected(row))
            selected << row;
    QCOMPARE(selected, expected);
}

void TestwinMainGrids::testReturnEditsAndCommits()
{
    f->show(1);
    focusGrid(DetailGrids::Dns);
    dclistbox* dns = f->box(DetailGrids::Dns);
    dns->setListIndex(1);
    // Return on a row opens the editor on its first column with the whole text selected.
    QTest::keyClick(dns, Qt::Key_Return);
    QLineEdit* editor = dns->ActiveCell();
    QVERIFY(editor);
    QCOMPARE(dns->ActiveRow, 1);
    QCOMPARE(dns->ActiveColumn, 0);
    QCOMPARE(editor->selectedText(), QStringLiteral("ns2.host.net"));
    // Typing replaces the selected text, so the cell becomes just "ns9.other.org".
    QTest::keyClicks(editor, QStringLiteral("ns9.other.org"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The commit may complete after the key press returns, so the test waits for the editor to
    // close.
    QTRY_VERIFY(!dns->isEditing());
    // Row 1 is rejoined with the separator, and row 0 is unchanged.
    QCOMPARE(f->record(1).DNS, QStringLiteral("ns1.host.net[.DNS.]ns9.other.org"));
    // After the commit, focus returns to the grid, not to the next widget.
    QVERIFY(dns->hasFocus());

    // The owner grid edits its value column.
    focusGrid(DetailGrids::Owner);
    dclistbox* owner = f->box(DetailGrids::Owner);
    owner->setListIndex(2);
    QTest::keyClick(owner, Qt::Key_Return);
    QVERIFY(owner->ActiveCell());
    // The owner grid opens its value column, not its label column.
    QCOMPARE(owner->ActiveColumn, 1);
    QTest::keyClicks(owner->ActiveCell(), QStringLiteral("555-0199"));
    f->finishEdit(DetailGrids::Owner);
    // Only the third line changes, from 555-0100 to 555-0199; startsWith allows for the owner
    // fields that follow.
    QVERIFY(f->record(1).owner.startsWith(QStringLiteral("Ann Alpha[.OWN.]ann@alpha.com[.OWN.]555-0199[.OWN.]")));
}

void TestwinMainGrids::testDeleteKeysAsk_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("answer");
    // An empty question means no dialog may be shown at all.
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<QString>("stored");

    const QString dns = QStringLiteral("ns1.host.net[.DNS.]ns2.host.net");
    QTest::newRow("DNS, Backspace, Cancel")
        << DetailGrids::Dns << Qt::Key_Backspace << QList<int>{1} << "Cancel"
        << "Are you sure you want to permanently remove the ns2.host.net DNS entry?" << dns;
    QTest::newRow("DNS, Delete, Delete") << DetailGrids::Dns << Qt::Key_Delete << QList<int>{1} << "&Delete"
                                         << "Are you sure you want to permanently remove the ns2.host.net DNS entry?"
                                         << "ns1.host.net";
    // Removing both login rows leaves the stored field empty.
    QTest::newRow("logins, both rows") << DetailGrids::Logins << Qt::Key_Backspace << QList<int>{0, 1} << "&Delete"
                                       << "Are you sure you want to permanently remove the 2 Login entries?"
                                       << "";
    QTest::newRow("sub-domain, Cancel") << DetailGrids::Subdomains << Qt::Key_Delete << QList<int>{0} << "Cancel"
                                        << "Are you sure you want to permanently remove the subdomain www?"
                                        << "www[.SUBD.]mail";
    QTest::newRow("database, Delete") << DetailGrids::Databases << Qt::Key_Backspace << QList<int>{0} << "&Delete"
                                      << "Are you sure you want to permanently remove the db.alpha.com Database entry?"
                                      << "";
    // Delete is queued as an answer, yet the owner grid asks nothing and keeps all its lines.
    QTest::newRow("owner lines are never removed")
        << DetailGrids::Owner << Qt::Key_Backspace << QList<int>{0} << "&Delete"
        << ""
        << "Ann Alpha[.OWN.]ann@alpha.com[.OWN.]555-0100";
}

void TestwinMainGrids::testDeleteKeysAsk()
{
    QFETCH(Grid, grid);
    QFETCH(Qt::Key, key);
    QFETCH(QList<int>, selected);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QString, stored);
    f->show(1);
    focusGrid(grid);
    dclistbox* list = f->box(grid);
    list->SelectOnly(selected);
    const int before = list->ListCount();
    // The answer is queued before the key, so the dialog is answered as soon as it opens.
    UserMessages::queueAnswer(answer);
    QTest::keyClick(list, key);
    if (question.isEmpty()) {
        QVERIFY(UserMessages::shown().isEmpty());
        // Drops the unused queued answer so it cannot answer a later dialog.
        UserMessages::clearShown();
    } else {
        QCOMPARE(UserMessages::lastShown().title, question);
    }
    QCOMPARE(DetailGrids::recordField(f->record(1), grid), stored);
    // For example, logins with Delete: 2 rows before, 2 selected, 0 after; Cancel or no question
    // keeps the count.
    const bool removed = !question.isEmpty() && answer == QLatin1String("&Delete");
    QCOMPARE(list->ListCount(), removed ? before - int(selected.size()) : before);
    // Only an actual removal marks the window changed.
    QCOMPARE(f->window->changed, removed);
}

void TestwinMainGrids::testTabWalk_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toColumn");

    // When the expected cell equals the start cell, the editor must stay where it was.
    QTest::newRow("login: Tab skips the hidden password") << DetailGrids::Logins << 0 << 1 << false << false << 0 << 1;
    QTest::newRow("login: Tab into the shown password") << DetailGrids::Logins << 0 << 1 << false << true << 0 << 2;
    QTest::newRow("login: Shift+Tab stops before the hidden password")
        << DetailGrids::Logins << 1 << 3 << true << false << 1 << 3;
    QTest::newRow("login: Shift+Tab wraps to the URL") << DetailGrids::Logins << 1 << 0 << true << false << 1 << 3;
    QTest::newRow("login: out of the password") << DetailGrids::Logins << 0 << 2 << false << true << 0 << 3;
    QTest::newRow("e-mail: Tab wraps after the password") << DetailGrids::Emails << 0 << 2 << false << true << 0 << 0;
    QTest::newRow("e-mail: Shift+Tab wrap is the hidden password")
        << DetailGrids::Emails << 1 << 0 << true << false << 1 << 0;
    QTest::newRow("database: Tab wraps") << DetailGrids::Databases << 0 << 5 << false << false << 0 << 0;
    // The owner grid walks down its value column and wraps from the last row, row 10, back to row
    // 0.
    QTest::newRow("owner: Tab from Country to Name") << DetailGrids::Owner << 10 << 1 << false << false << 0 << 1;
    QTest::newRow("owner: Shift+Tab from Name to Country") << DetailGrids::Owner << 0 << 1 << true << false << 10 << 1;
}

void TestwinMainGrids::testTabWalk()
{
    QFETCH(Grid, grid);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, shift);
    QFETCH(bool, shown);
    QFETCH(int, toRow);
    QFETCH(int, toColumn);
    f->show(1);
    if (shown)
        f->window->doShowPasswords();
    focusGrid(grid);
    // Taken before the walk, because leaving a login name can append it to the learned list.
    const QStringList loginsBefore = Globals::logins;
    const QString storedBefore = DetailGrids::recordField(f->record(1), grid);
    dclistbox* list = f->box(grid);
    list->Edit(row, column);
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    // Selects one character at position 1, so the unmoved case can check that the selection
    // survived.
    editor->setSelection(1, 1);
    const QString text = editor->text();
    if (shift)
        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    else
        QTest::keyClick(editor, Qt::Key_Tab);
    // The move may complete after the key press, so the test polls for the expected column.
    QTRY_COMPARE(list->ActiveColumn, toColumn);
    QCOMPARE(list->ActiveRow, toRow);
    QLineEdit* now = list->ActiveCell();
    QVERIFY(now);
    if (toRow == row && toColumn == column) {
        // Not moved: the edit, its text and its selection stay as they were.
        QCOMPARE(now->text(), text);
        QCOMPARE(now->selectionStart(), 1);
        // An empty cell has no character to select, so its selection is empty.
        QCOMPARE(int(now->selectedText().size()), text.isEmpty() ? 0 : 1);
    } else {
        // Arriving in a new cell selects its whole text.
        QCOMPARE(now->selectedText(), now->text());
        if (DetailGrids::hasPasswordColumn(grid) && toColumn == DetailGrids::PasswordColumn)
            QCOMPARE(now->text(), f->grids()->password(grid, toRow)); // the real one, not bullets
    }
    // Walking writes nothing; leaving a login's name learns it as a shortcut, which is stored in
    // the library and so is a change to save.
    QCOMPARE(DetailGrids::recordField(f->record(1), grid), storedBefore);
    QCOMPARE(f->window->changed, Globals::logins != loginsBefore);
    f->finishEdit(grid);
}

void TestwinMainGrids::testTriangleOpensShortcutMenu_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("opens");
    QTest::newRow("DNS triangle") << DetailGrids::Dns << 3 << true;
    QTest::newRow("DNS triangle edge") << DetailGrids::Dns << 14 << true;
    QTest::newRow("DNS text") << DetailGrids::Dns << 15 << false;
    QTest::newRow("login triangle") << DetailGrids::Logins << 3 << true;
    QTest::newRow("login name text") << DetailGrids::Logins << 40 << false;
}

void TestwinMainGrids::testTriangleOpensShortcutMenu()
{
    QFETCH(Grid, grid);
    QFETCH(int, x);
    QFETCH(bool, opens);
    // A learned list with one shortcut at index 1 gives chooseItem a known choice.
    Globals::DNS = {QString(), QStringLiteral("ns1.shortcut.net")};
    Globals::logins = {QString(), QStringLiteral("Plesk")};
    f->show(1);
    f->bringForward(grid);
    dclistbox* list = f->box(grid);
    // Row 0 is current, so the test can show that the triangle's own row, row 1, is the one
    // filled.
    list->setListIndex(0);
    QStringList offered;
    // Replaces the real menu: records the offered items and picks index 1 without opening
    // anything.
    f->window->shortcutMenus()->chooseItem = [&](const QStringList& items) {
        offered = items;
        return items.at(1);
    };
    // The click on row 1's triangle fills row 1, not the row selected before.
    const QRect cell = list->visualRect(list->model()->index(1, 0));
    // x is measured from the cell's left edge; the rows put the end of the triangle between x 14
    // and 15.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + x, cell.center().y()));
    // Lets the click's handling, including any menu request, run before the result is checked.
    QCoreApplication::processEvents();
    QCOMPARE(!offered.isEmpty(), opens);
    if (!opens) {
        QVERIFY(!f->window->changed);
        return;
    }
    QCOMPARE(list->ListIndex(), 1);
    if (grid == DetailGrids::Dns) {
        QCOMPARE(offered.first(), QStringLiteral("DNS Entry Shortcuts"));
        // Row 1's ns2.host.net becomes the chosen shortcut, and row 0 is kept.
        QCOMPARE(f->record(1).DNS, QStringLiteral("ns1.host.net[.DNS.]ns1.shortcut.net"));
    } else {
        QCOMPARE(offered.at(1), QStringLiteral("Plesk"));
        // Only the name of row 1 changes to "Plesk"; its user, password and URL stay.
        QVERIFY(f->record(1).logins.endsWith(QStringLiteral("<--==-->Plesk|editor|blog-pw|alpha.com/wp-admin")));
    }
    QVERIFY(f->window->changed);
}

void TestwinMainGrids::testLoginRowMenu_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("opened"); // empty: nothing opened
    QTest::addColumn<bool>("copied");

    const QString launch = QStringLiteral("Launch URL");
    const QString copy = QStringLiteral("Copy Password (temporarily) and Launch URL");
    QTest::newRow("launch, scheme added") << "alpha.com/wp-admin" << launch << "http://alpha.com/wp-admin" << false;
    // The scheme is lowercased in the opened address.
    QTest::newRow("copy and launch https") << "HTTPS://alpha.com:2083/x" << copy << "https://alpha.com:2083/x" << true;
    QTest::newRow("dismissed") << "alpha.com" << QString() << QString() << false;
    // The password copy happens even though the address is not opened.
    QTest::newRow("other scheme is not opened, copy still made") << "javascript:alert(1)" << copy << QString() << true;
    QTest::newRow("file address is not opened") << "file:///etc/passwd" << launch << QString() << false;
}

void TestwinMainGrids::testLoginRowMenu()
{
    QFETCH(QString, url);
    QFETCH(QString, item);
    QFETCH(QString, opened);
    QFETCH(bool, copied);
    ClipboardGuard::instance().setRestoreDelay(150);
    f->show(1);
    f->bringForward(DetailGrids::Logins);
    dclistbox* logins = f->box(DetailGrids::Logins);
    // Puts the test's address into row 1's URL column, the row whose password is "blog-pw".
    logins->setCell(1, 3, url);

    // A right-click on the Login URL cell selects the row and opens the row menu shortly after.
    chooseInNextMenu(item);
    const QRect cell = logins->visualRect(logins->model()->index(1, 3));
    QTest::mouseClick(logins->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
    // The menu opens from a timer after the click; its mode returning to Off shows that this step
    // has run.
    QTRY_VERIFY(f->window->tmrShowLoginPopup()->mode() == ModeTimer::Off);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // opened() lists every address handed over for opening, so an empty list means nothing was
    // opened.
    QCOMPARE(OpenUrl::opened(), opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    if (!copied) {
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        QVERIFY(!ClipboardGuard::instance().pending());
        return;
    }
    // The real password although passwords are hidden, and the earlier text back after the delay.
    QCOMPARE(clipboardText(), QStringLiteral("blog-pw"));
    // With the delay shortened to 150, the earlier text comes back within QTRY_COMPARE's wait.
    QTRY_COMPARE(clipboardText(), QStringLiteral("before"));
}

void TestwinMainGrids::testLongDnsEntryStaysWhole()
{
    QString entry;
    // Appends numbered pieces until the entry passes 100 KiB, so no part of it repeats.
    for (int i = 0; entry.size() < 100 * 1024; ++i)
        entry += QStringLiteral("v=spf1 include:part%1.example.net ").arg(i);
    f->show(1);
    f->bringForward(DetailGrids::Dns);
    dclistbox* dns = f->box(DetailGrids::Dns);

    // Pasted into a cell and kept with Return: whole in the cell and the record, learned whole.
    QGuiApplication::clipboard()->setText(entry);
    dns->Edit(0, 0);
    QVERIFY(dns->ActiveCell());
    QTest::keyClick(dns->ActiveCell(), Qt::Key_V, Qt::ControlModifier);
    // A QLineEdit at its default maximum length of 32767 characters would have cut this paste.
    QCOMPARE(dns->ActiveCell()->text().size(), entry.size());
    f->finishEdit(DetailGrids::Dns);
    QCOMPARE(dns->Cell(0, 0), entry);
    QCOMPARE(f->record(1).DNS, entry + QStringLiteral("[.DNS.]ns2.host.net"));
    // Committing the edit adds the entry to the learned DNS list as its last item.
    QCOMPARE(Globals::DNS.last(), entry);
    // Opened again and left with Return: nothing is cut.
    dns->Edit(0, 0);
    QCOMPARE(dns->ActiveCell()->text(), entry);
    f->finishEdit(DetailGrids::Dns);
    QCOMPARE(f->record(1).DNS, entry + QStringLiteral("[.DNS.]ns2.host.net"));

    // The shortcut menu shows it shortened, and the choice writes the whole entry.
    dns->setListIndex(1);
    QString label;
    int menuWidth = 0;
    // This menu also runs its own event loop, so a timer started beforehand reads and answers it.
    auto* poll = new QTimer(this);
    poll->setInterval(5);
    // Capturing label and menuWidth by reference works because showDnsMenu returns only after the
    // menu closes.
    connect(poll, &QTimer::timeout, this, [&, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->deleteLater();
        menuWidth = menu->width();
        // value() returns null when the index is out of range, so a missing action leaves the
        // label empty.
        QAction* learned = menu->actions().value(Globals::DNS.size() - 1); // after the heading
        label = learned ? learned->text() : QString();
        menu->setActiveAction(learned);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start();
    f->window->shortcutMenus()->showDnsMenu();
    QVERIFY(!label.isEmpty());
    // The label's length is printed if the check fails.
    QVERIFY2(label.size() < 200, qPrintable(QString::number(label.size())));
    QVERIFY(entry.startsWith(label.chopped(1))); // the label ends in an ellipsis
    // A shortened label keeps the menu narrow even though the entry is over 100 KiB.
    QVERIFY(menuWidth < 800);
    QCOMPARE(dns->Cell(1, 0), entry);
    // Row 0 keeps the pasted entry and row 1 gets the same entry whole.
    QCOMPARE(f->record(1).DNS, entry + QStringLiteral("[.DNS.]") + entry);
}

// Creates the application object QtTest needs and runs every private slot in turn.
QTEST_MAIN(TestwinMainGrids)
#include "TestwinMainGrids.moc"
