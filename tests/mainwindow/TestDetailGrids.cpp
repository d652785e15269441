/*
 * Drives the main window's six detail grids through a GridFixture: each test shows a domain record
 * by index, types, drags or clicks in a grid, then checks the grid cells, the record field read
 * back through DetailGrids::recordField, the matching cell or cell tag of that domain's row in the
 * domain list, and the window's changed flag. Data-driven tests pair a grid with a row, a column
 * and the expected serialized text, so one test body covers every grid. Questions are answered in
 * advance with UserMessages::queueAnswer, and OpenUrl records the URLs it was asked to open so
 * they can be compared. One test follows an edit into the library file by firing the write timer
 * and decoding the file with the configured key.
 */
#include "TestGridFixture.h"

#include "platform/ClickLabel.h"
#include "platform/ModeTimer.h"
#include "platform/OpenUrl.h"
#include "controls/AutoButton.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "store/GridTexts.h"
#include "store/LibraryFile.h"
#include "support/FakeClock.h"

#include <QFile>
#include <QHash>
#include <QImage>

#include <QTest>

using Grid = DetailGrids::Grid;
// Lets QTest::addColumn<Grid> and QFETCH carry the grid enum as a data-table column type.
Q_DECLARE_METATYPE(DetailGrids::Grid)

namespace
{
// The masked form of a three-character password, such as the "new" typed in
// testPasswordEditorHoldsTheRealPassword.
const QString Bullets3 = QString(3, QChar(0x2022));
} // namespace

// The six grids of the real main window: loading a record, writing every edit back into that
// same record, passwords kept out of sight, reordering.
class TestDetailGrids : public QObject
{
    Q_OBJECT

private slots:
    // Every test function and every data row gets a fresh fixture from init, and cleanup deletes
    // it, so records, grids and the changed flag never carry over.
    void init();
    void cleanup();

    void testLoadFillsEveryGrid();
    void testClearEmptiesAndDisables();
    // QTest runs the matching test once for each row this slot adds.
    void testTypingStoresTheWholeGrid_data();
    void testTypingStoresTheWholeGrid();
    void testSeparatorInAValueSurvivesReload();
    void testPasswordEditorHoldsTheRealPassword();
    void testEscapePutsBackTheFirstText_data();
    void testEscapePutsBackTheFirstText();
    void testEditsGoToTheLoadedRecordNotTheSelection();
    void testReorderIsStoredInItsOwnRecord();
    void testLoginNamesAndDnsServersAreLearned();
    void testPlusAndMinusLabels();
    void testMinusStaysPressedWhileAsking();
    void testEveryBarServesItsOwnGrid_data();
    void testEveryBarServesItsOwnGrid();
    void testSendEmailOpensOnlyPlainAddresses();

private:
    // Returns the serialized text of one grid's field in record index, the same mapping used on
    // the saved file, so tests compare raw stored text rather than cells.
    QString stored(int index, Grid grid);
    // Owned by the test object: created in init, deleted and reset to null in cleanup.
    GridFixture* f = nullptr;
};

void TestDetailGrids::init()
{
    f = new GridFixture;
}

void TestDetailGrids::cleanup()
{
    delete f;
    f = nullptr;
}

QString TestDetailGrids::stored(int index, Grid grid)
{
    return DetailGrids::recordField(f->record(index), grid);
}

