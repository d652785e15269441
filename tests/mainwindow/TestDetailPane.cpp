/*
 * Tests the domain detail pane inside a real main window, using a temporary home directory, a fake
 * clock and a library of four seeded domains. init builds the window before every test function
 * and every data row, and cleanup deletes it, so no test sees another's edits. The helpers rowOf,
 * selectOnly and record tie a domain name to its list row and to its library record, and the tests
 * check both against the pane's controls. The first tests call DetailPane's static notes and
 * splitter rules directly. All later tests drive the window through selection, keys, mouse clicks,
 * menu commands and the modal date picker.
 */
#include "platform/CommandRouter.h"
#include "calendar/CalendarButton.h"
#include "calendar/winCalendar.h"
#include "controls/AutoButton.h"
#include "controls/dclistbox.h"
#include "controls/Splitter.h"
#include "domain/DomainRow.h"
#include "mainwindow/DetailPane.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/winMain.h"
#include "platform/ClickLabel.h"
#include "platform/DateText.h"
#include "platform/editFieldSelector.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/WindowSetUp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

// The detail pane as the user meets it in the real main window: selecting a domain fills it,
// edits go back to the record it was loaded from, and the expiry field keeps its display.
// "Now" is 15 June 2026 noon.
class TestDetailPane : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, once per data row, so every
    // row starts from a new window and the same four domains.
    void init();
    void cleanup();

    // Each *_data slot declares columns and adds rows, and the slot of the same name without the
    // suffix reads one row at a time through QFETCH.
    void testNotesCodec_data();
    void testNotesCodec();
    void testNotesSplit_data();
    void testNotesSplit();

    void testSelectionFillsAndEmptiesPane_data();
    void testSelectionFillsAndEmptiesPane();
    void testEditsGoToTheLoadedRecord_data();
    void testEditsGoToTheLoadedRecord();
    void testEditAndReselectWithinOneTurn();
    void testServerFieldFollowsSelection();
    void testNewDomainShowsPlaceholderServer_data();
    void testNewDomainShowsPlaceholderServer();
    void testFocusSelectsPlaceholderServer_data();
    void testFocusSelectsPlaceholderServer();
    void testKeysStayInTheFields();
    void testExpiryDisplay_data();
    void testExpiryDisplay();
    void testDayKeys_data();
    void testDayKeys();
    void testCalendarButton_data();
    void testCalendarButton();
    void testDatesInTheLocalesOwnForm_data();
    void testDatesInTheLocalesOwnForm();
    void testShowPasswords();
    void testGridsFollowTheShownDomain();
    void testSplitterRemembersNotesHeight();

private:
    // Returns the list row whose first column equals the name, or -1 when no row matches.
    int rowOf(const QString& name) const;
    // Replaces the current selection with exactly these names; an empty list leaves nothing
    // selected.
    void selectOnly(const QStringList& names);
    // Returns a reference into the library's myDomains, so tests can check what an edit wrote and
    // can also plant values directly.
    qvryDomain& record(const QString& name);
    // Answers the next date picker from inside its modal loop.
    void whenPickerOpens(std::function<void(winCalendar*)> act);
    // Gives the domain list the keyboard focus in the active window.
    void focusDomainList();

    // All three are created in init and deleted in cleanup.
    TempHome* m_home = nullptr;
    FakeClock* m_clock = nullptr;
    winMain* m_window = nullptr;
};

void TestDetailPane::init()
{
    // The temporary home and the fake clock come before the window, which therefore starts with
    // both in place; the class comment gives the fixed "now".
    m_home = new TempHome;
    m_clock = new FakeClock;
    // Start values are restored first, and only after that is automatic WhoIs turned off, because
    // the reset would put the default back.
    Globals::resetToStartValues();
    Globals::autoGetWhoIs = false;
    // Test mode and clearShown keep user messages out of the way, with nothing left over from the
    // previous test.
    UserMessages::setTestMode(true);
    UserMessages::clearShown();
    // The en_US default locale fixes how dates are shown; tests that need another form set their
    // own default, and cleanup restores the C locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_window = new winMain;

    DomainLibrary& lib = m_window->library();
    // Each record gets login, password and registrar values built from its name, so a field's text
    // shows which record it came from. autoUpdate is true only for beta.org, because it alone
    // starts with 'b'.
    auto add = [&lib](const char* name, const char* server, const char* expiry, const char* notes) {
        qvryDomain r;
        r.name = QLatin1String(name);
        r.ftpServer = QLatin1String(server);
        r.ftpLogin = QStringLiteral("user-") + r.name;
        r.ftpPass = QStringLiteral("pw-") + r.name;
        r.registrar = QStringLiteral("Registrar of ") + r.name;
        r.expiration = QLatin1String(expiry);
        r.notes = QLatin1String(notes);
        r.horSliderOffset = QStringLiteral("110");
        r.active = true;
        r.autoUpdate = r.name.startsWith(u'b');
        // IDs come from the count before appending, so the four records get 101, 102, 103 and 104,
        // and each is registered as used.
        r.id = QString::number(100 + lib.count() + 1);
        lib.noteUsedID(r.id);
        lib.myDomains << r;
        ++lib.totalDomains;
    };
    // Four expiry forms are seeded on purpose: ISO, the fake today for beta.org, "Not Found" for
    // gamma.net, and a US month/day/year date for delta.io. gamma.net also has an empty server.
    add("alpha.com", "ftp.alpha.com", "2027-03-12", "first line<CR>second line");
    // Two email entries split by "<--==-->", each holding address, a second part and password
    // split by '|', plus two DNS servers split by "[.DNS.]". The grids test expects two rows in
    // each grid.
    lib.myDomains.last().emails = QStringLiteral("info@alpha.com|info|s3cr3t<--==-->sales@alpha.com");
    lib.myDomains.last().DNS = QStringLiteral("ns1.host.net[.DNS.]ns2.host.net");
    add("beta.org", "ftp.beta.org", "2026-06-15", "");
    add("gamma.net", "", "Not Found", "");
    add("delta.io", "ftp.delta.io", "12/31/2026", "");
    // The list is sorted by domain name, so row order differs from the order in which the records
    // were added.
    lib.sortBy = QStringLiteral("Domain");

    m_window->show();
    // Focus and key tests need a shown, exposed window. The QVERIFY here returns from init early
    // if exposure fails.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    WindowSetUp::fillFromLibrary(*m_window);
    // Filling the list counts as no edit, so changed is cleared here. Selection is cleared too,
    // and every test begins with no domain shown.
    m_window->changed = false;
    m_window->boxDomains()->setListIndex(-1);
}

void TestDetailPane::cleanup()
{
    // The window goes first, while the clock and the home it was built with still exist.
    delete m_window;
    m_window = nullptr;
    delete m_clock;
    delete m_home;
    QLocale::setDefault(QLocale::c());
}

int TestDetailPane::rowOf(const QString& name) const
{
    // A linear scan of column 0. The tests call it again after each list change rather than
    // keeping row numbers.
    const ListBox* list = m_window->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Cell(row, 0) == name)
            return row;
    return -1;
}

void TestDetailPane::selectOnly(const QStringList& names)
{
    ListBox* list = m_window->boxDomains();
    // setListIndex(-1) clears every selected row before the new ones are added one by one, which
    // also covers the multi-row case.
    list->setListIndex(-1);
    for (const QString& name : names)
        list->setSelected(rowOf(name), true);
}

qvryDomain& TestDetailPane::record(const QString& name)
{
    // Matches by exact name. qFatal ends the test run, so no reference is needed after the loop.
    for (qvryDomain& r : m_window->library().myDomains)
        if (r.name == name)
            return r;
    qFatal("no such record");
}

void TestDetailPane::whenPickerOpens(std::function<void(winCalendar*)> act)
{
    // The zero-delay timer is queued before the click that opens the modal picker. The picker's
    // own event loop then runs it, and act acts on the dialog while the click has not yet
    // returned.
    QTimer::singleShot(0, this, [act] {
        winCalendar* picker = nullptr;
        // Picks any visible top-level winCalendar. A failed QVERIFY here only leaves the lambda,
        // but the failure is still recorded against the current test.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<winCalendar*>(top); c && c->isVisible())
                picker = c;
        QVERIFY(picker);
        act(picker);
    });
}

void TestDetailPane::focusDomainList()
{
    // Key events and focus changes only arrive as intended once the window is active, and
    // QTRY_VERIFY waits for the window system to agree.
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    m_window->boxDomains()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(m_window->boxDomains()->hasFocus());
}

// Pure rules ------------------------------------------------------------------------------------

void TestDetailPane::testNotesCodec_data()
{
    // Each row is checked both ways, so encoding and decoding must be exact inverses, including
    // for empty text and for line breaks only.
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("stored");
    QTest::newRow("two lines") << "first\nsecond"
                               << "first<CR>second";
    QTest::newRow("three lines") << "a\nb\nc"
                                 << "a<CR>b<CR>c";
    QTest::newRow("no break") << "plain"
                              << "plain";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("empty lines kept") << "\n\n"
                                      << "<CR><CR>";
}

void TestDetailPane::testNotesCodec()
{
    QFETCH(QString, plain);
    QFETCH(QString, stored);
    // encodeNotes writes "<CR>" for each line break, and decodeNotes turns it back.
    QCOMPARE(DetailPane::encodeNotes(plain), stored);
    QCOMPARE(DetailPane::decodeNotes(stored), plain);
    // Older files may carry the marker in other letter case.
    QCOMPARE(DetailPane::decodeNotes(QString(stored).replace(QLatin1String("<CR>"), QLatin1String("<cr>"))), plain);
}

void TestDetailPane::testNotesSplit_data()
{
    // In every row, move is notes minus the stored height, cut toward zero. It is rejected when
    // the grid height plus move would fall below 41.
    QTest::addColumn<int>("notes");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("emails");
    QTest::addColumn<int>("move"); // -999: the splitter stays
    // 114 - 110 = 4, and the grid becomes 106 + 4 = 110, so the splitter moves down by 4.
    QTest::newRow("four down") << 114 << "110" << 106 << 4;
    // 114 - 180 = -66 would leave the grid at 106 - 66 = 40, one below the limit, so no value is
    // returned.
    QTest::newRow("grid would shrink to 40") << 114 << "180" << 106 << -999;
    QTest::newRow("up, grid keeps 41") << 114 << "179" << 106 << -65;
    // 114 - 110.7 = 3.3, which is cut to 3 rather than rounded.
    QTest::newRow("fraction cut toward zero") << 114 << "110.7" << 106 << 3;
    QTest::newRow("not a number") << 114 << "tall" << 106 << -999;
}