void TestDetailGrids::testLoadFillsEveryGrid()
{
    f->show(1);
    // Record index 1 is the domain with id 101 (alpha.com); tests refer to it by index or by that
    // id.
    QCOMPARE(f->grids()->recordId(), QStringLiteral("101"));
    QCOMPARE(f->column(DetailGrids::Emails, 0), (QStringList{"a@alpha.com", "b@alpha.com"}));
    // Passwords are masked, one bullet per character; the real one lives in the cell tag.
    QCOMPARE(f->column(DetailGrids::Emails, 2), (QStringList{QString(7, QChar(0x2022)), QString()}));
    QCOMPARE(f->grids()->password(DetailGrids::Emails, 0), QStringLiteral("mail-pw"));
    QCOMPARE(f->column(DetailGrids::Logins, 3), (QStringList{"https://alpha.com:2083", "alpha.com/wp-admin"}));
    QCOMPARE(f->column(DetailGrids::Databases, 5), QStringList{"wp_"});
    QCOMPARE(f->column(DetailGrids::Dns, 0), (QStringList{"ns1.host.net", "ns2.host.net"}));
    QCOMPARE(f->column(DetailGrids::Subdomains, 0), (QStringList{"www", "mail"}));
    // The owner grid always has eleven rows of labels, even though record 1 stores only three
    // filled owner lines; the fourth value is therefore empty.
    QCOMPARE(f->column(DetailGrids::Owner, 0).size(), 11);
    QCOMPARE(f->column(DetailGrids::Owner, 1).mid(0, 4), (QStringList{"Ann Alpha", "ann@alpha.com", "555-0100", ""}));
    // After a load every grid is enabled; testClearEmptiesAndDisables checks the opposite.
    for (int g = 0; g < DetailGrids::GridCount; ++g)
        QVERIFY(f->box(Grid(g))->isEnabled());
    QVERIFY(f->window->loginsActionBar()->isEnabled());
    QVERIFY(!f->window->changed); // loading is no edit

    // Shown, the clear values appear, and hiding masks them again.
    f->window->showPasswords = true;
    // The window flag and the grids' mode are set separately here; testEscapePutsBackTheFirstText
    // goes through doShowPasswords instead.
    f->grids()->setPasswordsShown(true);
    QCOMPARE(f->column(DetailGrids::Logins, 2), (QStringList{"cp-secret", "blog-pw"}));
    f->window->showPasswords = false;
    f->grids()->setPasswordsShown(false);
    // "cp-secret" has nine characters and "blog-pw" seven, hence nine and seven bullets once
    // hidden again.
    QCOMPARE(f->column(DetailGrids::Logins, 2), (QStringList{QString(9, QChar(0x2022)), QString(7, QChar(0x2022))}));
    QVERIFY(!f->window->changed);

    // Another domain replaces everything; a short owner text leaves the other lines empty.
    f->show(2);
    // Record 2 (beta.org) has no e-mails and a single login named Panel, so the grids shrink
    // rather than keep rows from alpha.com.
    QCOMPARE(f->column(DetailGrids::Emails, 0), QStringList{});
    QCOMPARE(f->column(DetailGrids::Logins, 0), QStringList{"Panel"});
    QCOMPARE(f->column(DetailGrids::Owner, 1), QStringList(11, QString()));
}

void TestDetailGrids::testClearEmptiesAndDisables()
{
    f->show(1);
    // Clearing drops the record id, so later write-backs find no target.
    f->grids()->clear();
    QCOMPARE(f->grids()->recordId(), QString());
    for (int g = 0; g < DetailGrids::GridCount; ++g)
        QVERIFY(!f->box(Grid(g))->isEnabled());
    QCOMPARE(f->box(DetailGrids::Logins)->ListCount(), 0);
    // Column 0 keeps the owner labels after a clear; only the value column is blanked.
    QCOMPARE(f->column(DetailGrids::Owner, 0).first(), QStringLiteral("Name"));
    QCOMPARE(f->column(DetailGrids::Owner, 1), QStringList(11, QString()));
    // Nothing shown: a write-back has nowhere to go and touches nothing.
    f->grids()->writeBack(DetailGrids::Emails);
    QVERIFY(!f->window->changed);
    // The untouched stored form: entries joined by "<--==-->", fields joined by "|", and an empty
    // trailing field for the missing password.
    QCOMPARE(f->record(1).emails, QStringLiteral("a@alpha.com|ann|mail-pw<--==-->b@alpha.com|bob|"));
}