void TestDetailPane::testNotesSplit()
{
    QFETCH(int, notes);
    QFETCH(QString, stored);
    QFETCH(int, emails);
    QFETCH(int, move);
    const std::optional<int> got = DetailPane::notesSplit(notes, stored, emails);
    // A missing result is mapped to -999, so the rejected rows can be compared as plain integers.
    QCOMPARE(got.value_or(-999), move);
}

// Through the main window --------------------------------------------------------------------------

void TestDetailPane::testSelectionFillsAndEmptiesPane_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("one") << QStringList{"alpha.com"};
    QTest::newRow("none") << QStringList{};
    QTest::newRow("two") << QStringList{"alpha.com", "delta.io"};
}

void TestDetailPane::testSelectionFillsAndEmptiesPane()
{
    QFETCH(QStringList, selected);
    // Start from a filled pane, so the clear path has something to empty.
    selectOnly({"beta.org"});
    // These checks confirm the starting state: beta.org's server is shown and its auto-update box
    // is checked, because its name starts with 'b'.
    QCOMPARE(m_window->fldServer()->text(), QStringLiteral("ftp.beta.org"));
    QVERIFY(m_window->btnAutoUpdateDomainInfo()->isChecked());

    selectOnly(selected);
    // The pane is only usable with exactly one selection; zero or two rows must disable every
    // control and both toolbar actions.
    const bool one = selected.size() == 1;
    // Every listed control must be enabled exactly when one domain is selected, and disabled
    // otherwise.
    for (QWidget* control : QList<QWidget*>{m_window->fldServer(),
                                            m_window->fldUsername(),
                                            m_window->fldPassword(),
                                            m_window->fldRegistrar(),
                                            m_window->fldExpires(),
                                            m_window->fldNotes(),
                                            m_window->btnCalendar(),
                                            m_window->btnAutoUpdateDomainInfo()})
        QCOMPARE(control->isEnabled(), one);
    QCOMPARE(m_window->mainToolbar()->action(QStringLiteral("WhoIs"))->isEnabled(), one);
    QCOMPARE(m_window->mainToolbar()->action(QStringLiteral("Launch"))->isEnabled(), one);
    if (one) {
        QCOMPARE(m_window->fldServer()->text(), QStringLiteral("ftp.alpha.com"));
        QCOMPARE(m_window->fldUsername()->text(), QStringLiteral("user-alpha.com"));
        QCOMPARE(m_window->fldPassword()->text(), QStringLiteral("pw-alpha.com"));
        QCOMPARE(m_window->fldPassword()->echoMode(), QLineEdit::Password);
        QCOMPARE(m_window->fldRegistrar()->text(), QStringLiteral("Registrar of alpha.com"));
        QCOMPARE(m_window->fldExpires()->text(), QStringLiteral("2027-03-12"));
        // The stored "<CR>" marker is shown as a real line break in the notes field.
        QCOMPARE(m_window->fldNotes()->toPlainText(), QStringLiteral("first line\nsecond line"));
        // alpha.com does not start with 'b', so its auto-update box must be unchecked, unlike
        // beta.org's earlier.
        QVERIFY(!m_window->btnAutoUpdateDomainInfo()->isChecked());
        QCOMPARE(m_window->detailPane()->record(), &record("alpha.com"));
    } else {
        // The clear path also resets the expiry label and hides the date note, and the pane keeps
        // no record pointer.
        QVERIFY(m_window->fldServer()->text().isEmpty());
        QVERIFY(m_window->fldPassword()->text().isEmpty());
        QVERIFY(m_window->fldNotes()->toPlainText().isEmpty());
        QCOMPARE(m_window->lblExpires()->text(), QStringLiteral("Expires:"));
        QVERIFY(m_window->fldDateProblem()->isHidden());
        QCOMPARE(m_window->detailPane()->record(), nullptr);
    }
    // Loading is no edit: nothing is marked changed, no record touched.
    QVERIFY(!m_window->changed);
    // The notes stay in stored form, with the marker; loading must not write decoded text back.
    QCOMPARE(record("alpha.com").notes, QStringLiteral("first line<CR>second line"));
}

void TestDetailPane::testEditsGoToTheLoadedRecord_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("cell");
    // Each field is paired with the list column its edits must reach.
    QTest::newRow("server") << "fldServer" << int(DomainRow::FtpServer);
    QTest::newRow("login") << "fldUsername" << int(DomainRow::FtpUser);
    QTest::newRow("password") << "fldPassword" << int(DomainRow::FtpPassword);
    QTest::newRow("registrar") << "fldRegistrar" << int(DomainRow::Registrar);
    QTest::newRow("expiry") << "fldExpires" << int(DomainRow::Expiry);
    QTest::newRow("notes") << "fldNotes" << int(DomainRow::Notes);
}