void TestDetailGrids::testTypingStoresTheWholeGrid_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("domainCell"); // the domain row's slot: a cell (>= 0) or a tag (-1 - tag)

    // The expected text is the whole serialized grid after typing, not the one cell: e-mail and
    // login fields join with "|", DNS entries with "[.DNS.]", sub-domains with "[.SUBD.]", owner
    // lines with "[.OWN.]".
    QTest::newRow("e-mail user") << DetailGrids::Emails << 1 << 1 << "bo"
                                 << "a@alpha.com|ann|mail-pw<--==-->b@alpha.com|bo|" << int(DomainRow::Emails);
    // Logins, databases, sub-domains and owner are kept in domain-row cell tags, encoded as -1 -
    // tag; a tag of 0 becomes -1 and decodes back as -1 - (-1) = 0.
    QTest::newRow("login URL") << DetailGrids::Logins << 0 << 3 << "x.org"
                               << "cPanel|admin|cp-secret|x.org<--==-->Blog|editor|blog-pw|alpha.com/wp-admin"
                               << -1 - int(DomainRow::Logins);
    QTest::newRow("database prefix") << DetailGrids::Databases << 0 << 5 << "shop_"
                                     << "db.alpha.com|dbuser|db-pw|shop|MySQL|shop_" << -1 - int(DomainRow::Databases);
    QTest::newRow("DNS server") << DetailGrids::Dns << 1 << 0 << "ns3.host.net"
                                << "ns1.host.net[.DNS.]ns3.host.net" << int(DomainRow::Dns);
    QTest::newRow("sub-domain") << DetailGrids::Subdomains << 0 << 0 << "ftp"
                                << "ftp[.SUBD.]mail" << -1 - int(DomainRow::Subdomains);
    // Row 10 is the eleventh owner line, so the stored text becomes the three loaded lines, seven
    // empty ones and "NZ": eight separators after the phone plus two before it make ten.
    QTest::newRow("owner country writes all eleven lines")
        << DetailGrids::Owner << 10 << 1 << "NZ"
        << "Ann Alpha[.OWN.]ann@alpha.com[.OWN.]555-0100" + QStringLiteral("[.OWN.]").repeated(8) + "NZ"
        << -1 - int(DomainRow::Owner);
}

void TestDetailGrids::testTypingStoresTheWholeGrid()
{
    QFETCH(Grid, grid);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, domainCell);
    f->show(1);
    // Only the first character goes through the fixture; the check right after it proves storage
    // happens per keystroke, before the editor closes.
    f->type(grid, row, column, typed.left(1));
    // Every keystroke is stored at once, before the edit ends.
    QVERIFY(f->window->changed);
    QVERIFY(stored(1, grid).contains(typed.left(1)));
    // The rest is typed into the editor that type left open.
    QTest::keyClicks(f->box(grid)->ActiveCell(), typed.mid(1));
    QCOMPARE(stored(1, grid), text);
    // Ending the edit must leave the stored text exactly as the keystrokes wrote it.
    f->finishEdit(grid);
    QCOMPARE(stored(1, grid), text);
    const ListBox* domains = f->window->boxDomains();
    const int domainRow = f->rowOf("101");
    // A non-negative domainCell is a visible cell index; a negative one is decoded back into a tag
    // index.
    QCOMPARE(domainCell >= 0 ? domains->Cell(domainRow, domainCell) : domains->CellTag(domainRow, -1 - domainCell).toString(),
             text);
    // The other records are untouched.
    QCOMPARE(stored(2, grid), grid == DetailGrids::Logins ? QStringLiteral("Panel|beta|beta-pw|beta.org") : QString());
}

void TestDetailGrids::testSeparatorInAValueSurvivesReload()
{
    f->show(1);
    f->window->showPasswords = true;
    f->grids()->setPasswordsShown(true);
    // Passwords are shown so the typed password goes into the cell as plain text.
    f->type(DetailGrids::Logins, 0, 2, QStringLiteral("ab|cd"));
    f->finishEdit(DetailGrids::Logins);
    f->type(DetailGrids::Dns, 0, 0, QStringLiteral("odd[.DNS.]entry"));
    f->finishEdit(DetailGrids::Dns);
    // Switching to record 2 and back reloads every grid from the stored text, so the separators
    // typed into values must come back inside their values, unsplit.
    f->show(2);
    f->show(1);
    QCOMPARE(f->grids()->password(DetailGrids::Logins, 0), QStringLiteral("ab|cd"));
    // The URL column is unchanged, so the "|" in the password did not shift the later login
    // fields.
    QCOMPARE(f->column(DetailGrids::Logins, 3), (QStringList{"https://alpha.com:2083", "alpha.com/wp-admin"}));
    QCOMPARE(f->column(DetailGrids::Dns, 0), (QStringList{"odd[.DNS.]entry", "ns2.host.net"}));
    // The grids whose values hold no separator are written exactly as before.
    QCOMPARE(f->record(1).subdomains, QStringLiteral("www[.SUBD.]mail"));
}