void TestDetailPane::testEditsGoToTheLoadedRecord()
{
    QFETCH(QString, field);
    QFETCH(int, cell);
    selectOnly({"alpha.com"});
    // Fields are found by object name, so each row's first column must match a child widget's
    // objectName.
    auto* control = m_window->findChild<QWidget*>(field);
    QVERIFY(control);
    control->setFocus();
    // The caret goes to the end, so the typed X lands last whether the control is a line edit or
    // the notes editor.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->end(false);
    else
        static_cast<QTextEdit*>(control)->moveCursor(QTextCursor::End);
    QTest::keyClicks(control, QStringLiteral("X"));

    const qvryDomain& alpha = record("alpha.com");
    const QString stored = m_window->boxDomains()->Cell(rowOf("alpha.com"), cell);
    QVERIFY2(stored.endsWith(u'X'), qPrintable(stored));
    // The list is indexed by cell - 1. It assumes the DomainRow columns from FtpServer to Notes
    // run from 1 in this order, with emails between expiry and notes, and then the list cell and
    // the record field must agree.
    const QString inRecord = QList<QString>{alpha.ftpServer,
                                            alpha.ftpLogin,
                                            alpha.ftpPass,
                                            alpha.registrar,
                                            alpha.expiration,
                                            alpha.emails,
                                            alpha.notes}
                                 .at(cell - 1);
    QCOMPARE(inRecord, stored);
    QVERIFY(m_window->changed);
    // Notes are saved in encoded form, so the line break between "first line" and "second line" is
    // stored as "<CR>" even after typing.
    if (field == QLatin1String("fldNotes"))
        QCOMPARE(alpha.notes, QStringLiteral("first line<CR>second lineX"));
    if (field == QLatin1String("fldPassword"))
        QCOMPARE(alpha.ftpPass, QStringLiteral("pw-alpha.comX")); // the typed text, never bullets
}

void TestDetailPane::testEditAndReselectWithinOneTurn()
{
    // The user types, and before anything else runs the selection moves on (a refill, a click).
    selectOnly({"alpha.com"});
    m_window->fldRegistrar()->setFocus();
    // Typing " Inc" and then changing the selection with nothing in between checks that the edit
    // reached alpha.com before delta.io was loaded.
    QTest::keyClicks(m_window->fldRegistrar(), QStringLiteral(" Inc"));
    selectOnly({"delta.io"});
    QCOMPARE(record("alpha.com").registrar, QStringLiteral("Registrar of alpha.com Inc"));
    QCOMPARE(record("delta.io").registrar, QStringLiteral("Registrar of delta.io"));
    QCOMPARE(m_window->fldRegistrar()->text(), QStringLiteral("Registrar of delta.io"));

    // Even when the list's selection moves without the pane being told (signals held back while
    // the list is rebuilt), a late edit still belongs to the domain the pane shows.
    {
        // The blocker holds back the list's signals only inside this scope, so the pane is never
        // told that beta.org is now selected and keeps delta.io loaded.
        const QSignalBlocker hold(m_window->boxDomains());
        m_window->boxDomains()->setListIndex(rowOf("beta.org"));
    }
    m_window->fldRegistrar()->setText(QStringLiteral("Late Edit"));
    // The late edit must follow the pane's loaded record, not the list's current row; beta.org's
    // record and row stay as they were.
    QCOMPARE(record("delta.io").registrar, QStringLiteral("Late Edit"));
    QCOMPARE(record("beta.org").registrar, QStringLiteral("Registrar of beta.org"));
    QCOMPARE(m_window->boxDomains()->Cell(rowOf("beta.org"), DomainRow::Registrar),
             QStringLiteral("Registrar of beta.org"));
}

void TestDetailPane::testServerFieldFollowsSelection()
{
    selectOnly({"alpha.com"});
    m_window->fldServer()->setFocus();
    // The whole server is selected first, so the typed text replaces it, and alpha.com's server
    // becomes just "typed.example".
    m_window->fldServer()->selectAll();
    QTest::keyClicks(m_window->fldServer(), QStringLiteral("typed.example"));
    selectOnly({"gamma.net"});
    // gamma.net has an empty server, and the field shows it empty; the "untitled.com" placeholder
    // belongs only to a new domain.
    QCOMPARE(m_window->fldServer()->text(), QString());
    selectOnly({"alpha.com"});
    // Coming back shows the typed value, so the edit was saved in alpha.com's record and not only
    // in the field.
    QCOMPARE(m_window->fldServer()->text(), QStringLiteral("typed.example"));
}

void TestDetailPane::testNewDomainShowsPlaceholderServer_data()
{
    QTest::addColumn<bool>("byPlusButton"); // else Ctrl+N with no domain selected
    QTest::addColumn<QString>("typed");     // the name typed over the placeholder, if any

    QTest::newRow("plus button, named") << true << "shop.example";
    QTest::newRow("plus button, left unnamed") << true << "";
    QTest::newRow("Ctrl+N, named") << false << "shop.example";
    QTest::newRow("Ctrl+N, left unnamed") << false << "";
}

void TestDetailPane::testNewDomainShowsPlaceholderServer()
{
    QFETCH(bool, byPlusButton);
    QFETCH(QString, typed);

    ListBox* list = m_window->boxDomains();
    focusDomainList();
    // Ctrl+N is tested with no domain selected. The plus button is clicked at a fixed point inside
    // it.
    QCOMPARE(list->SelCount(), 0);
    if (byPlusButton)
        QTest::mouseClick(m_window->btnAddDomain(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 15));
    else
        QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);

    // The four seeded domains plus the new one make five, and the new record is the last in the
    // library.
    QCOMPARE(m_window->library().count(), 5);
    const qvryDomain& added = m_window->library().myDomains.last();
    QCOMPARE(list->ListIndex(), list->LastIndex());
    QCOMPARE(m_window->fldServer()->text(), QStringLiteral("untitled.com"));
    // The placeholder is the row's; the record's server stays empty until the domain is named.
    QCOMPARE(added.ftpServer, QString());
    QVERIFY(m_window->changed);

    // Adding a domain opens the name editor in the new row with the whole placeholder selected, so
    // typing replaces it.
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QStringLiteral("untitled.com"));
    QTest::keyClicks(editor, typed);
    // closeOpenEditor(true) ends the name edit. With nothing typed, the name stays "untitled.com".
    list->closeOpenEditor(true);

    const QString name = typed.isEmpty() ? QStringLiteral("untitled.com") : typed;
    QCOMPARE(added.name, name);
    QCOMPARE(m_window->fldServer()->text(), name);
    // The record's server takes only a typed name. Left unnamed, it stays empty while the field
    // and the row's server column show "untitled.com".
    QCOMPARE(added.ftpServer, typed);
    QCOMPARE(list->Cell(list->ListIndex(), DomainRow::FtpServer), name);

    // Shown again later, the field reads the same.
    selectOnly({"alpha.com"});
    // Selecting another domain and then this one reloads the pane from the row, so the placeholder
    // rule must also hold on a later load.
    selectOnly({name});
    QCOMPARE(m_window->fldServer()->text(), name);
}