void TestDetailGrids::testPasswordEditorHoldsTheRealPassword()
{
    f->show(1);
    dclistbox* logins = f->box(DetailGrids::Logins);
    f->bringForward(DetailGrids::Logins);
    // With passwords hidden, the editor opens on the real password from the cell tag, not on the
    // bullets, and echoes in Password mode.
    logins->Edit(1, 2);
    QLineEdit* editor = logins->ActiveCell();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("blog-pw"));
    QCOMPARE(editor->echoMode(), QLineEdit::Password);
    // Leaving without typing keeps the password and masks the cell again; nothing is stored.
    f->finishEdit(DetailGrids::Logins);
    QCOMPARE(f->grids()->password(DetailGrids::Logins, 1), QStringLiteral("blog-pw"));
    QCOMPARE(logins->Cell(1, 2), QString(7, QChar(0x2022)));
    QVERIFY(!f->window->changed);
    // Typing stores the real characters, never bullets.
    f->type(DetailGrids::Logins, 1, 2, QStringLiteral("new"));
    f->finishEdit(DetailGrids::Logins);
    QVERIFY(f->record(1).logins.endsWith(QStringLiteral("|editor|new|alpha.com/wp-admin")));
    // Three bullets, one for each character of "new".
    QCOMPARE(logins->Cell(1, 2), Bullets3);
    // The editor follows the show/hide command while it is open.
    logins->Edit(1, 2);
    f->window->showPasswords = true;
    f->grids()->setPasswordsShown(true);
    QCOMPARE(logins->ActiveCell()->echoMode(), QLineEdit::Normal);
    f->finishEdit(DetailGrids::Logins);
    QCOMPARE(logins->Cell(1, 2), QStringLiteral("new"));
}

void TestDetailGrids::testEscapePutsBackTheFirstText_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("shown"); // passwords shown; hidden ones are opened as Return opens them
    QTest::addColumn<QString>("first");

    QTest::newRow("e-mail password") << DetailGrids::Emails << 0 << 2 << true << "mail-pw";
    // An empty first text must also be put back by Escape, not just non-empty ones.
    QTest::newRow("empty e-mail password") << DetailGrids::Emails << 1 << 2 << true << "";
    QTest::newRow("e-mail address") << DetailGrids::Emails << 1 << 0 << true << "b@alpha.com";
    QTest::newRow("login name") << DetailGrids::Logins << 1 << 0 << true << "Blog";
    QTest::newRow("login password") << DetailGrids::Logins << 0 << 2 << true << "cp-secret";
    // The only hidden row: it is opened through Edit rather than a double-click.
    QTest::newRow("login password, hidden") << DetailGrids::Logins << 1 << 2 << false << "blog-pw";
    QTest::newRow("login URL") << DetailGrids::Logins << 0 << 3 << true << "https://alpha.com:2083";
    QTest::newRow("database password") << DetailGrids::Databases << 0 << 2 << true << "db-pw";
    QTest::newRow("database type") << DetailGrids::Databases << 0 << 4 << true << "MySQL";
    QTest::newRow("DNS server") << DetailGrids::Dns << 1 << 0 << true << "ns2.host.net";
    QTest::newRow("sub-domain") << DetailGrids::Subdomains << 0 << 0 << true << "www";
    QTest::newRow("owner phone") << DetailGrids::Owner << 2 << 1 << true << "555-0100";
}

void TestDetailGrids::testEscapePutsBackTheFirstText()
{
    QFETCH(Grid, grid);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, shown);
    QFETCH(QString, first);
    // Only the password column of grids that have one keeps a tag with the real text, so only
    // those rows check the tag.
    const bool password = DetailGrids::hasPasswordColumn(grid) && column == DetailGrids::PasswordColumn;
    f->show(1);
    if (shown)
        f->window->doShowPasswords();
    QCOMPARE(f->window->showPasswords, shown);
    // The owner grid writes all eleven lines, the same content as the shorter text it loaded.
    const QString padding = grid == DetailGrids::Owner ? QStringLiteral("[.OWN.]").repeated(8) : QString();
    // For the owner grid, the loaded text has three lines, but after an edit the grid writes all
    // eleven, so eight empty lines are appended to what Escape must restore.
    const QString before = stored(1, grid) + padding;
    const QString shownBefore = f->box(grid)->Cell(row, column);

    dclistbox* list = f->box(grid);
    f->bringForward(grid);
    // Visible cells are opened the way a user would, by double-clicking the centre of the cell.
    if (shown) {
        const QRect cell = list->visualRect(list->model()->index(row, column));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    } else {
        list->Edit(row, column);
    }
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    QCOMPARE(list->ActiveRow, row);
    QCOMPARE(list->ActiveColumn, column);
    QCOMPARE(editor->text(), first);
    QTest::keyClicks(editor, QStringLiteral("typed")); // over the selected text
    QVERIFY(stored(1, grid).contains(QLatin1String("typed"))); // every keystroke is stored
    QTest::keyClick(editor, Qt::Key_Escape);
    // Polls the event loop, since the editor may close only after the Escape has been processed.
    QTRY_VERIFY(!list->isEditing());

    // The cell, the password tag, the record and the domain row agree on the first text again.
    QCOMPARE(list->Cell(row, column), shownBefore);
    if (password)
        QCOMPARE(f->grids()->password(grid, row), first);
    QCOMPARE(stored(1, grid), before);
    const ListBox* domains = f->window->boxDomains();
    const int domainRow = f->rowOf("101");
    // The same split as in the typing test: e-mails and DNS sit in visible domain-row cells, the
    // other grids in cell tags.
    switch (grid) {
    case DetailGrids::Emails:
        QCOMPARE(domains->Cell(domainRow, DomainRow::Emails), before);
        break;
    case DetailGrids::Dns:
        QCOMPARE(domains->Cell(domainRow, DomainRow::Dns), before);
        break;
    case DetailGrids::Logins:
        QCOMPARE(domains->CellTag(domainRow, DomainRow::Logins).toString(), before);
        break;
    case DetailGrids::Databases:
        QCOMPARE(domains->CellTag(domainRow, DomainRow::Databases).toString(), before);
        break;
    case DetailGrids::Subdomains:
        QCOMPARE(domains->CellTag(domainRow, DomainRow::Subdomains).toString(), before);
        break;
    case DetailGrids::Owner:
        QCOMPARE(domains->CellTag(domainRow, DomainRow::Owner).toString(), before);
        break;
    }

    // And so does the file the next save writes, once the user pauses.
    pauseTyping();
    f->window->tmrWrite_Action();
    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // LibraryFile::read returns an optional; an empty one means the written file could not be
    // decoded with the configured key.
    const auto data = LibraryFile::read(file.readAll(), BlowfishCipher(AppConfig::libraryKey()));
    QVERIFY(data.has_value());
    // The saved domain is found by its id, not by its position in the list.
    const auto saved = std::find_if(data->domains.cbegin(), data->domains.cend(),
                                    [](const qvryDomain& d) { return d.id == QLatin1String("101"); });
    QVERIFY(saved != data->domains.cend());
    QCOMPARE(DetailGrids::recordField(*saved, grid), before);
}