void TestDetailPane::testFocusSelectsPlaceholderServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("byClick"); // else Tab from the domain list
    QTest::addColumn<bool>("replaced");

    // The placeholder is matched in any letter case, and both a click and a Tab select all of it.
    // A real server is not selected on click.
    QTest::newRow("untitled.com, clicked") << "untitled.com" << true << true;
    QTest::newRow("UNTITLED.COM, clicked") << "UNTITLED.COM" << true << true;
    QTest::newRow("untitled.com, Tab") << "untitled.com" << false << true;
    QTest::newRow("UNTITLED.COM, Tab") << "UNTITLED.COM" << false << true;
    QTest::newRow("a real server, clicked: typing goes in where clicked") << "ftp.gamma.net" << true << false;
}

void TestDetailPane::testFocusSelectsPlaceholderServer()
{
    QFETCH(QString, server);
    QFETCH(bool, byClick);
    QFETCH(bool, replaced);

    ListBox* list = m_window->boxDomains();
    // The record and the list cell are both set by hand, so the pane loads the planted server when
    // gamma.net is selected.
    record("gamma.net").ftpServer = server;
    list->setCell(rowOf("gamma.net"), DomainRow::FtpServer, server);
    selectOnly({"gamma.net"});
    editFieldSelector* field = m_window->fldServer();
    QCOMPARE(field->text(), server);

    focusDomainList();
    if (byClick) {
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    } else {
        QTest::keyClick(list, Qt::Key_Tab);
    }
    // The failure message names whichever widget has focus instead of the field.
    QTRY_VERIFY2(field->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));
    QCOMPARE(field->selectedText(), replaced ? server : QString());

    QTest::keyClicks(field, QStringLiteral("ftp.new.com"));
    const QString text = field->text();
    if (replaced)
        QCOMPARE(text, QStringLiteral("ftp.new.com"));
    else
        QCOMPARE(text.size(), server.size() + 11);
    // The result must reach both the record and the list cell, whichever way the text came in.
    QCOMPARE(record("gamma.net").ftpServer, text);
    QCOMPARE(list->Cell(rowOf("gamma.net"), DomainRow::FtpServer), text);
}

void TestDetailPane::testKeysStayInTheFields()
{
    selectOnly({"alpha.com"});
    // The loop covers the registrar, expiry and notes fields. Each is focused in an active window
    // first, so the key goes to it and not to the list.
    for (QWidget* field : QList<QWidget*>{m_window->fldRegistrar(), m_window->fldExpires(), m_window->fldNotes()}) {
        field->activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // "d" would jump the list to delta.io through its type-ahead.
        QTest::keyClicks(field, QStringLiteral("d"));
        // The list must stay on alpha.com, and the pane must keep showing it.
        QCOMPARE(m_window->boxDomains()->ListIndex(), rowOf("alpha.com"));
        QCOMPARE(m_window->detailPane()->record(), &record("alpha.com"));
    }
}

void TestDetailPane::testExpiryDisplay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("alarm");
    // "-" means no check of the mark, used where the text is no date, and an empty note means the
    // problem label stays hidden.
    QTest::addColumn<QString>("mark"); // the row's expired mark afterwards; "-" unchanged
    QTest::addColumn<QString>("note"); // empty: hidden
    QTest::newRow("later date") << "2027-01-01"
                                << "Expires:" << false << ""
                                << "";
    // The date equal to the fake "now" counts as expired.
    QTest::newRow("today counts as expired") << "2026-06-15"
                                             << "EXPIRED:" << true << "expired"
                                             << "";
    QTest::newRow("two-digit year is 20xx") << "1/2/27"
                                            << "Expires:" << false << ""
                                            << "";
    QTest::newRow("month name") << "14 Aug 2025"
                                << "EXPIRED:" << true << "expired"
                                << "";
    // "Not Found" is matched in any letter case. It is alarmed but gets its own note, not the
    // format note.
    QTest::newRow("not found") << "not FOUND"
                               << "Expires:" << true << "-"
                               << "You might check the WhoIs Results";
    QTest::newRow("not a date") << "soon"
                                << "Expires:" << true << "-"
                                << "Invalid format. Fix before syncing to Calendar";
    // Digits from an input method are no date: kept as typed, never a year in the millions.
    QTest::newRow("full-width year") << QString::fromUtf8("14.08.２０１９")
                                     << "Expires:" << true << "-"
                                     << "Invalid format. Fix before syncing to Calendar";
}