void TestDetailGrids::testEditsGoToTheLoadedRecordNotTheSelection()
{
    f->show(1);
    // No finishEdit follows, so the sub-domain editor is still open when the selection changes.
    f->type(DetailGrids::Subdomains, 1, 0, QStringLiteral("smtp"));
    f->window->changed = false;
    // Another domain is chosen while the cell is still open: the edit ends in alpha.com.
    f->window->boxDomains()->setListIndex(f->rowOf("103"));
    QCOMPARE(f->grids()->recordId(), QStringLiteral("103"));
    // The typed "smtp" replaced "mail" in record 1, while record 3 kept no sub-domains.
    QCOMPARE(f->record(1).subdomains, QStringLiteral("www[.SUBD.]smtp"));
    QCOMPARE(f->record(3).subdomains, QString());
    QCOMPARE(f->window->boxDomains()->CellTag(f->rowOf("101"), DomainRow::Subdomains).toString(),
             QStringLiteral("www[.SUBD.]smtp"));
    QCOMPARE(f->window->boxDomains()->CellTag(f->rowOf("103"), DomainRow::Subdomains).toString(), QString());
    // Record 103 has no sub-domains, so its grid shows no rows.
    QVERIFY(f->box(DetailGrids::Subdomains)->ListCount() == 0);
}

void TestDetailGrids::testReorderIsStoredInItsOwnRecord()
{
    f->show(1);
    // Dropping row 0 at position 2, past the last row, moves cPanel after Blog.
    f->dropRows(DetailGrids::Logins, {0}, 2);
    QCOMPARE(f->column(DetailGrids::Logins, 0), (QStringList{"Blog", "cPanel"}));
    // Single mode means the store of the new order is still pending on the timer.
    QCOMPARE(f->window->tmrSetLoginsString()->mode(), int(ModeTimer::Single));
    // Another domain is shown before the re-encode delay is over: the new order still goes to
    // alpha.com, and beta.org keeps its own logins.
    f->show(2);
    QCOMPARE(f->record(1).logins,
             QStringLiteral("Blog|editor|blog-pw|alpha.com/wp-admin<--==-->cPanel|admin|cp-secret|https://alpha.com:2083"));
    QCOMPARE(f->record(2).logins, QStringLiteral("Panel|beta|beta-pw|beta.org"));
    // Once the timer turns Off it must not write the order into record 2, the one shown by then.
    QTRY_COMPARE(f->window->tmrSetLoginsString()->mode(), int(ModeTimer::Off)); // nothing left to store
    QCOMPARE(f->record(2).logins, QStringLiteral("Panel|beta|beta-pw|beta.org"));

    // Left alone, the timer stores the new order 120 ms after the drop.
    f->show(1);
    f->window->changed = false;
    // Row 1 is dropped at position 0; the stored text stays in the old order until the timer
    // fires.
    f->dropRows(DetailGrids::Dns, {1}, 0);
    QCOMPARE(f->record(1).DNS, QStringLiteral("ns1.host.net[.DNS.]ns2.host.net"));
    QTRY_COMPARE(f->record(1).DNS, QStringLiteral("ns2.host.net[.DNS.]ns1.host.net"));
    // The delayed store marks the window changed, reset just before the drop.
    QVERIFY(f->window->changed);
}

void TestDetailGrids::testLoginNamesAndDnsServersAreLearned()
{
    f->show(1);
    // Both learned lists start with an empty entry, as in the expected results.
    Globals::logins = {QString(), QStringLiteral("cPanel")};
    Globals::DNS = {QString()};
    f->type(DetailGrids::Logins, 1, 0, QStringLiteral("Plesk"));
    f->finishEdit(DetailGrids::Logins);
    // "CPANEL" is not added, since "cPanel" is already in the list; "Plesk" is appended.
    f->type(DetailGrids::Logins, 0, 0, QStringLiteral("CPANEL"));
    f->finishEdit(DetailGrids::Logins);
    f->type(DetailGrids::Dns, 0, 0, QStringLiteral("ns9.example.net"));
    f->finishEdit(DetailGrids::Dns);
    // Sub-domain values are never added to either list.
    f->type(DetailGrids::Subdomains, 0, 0, QStringLiteral("never.learned"));
    f->finishEdit(DetailGrids::Subdomains);
    QCOMPARE(Globals::logins, (QStringList{QString(), "cPanel", "Plesk"}));
    QCOMPARE(Globals::DNS, (QStringList{QString(), "ns9.example.net"}));
}

void TestDetailGrids::testPlusAndMinusLabels()
{
    f->show(1);
    f->bringForward(DetailGrids::Logins);
    f->window->changed = false;
    ClickLabel* plus = f->window->btnAddLogin();
    // The press lands at point (width, height), the label's far corner, and still adds a row.
    QTest::mouseClick(plus, Qt::LeftButton, Qt::NoModifier, QPoint(plus->width(), plus->height()));
    QCOMPARE(f->box(DetailGrids::Logins)->ListCount(), 3);
    QVERIFY(f->box(DetailGrids::Logins)->isEditing());
    QVERIFY(f->window->changed);
    // The new empty row marks the window changed, but nothing is stored until typing: one
    // separator still means two entries.
    QCOMPARE(f->record(1).logins.count(QStringLiteral("<--==-->")), 1); // nothing typed, nothing stored
    f->finishEdit(DetailGrids::Logins);

    // "-" asks in its own words; Cancel keeps everything, Delete removes and stores the rest.
    f->box(DetailGrids::Logins)->setListIndex(0);
    // Each queued answer is used by the next question shown.
    UserMessages::queueAnswer(QStringLiteral("Cancel"));
    ClickLabel* minus = f->window->btnDeleteLogin();
    QTest::mouseClick(minus, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // The title names the selected row's login, cPanel in row 0.
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Are you sure you want to permanently remove the cPanel Login entry?"));
    QCOMPARE(f->box(DetailGrids::Logins)->ListCount(), 3);
    UserMessages::queueAnswer(QStringLiteral("&Delete"));
    QTest::mouseClick(minus, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(f->box(DetailGrids::Logins)->ListCount(), 2);
    // Blog stays, and the empty row added above is stored as four empty fields.
    QCOMPARE(f->record(1).logins, QStringLiteral("Blog|editor|blog-pw|alpha.com/wp-admin<--==-->|||"));

    // With no domain shown the labels take no press at all.
    f->window->boxDomains()->setListIndex(-1);
    QTest::mouseClick(plus, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(f->box(DetailGrids::Logins)->ListCount(), 0);
}

void TestDetailGrids::testMinusStaysPressedWhileAsking()
{
    // The question takes the pointer off the label; the label turns white only after the answer.
    f->show(1);
    f->bringForward(DetailGrids::Logins);
    f->box(DetailGrids::Logins)->setListIndex(0);
    ClickLabel* minus = f->window->btnDeleteLogin();
    const QColor pressed(0x28, 0xAC, 0xE2);
    QColor whileAsking;
    // Runs while the question is open: the Leave sent there must not reset the label's pressed
    // colour.
    UserMessages::whileNextQuestionOpen([&] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(minus, &leave);
        whileAsking = minus->palette().color(QPalette::WindowText);
    });
    UserMessages::queueAnswer(QStringLiteral("Cancel"));
    QTest::mouseClick(minus, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(whileAsking, pressed);
    // After the Cancel answer the label rests in white again.
    QCOMPARE(minus->palette().color(QPalette::WindowText), QColor(Qt::white));

    // Leaving the label outside a question still makes it rest again.
    QTest::mousePress(minus, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(minus->palette().color(QPalette::WindowText), pressed);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(minus, &leave);
    QCOMPARE(minus->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The release comes away from the label, ending the press begun above after the label already
    // turned white.
    QTest::mouseRelease(minus, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
}

void TestDetailGrids::testEveryBarServesItsOwnGrid_data()
{
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("plus");
    QTest::addColumn<QString>("minus");
    QTest::addColumn<bool>("plusMarksChanged");

    // The bar, plus and minus columns hold object names looked up with findChild; adding a
    // database row is the one case that leaves changed unset.
    QTest::newRow("e-mails") << DetailGrids::Emails << "emailActionBar" << "btnAddGroup" << "btnDeleteGroup" << true;
    QTest::newRow("logins") << DetailGrids::Logins << "loginsActionBar" << "btnAddLogin" << "btnDeleteLogin" << true;
    QTest::newRow("databases") << DetailGrids::Databases << "DBActionBar" << "btnAddDB" << "btnDeleteDB" << false;
    QTest::newRow("sub-domains") << DetailGrids::Subdomains << "subdomainsActionBar" << "btnAddGroup11"
                                 << "btnDeleteGroup11" << true;
    QTest::newRow("DNS") << DetailGrids::Dns << "DNSActionBar" << "btnAddDNS" << "btnDeleteDNS" << true;
}

// The five bars are bound from one table: each label must reach its own grid and no other.
void TestDetailGrids::testEveryBarServesItsOwnGrid()
{
    QFETCH(Grid, grid);
    QFETCH(QString, bar);
    QFETCH(QString, plus);
    QFETCH(QString, minus);
    QFETCH(bool, plusMarksChanged);

    f->show(1);
    f->bringForward(grid);
    const QList<Grid> all{
        DetailGrids::Emails, DetailGrids::Logins, DetailGrids::Databases, DetailGrids::Subdomains, DetailGrids::Dns};
    QHash<Grid, int> counts;
    for (Grid g : all)
        counts[g] = f->box(g)->ListCount();

    Canvas* canvas = f->window->findChild<Canvas*>(bar);
    QVERIFY(canvas);
    const QImage painted = canvas->grab().toImage();
    // The bar is grabbed into an image and its centre pixel must be the expected bar colour.
    QCOMPARE(painted.pixelColor(painted.width() / 2, painted.height() / 2), QColor(0x959595));

    f->window->changed = false;
    ClickLabel* plusLabel = f->window->findChild<ClickLabel*>(plus);
    QVERIFY(plusLabel);
    QTest::mouseClick(plusLabel, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // Only the target grid gains a row; any other count that changed would mean the label reached
    // the wrong grid.
    ++counts[grid];
    for (Grid g : all)
        QCOMPARE(f->box(g)->ListCount(), counts[g]);
    QVERIFY(f->box(grid)->isEditing());
    QCOMPARE(f->window->changed, plusMarksChanged);
    // After the click the plus label is back in its white resting colour.
    QCOMPARE(plusLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    f->finishEdit(grid);

    f->box(grid)->setListIndex(0);
    // Row 0 is selected, and the queued "&Delete" answer confirms its removal.
    UserMessages::queueAnswer(QStringLiteral("&Delete"));
    ClickLabel* minusLabel = f->window->findChild<ClickLabel*>(minus);
    QVERIFY(minusLabel);
    QTest::mouseClick(minusLabel, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    --counts[grid];
    for (Grid g : all)
        QCOMPARE(f->box(g)->ListCount(), counts[g]);
}

void TestDetailGrids::testSendEmailOpensOnlyPlainAddresses()
{
    // Questions are put into test mode before the window is shown.
    UserMessages::setTestMode(true);
    OpenUrl::clearOpened();
    f->show(1);
    // The button stays disabled until a row in the e-mail grid is selected.
    QVERIFY(!f->window->btnEmailThis()->isEnabled());
    f->box(DetailGrids::Emails)->setListIndex(1);
    QVERIFY(f->window->btnEmailThis()->isEnabled());
    // The tool tip names the address in the selected row, row 1.
    QCOMPARE(f->window->btnEmailThis()->toolTip(), QStringLiteral("Send an email to b@alpha.com"));
    f->window->btnEmailThis_Action();
    QCOMPARE(OpenUrl::opened(), QList<QUrl>{QUrl(QStringLiteral("mailto:b@alpha.com"))});
    // The address gets a query part after the "?"; the next send opens nothing more, so only the
    // first mailto URL is recorded.
    f->type(DetailGrids::Emails, 1, 0, QStringLiteral("b@alpha.com?attach=/etc/passwd"));
    f->finishEdit(DetailGrids::Emails);
    f->window->btnEmailThis_Action();
    QCOMPARE(OpenUrl::opened().size(), 1);
}

// QTEST_MAIN supplies main, creating the application object that the widgets need and running
// every private slot as a test.
QTEST_MAIN(TestDetailGrids)
#include "TestDetailGrids.moc"