void TestDetailPane::testExpiryDisplay()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(bool, alarm);
    QFETCH(QString, mark);
    QFETCH(QString, note);
    selectOnly({"alpha.com"});
    const int row = rowOf("alpha.com");
    // setText is enough, without typing, so the display rules react to any change of the field's
    // text.
    m_window->fldExpires()->setText(text);
    QCOMPARE(m_window->lblExpires()->text(), label);
    const QColor labelColour = m_window->lblExpires()->palette().color(QPalette::WindowText);
    const QColor fieldColour = m_window->fldExpires()->palette().color(QPalette::Text);
    // The label and the field text must both take the alarm colour, and only when alarm is set;
    // any other colour counts as no alarm.
    QCOMPARE(labelColour == QColor(0x931315), alarm);
    QCOMPARE(fieldColour == QColor(0x931315), alarm);
    if (mark != QLatin1String("-"))
        QCOMPARE(m_window->boxDomains()->CellTag(row, DomainRow::ExpiredMark).toString(), mark);
    QCOMPARE(m_window->fldDateProblem()->isVisible(), !note.isEmpty());
    if (!note.isEmpty())
        QCOMPARE(m_window->fldDateProblem()->text(), note);
    // The text is stored as typed, even when it is invalid or gets another display.
    QCOMPARE(record("alpha.com").expiration, text); // stored as typed

    // Loading a domain whose date has passed since the list was filled marks it at once.
    selectOnly({"beta.org"});
    QCOMPARE(m_window->lblExpires()->text(), QStringLiteral("EXPIRED:"));
    QCOMPARE(m_window->boxDomains()->CellTag(rowOf("beta.org"), DomainRow::ExpiredMark).toString(),
             QStringLiteral("expired"));
}

void TestDetailPane::testDayKeys_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("expected"); // invalid: the key is the field's
    // Each of the four locales gets seven rows, and one extra full-width row follows, for 29 in
    // all.
    for (const char* locale : {"en_US", "en_GB", "de_DE", "sk_SK"}) {
        const QString l = QString::fromLatin1(locale);
        // The field holds the date as the program showed it.
        QTest::addRow("%s up from the locale's own form", locale)
            << l << DateText::toDisplay(QDate(2031, 1, 5), QLocale(l)) << int(Qt::Key_Up) << QDate(2031, 1, 6);
        QTest::addRow("%s down from the locale's own form", locale)
            << l << DateText::toDisplay(QDate(2031, 2, 1), QLocale(l)) << int(Qt::Key_Down) << QDate(2031, 1, 31);
        QTest::addRow("%s up over the year end", locale) << l << "2026-12-31" << int(Qt::Key_Up) << QDate(2027, 1, 1);
        QTest::addRow("%s down over a month end", locale)
            << l << "2027-03-01" << int(Qt::Key_Down) << QDate(2027, 2, 28);
        QTest::addRow("%s down into leap day", locale) << l << "2028-03-01" << int(Qt::Key_Down) << QDate(2028, 2, 29);
        // Stepping must work on dates past 2038 as well.
        QTest::addRow("%s up past 2038", locale) << l << "2038-12-31" << int(Qt::Key_Up) << QDate(2039, 1, 1);
        QTest::addRow("%s no date", locale) << l << "Not Found" << int(Qt::Key_Up) << QDate();
    }
    QTest::newRow("full-width digits are no date")
        << "en_GB" << QString::fromUtf8("14.08.２０１９") << int(Qt::Key_Up) << QDate();
}

void TestDetailPane::testDayKeys()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QDate, expected);
    // The default locale is set before the selection, so the pane loads the domain with that date
    // form.
    QLocale::setDefault(QLocale(locale));
    selectOnly({"alpha.com"});
    editFieldSelector* field = m_window->fldExpires();
    field->setText(text);
    // changed is cleared after setText, so the check below sees only what the key press did.
    m_window->changed = false;
    field->setFocus();
    QTest::keyClick(field, Qt::Key(key), Qt::ControlModifier);
    if (!expected.isValid()) {
        // With no date in the field, Ctrl+arrow must leave the text exactly as it was.
        QCOMPARE(field->text(), text);
        return;
    }
    const QString shown = field->text();
    QVERIFY2(shown.contains(QString::number(expected.year())), qPrintable(shown)); // four-digit year
    QCOMPARE(DateText::parse(shown), std::optional<QDate>(expected));
    // After a step the whole new date is selected, and the record holds the same text the field
    // shows.
    QCOMPARE(field->selectedText(), shown);
    QCOMPARE(record("alpha.com").expiration, shown);
    QVERIFY(m_window->changed);

    // Without Ctrl the arrow is the field's own.
    QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(field->text(), shown);
}

void TestDetailPane::testCalendarButton_data()
{
    QTest::addColumn<QString>("text");
    // shownFirst is the month the picker opens on, as its first day; expected is the date the
    // field should end with, invalid for cancel.
    QTest::addColumn<int>("forward"); // ">" presses
    QTest::addColumn<int>("day");     // 0: cancel with Escape
    QTest::addColumn<QDate>("shownFirst");
    QTest::addColumn<QDate>("expected");
    // Under the German default set below, "3/12/2030" still opens March 2030, so the slash form is
    // read month first.
    QTest::newRow("date in the field") << "3/12/2030" << 0 << 14 << QDate(2030, 3, 1) << QDate(2030, 3, 14);
    QTest::newRow("two months on") << "2023-05-05" << 2 << 20 << QDate(2023, 5, 1) << QDate(2023, 7, 20);
    QTest::newRow("past 2038") << "2041-05-01" << 0 << 20 << QDate(2041, 5, 1) << QDate(2041, 5, 20);
    QTest::newRow("over the year end") << "2039-12-24" << 1 << 2 << QDate(2039, 12, 1) << QDate(2040, 1, 2);
    // With no date in the field, the picker opens on the fake today's month, June 2026.
    QTest::newRow("no date opens today") << "Not Found" << 0 << 30 << QDate(2026, 6, 1) << QDate(2026, 6, 30);
    QTest::newRow("cancel") << "2027-03-12" << 0 << 0 << QDate(2027, 3, 1) << QDate();
}

void TestDetailPane::testCalendarButton()
{
    QFETCH(QString, text);
    QFETCH(int, forward);
    QFETCH(int, day);
    QFETCH(QDate, shownFirst);
    QFETCH(QDate, expected);
    // The German locale means the shown date must be German, and the test compares it through
    // toDisplay rather than a fixed string.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    selectOnly({"alpha.com"});
    m_window->fldExpires()->setText(text);
    m_window->changed = false;

    // The lambda is copied with all captured values, because it runs later, from the picker's
    // modal loop.
    whenPickerOpens([=](winCalendar* picker) {
        QCOMPARE(QDate(picker->shownYear(), picker->shownMonth(), 1), shownFirst);
        for (int i = 0; i < forward; ++i)
            QTest::mouseClick(picker->findChild<QWidget*>(QStringLiteral("NextMonthButton")), Qt::LeftButton);
        if (day == 0) {
            QTest::keyClick(picker, Qt::Key_Escape);
            return;
        }
        // Every one of the 42 day buttons whose caption equals the wanted day number gets a click.
        for (int i = 0; i < 42; ++i)
            if (picker->calButton(i)->caption == QString::number(day))
                QTest::mouseClick(picker->calButton(i), Qt::LeftButton, {}, QPoint(5, 5));
    });
    QTest::mouseClick(m_window->btnCalendar(), Qt::LeftButton, {}, QPoint(5, 5));

    // Cancel with Escape must leave both the text and the changed flag alone.
    if (!expected.isValid()) {
        QCOMPARE(m_window->fldExpires()->text(), text);
        QVERIFY(!m_window->changed);
        return;
    }
    QCOMPARE(m_window->fldExpires()->text(), DateText::toDisplay(expected));
    // The record is parsed instead of compared as text, because it holds the date in the shown
    // form.
    QCOMPARE(DateText::parse(record("alpha.com").expiration), std::optional<QDate>(expected));
    QVERIFY(m_window->changed);
}

void TestDetailPane::testDatesInTheLocalesOwnForm_data()
{
    QTest::addColumn<QString>("locale");
    // The seven locales are one row each, so each locale's date form is tested on a new window.
    for (const char* locale : {"en_US", "en_GB", "fr_FR", "de_DE", "ja_JP", "sk_SK", "hu_HU"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void TestDetailPane::testDatesInTheLocalesOwnForm()
{
    // The field shows dates the user's way; every path that reads it back must see the same day.
    QFETCH(QString, locale);
    // written stays the locale the pane uses, so each expected text is built with it.
    const QLocale written(locale);
    QLocale::setDefault(written);
    selectOnly({"alpha.com"});
    editFieldSelector* field = m_window->fldExpires();
    // The ISO start date is stored as given, but after a pick the field shows the locale's own
    // form; the steps below must parse that form.
    field->setText(QStringLiteral("2030-12-20"));
    m_window->changed = false;

    // Pick 5 January 2031, then press the button again: it opens on January with the 5th marked.
    whenPickerOpens([](winCalendar* picker) {
        // One press on the next-month button moves from December 2030 to January 2031, and the
        // first button captioned "5" is clicked, then the loop stops.
        QTest::mouseClick(picker->findChild<QWidget*>(QStringLiteral("NextMonthButton")), Qt::LeftButton);
        for (int i = 0; i < 42; ++i)
            if (picker->calButton(i)->caption == QLatin1String("5")) {
                QTest::mouseClick(picker->calButton(i), Qt::LeftButton, {}, QPoint(5, 5));
                break;
            }
    });
    QTest::mouseClick(m_window->btnCalendar(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(field->text(), DateText::toDisplay(QDate(2031, 1, 5), written));
    QDate shownAgain;
    QString marked;
    // Captured by reference, so the values set inside the modal loop can be checked after the
    // click returns.
    whenPickerOpens([&](winCalendar* picker) {
        shownAgain = QDate(picker->shownYear(), picker->shownMonth(), 1);
        for (int i = 0; i < 42; ++i)
            if (picker->calButton(i)->isSelected)
                marked = picker->calButton(i)->caption;
        QTest::keyClick(picker, Qt::Key_Escape);
    });
    QTest::mouseClick(m_window->btnCalendar(), Qt::LeftButton, {}, QPoint(5, 5));
    // The picker must reopen on the month and day the field now holds, which means it reads the
    // locale's own form back.
    QCOMPARE(shownAgain, QDate(2031, 1, 1));
    QCOMPARE(marked, QStringLiteral("5"));

    // The day keys step from the day shown, and the record keeps what the field shows.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(field->text(), DateText::toDisplay(QDate(2031, 1, 6), written));
    QTest::keyClick(field, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Down, Qt::ControlModifier);
    // 5 January plus one is the 6th, and two steps down make the 4th.
    QCOMPARE(field->text(), DateText::toDisplay(QDate(2031, 1, 4), written));
    QCOMPARE(record("alpha.com").expiration, field->text());
    QCOMPARE(DateText::parse(record("alpha.com").expiration), std::optional<QDate>(QDate(2031, 1, 4)));
    QVERIFY(m_window->changed);

    // Expired by the day shown. "Now" is 15 June 2026: 7 March has passed (3 July would not have),
    // 3 December has not (12 March would have).
    const int row = rowOf("alpha.com");
    // Each day is checked as a pair with its expected state, and the expired mark is empty for a
    // date still to come.
    for (const auto& [day, expired] : {std::pair(QDate(2026, 3, 7), true), std::pair(QDate(2026, 12, 3), false)}) {
        field->setText(DateText::toDisplay(day, written));
        QCOMPARE(m_window->lblExpires()->text(), expired ? QStringLiteral("EXPIRED:") : QStringLiteral("Expires:"));
        QCOMPARE(field->palette().color(QPalette::Text) == QColor(0x931315), expired);
        QCOMPARE(m_window->boxDomains()->CellTag(row, DomainRow::ExpiredMark).toString(),
                 expired ? QStringLiteral("expired") : QString());
    }
}

void TestDetailPane::testShowPasswords()
{
    selectOnly({"alpha.com"});
    // The menu item's text toggles between "Show Passwords" and "Hide Passwords", and dispatch
    // returns true when the command is handled.
    QAction* item = Menu::instance()->item(QStringLiteral("viewPasswords"));
    QCOMPARE(item->text(), QStringLiteral("Show Passwords"));
    QCOMPARE(m_window->fldPassword()->echoMode(), QLineEdit::Password);
    QVERIFY(CommandRouter::dispatch(QStringLiteral("viewPasswords")));
    QCOMPARE(item->text(), QStringLiteral("Hide Passwords"));
    QCOMPARE(m_window->fldPassword()->echoMode(), QLineEdit::Normal);
    // Showing survives a change of domain, and is no change of the library.
    selectOnly({"delta.io"});
    QCOMPARE(m_window->fldPassword()->echoMode(), QLineEdit::Normal);
    QVERIFY(CommandRouter::dispatch(QStringLiteral("viewPasswords")));
    QCOMPARE(item->text(), QStringLiteral("Show Passwords"));
    QCOMPARE(m_window->fldPassword()->echoMode(), QLineEdit::Password);
    QVERIFY(!m_window->changed);
}

void TestDetailPane::testGridsFollowTheShownDomain()
{
    selectOnly({"alpha.com"});
    dclistbox* emails = m_window->boxEmails();
    // alpha.com's email text holds two entries, so there are two rows. Its password "s3cr3t" has
    // six characters and shows as six 0x2022 characters.
    QCOMPARE(emails->ListCount(), 2);
    QCOMPARE(emails->Cell(0, 0), QStringLiteral("info@alpha.com"));
    QCOMPARE(emails->Cell(0, 2), QString(6, QChar(0x2022)));
    QCOMPARE(m_window->boxDNS()->ListCount(), 2);

    // "Show Passwords" reaches the grids too, an open password editor included.
    emails->EditCell(0, 2);
    QVERIFY(emails->ActiveCell());
    QCOMPARE(emails->ActiveCell()->echoMode(), QLineEdit::Password);
    QVERIFY(CommandRouter::dispatch(QStringLiteral("viewPasswords")));
    QCOMPARE(emails->ActiveCell()->echoMode(), QLineEdit::Normal);
    // After the editor closes with false, the cell shows the plain password because passwords are
    // now shown.
    emails->closeOpenEditor(false);
    QCOMPARE(emails->Cell(0, 2), QStringLiteral("s3cr3t"));
    // changed is cleared here, so the last check covers only the second toggle and the later
    // selections.
    m_window->changed = false;
    QVERIFY(CommandRouter::dispatch(QStringLiteral("viewPasswords")));
    QCOMPARE(emails->Cell(0, 2), QString(6, QChar(0x2022)));

    selectOnly({"delta.io"});
    // delta.io was seeded without emails or DNS, so both grids empty out instead of keeping
    // alpha.com's rows.
    QCOMPARE(emails->ListCount(), 0);
    QCOMPARE(m_window->boxDNS()->ListCount(), 0);
    selectOnly({});
    // With nothing selected, the email grid must be disabled.
    QVERIFY(!emails->isEnabled());
    QVERIFY(!m_window->changed);
}

void TestDetailPane::testSplitterRemembersNotesHeight()
{
    selectOnly({"alpha.com"});
    // The notes height is read after the load, so the splitter's MouseUp saves whatever height the
    // pane laid out.
    const int notes = m_window->fldNotes()->height();
    // The signal is emitted directly, with no real drag, so the test checks only the save path to
    // the record and the list's SliderOffset column.
    emit m_window->Splitter2()->MouseUp(0, 0);
    QCOMPARE(record("alpha.com").horSliderOffset, QString::number(notes));
    QCOMPARE(m_window->boxDomains()->Cell(rowOf("alpha.com"), DomainRow::SliderOffset), QString::number(notes));
    QVERIFY(m_window->changed);
}

// QTEST_MAIN supplies main, creates the QApplication the widgets need, and runs every private
// slot. The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDetailPane)
#include "TestDetailPane.moc"
