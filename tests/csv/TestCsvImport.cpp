/*
 * Checks the CSV import in two layers. CsvImport's free functions need no window: autoTarget maps
 * a header name to a Target, prepareLine turns one line's fields and a mapping into a Prepared
 * record with an optional group name, and commit adds prepared lines to a DomainLibrary, creating
 * missing groups. winImportDomainList is the sheet the user works: openOn reads a file and fills
 * the mapping list, CheckBox1 toggles the header line, showPopup offers targets for the selected
 * row, and PushButton1 runs the import in steps of LinesPerStep lines, emitting imported when
 * done. init and cleanup give each test a fresh TempHome.
 */
#include "csv/CsvImport.h"
#include "csv/winImportDomainList.h"
#include "platform/HostName.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "store/DomainLibrary.h"
#include "support/TempHome.h"
#include "whois/WhoisArguments.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

using T = CsvImport::Target;
using Mapping = QList<CsvImport::Target>;
// Registering the alias lets a mapping be a QTest data column.
Q_DECLARE_METATYPE(Mapping)

// Turning CSV lines into domains: the mapping from a header line, each line's fields, groups,
// and the import sheet as the user works it.
class TestCsvImport : public QObject
{
    Q_OBJECT

private slots:
    // A new TempHome for every test function, so each writeCsv lands in a place no other test
    // touched.
    void init();
    void cleanup();

    void testAutoTarget_data();
    void testAutoTarget();
    void testPrepareLine_data();
    void testPrepareLine();
    void testCommitMakesRecordsAndGroups();
    void testLineEnds();

    void testMappingFromHeaderLine();
    void testMappingWithoutHeaderUsesWidestLine();
    void testCheckBoxRebuildsAndSelectsFirstUnmapped();
    void testTargetMenuWritesSelectedRow();
    void testMappingListNeverScrollsSideways();
    void testImportKeepsTheFileAsItIs_data();
    void testImportKeepsTheFileAsItIs();
    void testNamesThatAreNoHostNamesNeverReachWhoisOrPing_data();
    void testNamesThatAreNoHostNamesNeverReachWhoisOrPing();
    void testVanishedFileImportsNothing();
    void testImportRunsInStepsAndAddsToLibrary();
    void testCancelWhileImportingAddsNothing();

private:
    // Always writes the same file name, which is why tests can look for "list.csv" in error texts;
    // returns the full path.
    QString writeCsv(const QByteArray& bytes);

    TempHome* m_home = nullptr;
};

void TestCsvImport::init()
{
    m_home = new TempHome;
}

void TestCsvImport::cleanup()
{
    delete m_home;
}

QString TestCsvImport::writeCsv(const QByteArray& bytes)
{
    return m_home->writeFile(QStringLiteral("list.csv"), bytes);
}

void TestCsvImport::testAutoTarget_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("target");
    // Matching ignores case but needs the exact spelling; a space, a trailing blank or a line
    // break makes the name unknown.
    QTest::newRow("DomainName") << "DomainName" << int(T::DomainName);
    QTest::newRow("lower case") << "domainname" << int(T::DomainName);
    QTest::newRow("FTPServer") << "ftpserver" << int(T::FtpServer);
    QTest::newRow("FTPLogin") << "FTPLogin" << int(T::FtpLogin);
    QTest::newRow("FTPPassword") << "FTPPassword" << int(T::FtpPassword);
    QTest::newRow("Registrar") << "Registrar" << int(T::Registrar);
    QTest::newRow("Expiration") << "EXPIRATION" << int(T::Expiration);
    QTest::newRow("Notes") << "Notes" << int(T::Notes);
    QTest::newRow("Group") << "group" << int(T::Group);
    QTest::newRow("with a space") << "Domain Name" << int(T::DoNotImport);
    QTest::newRow("trailing blank") << "Notes " << int(T::DoNotImport);
    // Emails is written by the export but has no import target, so it maps to DoNotImport.
    QTest::newRow("export-only column") << "Emails" << int(T::DoNotImport);
    QTest::newRow("line break") << "Domain\nName" << int(T::DoNotImport);
}

void TestCsvImport::testAutoTarget()
{
    QFETCH(QString, column);
    QFETCH(int, target);
    QCOMPARE(int(CsvImport::autoTarget(column)), target);
}

void TestCsvImport::testPrepareLine_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<Mapping>("mapping");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("hasGroup");
    QTest::addColumn<QString>("group");
    // Outcomes are stored as ints so they fit a data column, and are compared as ints.
    const int ready = int(CsvImport::Outcome::Ready), nothing = int(CsvImport::Outcome::Nothing);
    const Mapping nameNotes{T::DomainName, T::Notes};
    const Mapping nameGroup{T::DomainName, T::Group};

    QTest::newRow("name and notes") << QStringList{"example.com", "hi"} << nameNotes << ready << "example.com" << "hi"
                                    << false << "";
    // Names come in as the file holds them: nothing trimmed, no "www." taken out anywhere.
    QTest::newRow("www at the start kept") << QStringList{"WWW.Example.com", ""} << nameNotes << ready
                                           << "WWW.Example.com" << "" << false << "";
    QTest::newRow("www inside a name") << QStringList{"awww.com", ""} << nameNotes << ready << "awww.com" << "" << false
                                       << "";
    QTest::newRow("www after a hyphen") << QStringList{"my-www.net", ""} << nameNotes << ready << "my-www.net" << ""
                                        << false << "";
    QTest::newRow("padded name and notes") << QStringList{" padded ", "  n "} << nameNotes << ready << " padded "
                                           << "  n " << false << "";
    QTest::newRow("international name") << QStringList{"bücher.example", ""} << nameNotes << ready << "bücher.example"
                                        << "" << false << "";
    // prepareLine takes any text as the name; refusing names that are not host names is left to
    // whois and ping, as a later test shows.
    QTest::newRow("no host name comes in too") << QStringList{"x.com; rm -rf ~", "n"} << nameNotes << ready
                                               << "x.com; rm -rf ~" << "n" << false << "";
    QTest::newRow("empty name with notes") << QStringList{"", "note"} << nameNotes << ready << "" << "note" << false << "";
    // A line with one empty field still gives Ready and an empty domain.
    QTest::newRow("blank line makes an empty domain") << QStringList{""} << nameNotes << ready << "" << "" << false << "";
    QTest::newRow("all mapped fields empty") << QStringList{"", ""} << nameNotes << ready << "" << "" << false << "";
    // When every column maps to DoNotImport, no field reaches a target and the outcome is Nothing.
    QTest::newRow("nothing mapped") << QStringList{"a.com", "b"} << Mapping{T::DoNotImport, T::DoNotImport} << nothing
                                    << "" << "" << false << "";
    // The only mapped column, Notes at index 1, lies past this line's single field, so nothing
    // maps. Compare "fewer fields than mapping rows", where the name still maps and the line is
    // Ready.
    QTest::newRow("mapped column missing from the line")
        << QStringList{"x"} << Mapping{T::DoNotImport, T::Notes} << nothing << "" << "" << false << "";
    // One mapped field is enough for Ready, even with no name column; the domain simply has no
    // name.
    QTest::newRow("no name column keeps an unnamed domain")
        << QStringList{"skip", "only notes"} << Mapping{T::DoNotImport, T::Notes} << ready << "" << "only notes" << false
        << "";
    // Both fields map to the name; the later one overwrites the earlier, so the rightmost value
    // wins.
    QTest::newRow("rightmost of two name columns wins")
        << QStringList{"first.com", "second.com"} << Mapping{T::DomainName, T::DomainName} << ready << "second.com" << ""
        << false << "";
    QTest::newRow("more fields than mapping rows")
        << QStringList{"a.com", "n", "extra", "more"} << nameNotes << ready << "a.com" << "n" << false << "";
    QTest::newRow("fewer fields than mapping rows") << QStringList{"a.com"} << nameNotes << ready << "a.com" << "" << false
                                                    << "";
    // Each CRLF, CR or LF becomes one <CR>: three line breaks give three marks.
    QTest::newRow("notes line breaks") << QStringList{"a.com", "one\r\ntwo\rthree\n"} << nameNotes << ready << "a.com"
                                       << "one<CR>two<CR>three<CR>" << false << "";
    QTest::newRow("group column") << QStringList{"a.com", "Clients"} << nameGroup << ready << "a.com" << "" << true
                                  << "Clients";
    // A Group column makes hasGroup true even for an empty field, because the empty string is
    // itself a group name.
    QTest::newRow("empty group is a group name") << QStringList{"a.com", ""} << nameGroup << ready << "a.com" << ""
                                                 << true << "";
    QTest::newRow("padded group name kept") << QStringList{"a.com", " Team "} << nameGroup << ready << "a.com" << ""
                                            << true << " Team ";
}

void TestCsvImport::testPrepareLine()
{
    QFETCH(QStringList, fields);
    QFETCH(Mapping, mapping);
    QFETCH(int, outcome);
    CsvImport::Prepared line;
    QCOMPARE(int(CsvImport::prepareLine(fields, mapping, line)), outcome);
    if (outcome != int(CsvImport::Outcome::Ready))
        return;
    QTEST(line.record.name, "name");
    QTEST(line.record.notes, "notes");
    QTEST(line.hasGroup, "hasGroup");
    QTEST(line.groupName, "group");
    // Every Ready record starts active with horSliderOffset "110", whatever the mapping.
    QVERIFY(line.record.active);
    QCOMPARE(line.record.horSliderOffset, QStringLiteral("110"));
}

void TestCsvImport::testCommitMakesRecordsAndGroups()
{
    DomainLibrary lib;
    lib.domainGroups = {QStringLiteral("Clients")};
    lib.domainGroupIDs = {QStringLiteral("20")};
    // The library starts with group "Clients" (ID "20", one member) and old.com in slot 1;
    // myDomains is read from index 1, so new records get slots 2 through 9.
    lib.domainGroupsCount = {1};
    lib.domainGroupsExpired = {false};
    qvryDomain existing;
    existing.name = QStringLiteral("old.com");
    existing.id = QStringLiteral("55");
    existing.group = QStringLiteral("20");
    // Marking "55" as used keeps commit from handing that ID to a new domain.
    lib.noteUsedID(existing.id);
    lib.myDomains.append(existing);
    lib.totalDomains = 1;

    QList<CsvImport::Prepared> lines;
    // "clients" joins the existing "Clients", and "NEW" joins the "New" created by b.com, so case
    // alone never makes a new group. A leading blank does, and the empty name is a group too.
    for (const auto& [name, group] : {std::pair{"a.com", "clients"}, {"b.com", "New"}, {"c.com", "NEW"}, {"d.com", ""},
                                      {"old.com", "New"}, {"e.com", " New"}, {"f.com", ""}}) {
        CsvImport::Prepared p;
        QCOMPARE(CsvImport::prepareLine({name, group}, {T::DomainName, T::Group}, p), CsvImport::Outcome::Ready);
        lines.append(p);
    }
    CsvImport::Prepared noGroupColumn;
    // No Group column at all, so hasGroup stays false and g.com gets no group.
    QCOMPARE(CsvImport::prepareLine({"g.com"}, {T::DomainName}, noGroupColumn), CsvImport::Outcome::Ready);
    lines.append(noGroupColumn);
    const CsvImport::Committed done = CsvImport::commit(lib, std::move(lines));

    // All eight lines are appended in order after old.com, and their slots are returned.
    QCOMPARE(done.indices, (QList<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    // "New", "" and " New" are created; "Clients" already existed.
    QCOMPARE(done.groupsCreated, 3);
    QCOMPARE(lib.totalDomains, 9);
    // Each name created once, first spelling kept; an empty name and a leading blank are names too.
    QCOMPARE(lib.domainGroups, (QStringList{"Clients", "New", "", " New"}));
    // Clients gains a.com (1+1=2); New gets b.com, c.com and the second old.com (3); the empty
    // name gets d.com and f.com (2); " New" gets e.com (1).
    QCOMPARE(lib.domainGroupsCount, (QList<int>{2, 3, 2, 1}));
    QCOMPARE(lib.domainGroupsExpired, (QList<bool>{false, false, false, false}));
    // All four group IDs are distinct.
    QCOMPARE(QSet<QString>(lib.domainGroupIDs.begin(), lib.domainGroupIDs.end()).size(), 4);
    const QString newId = lib.domainGroupIDs.at(1);
    const QString emptyId = lib.domainGroupIDs.at(2);
    // Slot 2 is a.com, filed under the existing ID "20"; slots 3 and 4 are b.com and c.com, both
    // in "New".
    QCOMPARE(lib.myDomains[2].group, QStringLiteral("20"));
    QCOMPARE(lib.myDomains[3].group, newId);
    QCOMPARE(lib.myDomains[4].group, newId);
    QCOMPARE(lib.myDomains[5].group, emptyId);
    // Slot 7 is e.com in " New", and slot 8 is f.com back in the empty-named group.
    QCOMPARE(lib.myDomains[7].group, lib.domainGroupIDs.at(3));
    QCOMPARE(lib.myDomains[8].group, emptyId);
    QCOMPARE(lib.myDomains[9].group, QString()); // no group column: no group
    // A name the library already has becomes another domain with its own ID.
    QSet<QString> ids;
    // Collects the IDs of all nine domains, the old one included; nine distinct IDs means the
    // repeated old.com got a new one.
    for (int i = 1; i < lib.myDomains.size(); ++i)
        ids.insert(lib.myDomains[i].id);
    QCOMPARE(ids.size(), 9);
}

void TestCsvImport::testLineEnds()
{
    // CRLF counts as one break, but LF followed by CR counts as two; a <CR> already in the text is
    // left as it is.
    QCOMPARE(CsvImport::replaceLineEnds(QStringLiteral("a\r\n\r\nb\n\rc<CR>")), QStringLiteral("a<CR><CR>b<CR><CR>c<CR>"));
}

void TestCsvImport::testMappingFromHeaderLine()
{
    DomainLibrary lib;
    winImportDomainList sheet(lib, nullptr);
    // The third header holds a quoted line break, and the last one has a space, so autoTarget does
    // not know either.
    QVERIFY(sheet.openOn(writeCsv("domainname,ftpserver,\"Odd\nName\",Notes,Group,Domain Name\na.com,s,x,n,g,y\n")));
    ListBox* box = sheet.boxFields();
    // One row per header column; the data line adds none.
    QCOMPARE(box->ListCount(), 6);
    QStringList left, right;
    for (int r = 0; r < box->ListCount(); ++r)
        left << box->Cell(r, 0), right << box->Cell(r, 1);
    // Line breaks in a header name show as <CR> in the list.
    QCOMPARE(left, (QStringList{"domainname", "ftpserver", "Odd<CR>Name", "Notes", "Group", "Domain Name"}));
    QCOMPARE(right, (QStringList{"Domain Name", "FTP Server", "Do Not Import", "Notes", "Group", "Do Not Import"}));
}

void TestCsvImport::testMappingWithoutHeaderUsesWidestLine()
{
    DomainLibrary lib;
    winImportDomainList sheet(lib, nullptr);
    // Unchecking the box before openOn makes the file's first line data instead of names.
    sheet.CheckBox1()->setChecked(false);
    // The last line is short; its length must not decide how many columns there are.
    QVERIFY(sheet.openOn(writeCsv("a,b,c\nd,e,f,g,h\ni\n\n")));
    ListBox* box = sheet.boxFields();
    // The widest line has five fields, so there are five rows; without header names they are
    // numbered "Field 1" to "Field 5" and none is mapped.
    QCOMPARE(box->ListCount(), 5);
    QCOMPARE(box->Cell(0, 0), QStringLiteral("Field 1"));
    QCOMPARE(box->Cell(4, 0), QStringLiteral("Field 5"));
    QCOMPARE(box->Cell(4, 1), QStringLiteral("Do Not Import"));
}

void TestCsvImport::testCheckBoxRebuildsAndSelectsFirstUnmapped()
{
    DomainLibrary lib;
    winImportDomainList sheet(lib, nullptr);
    sheet.show();
    QVERIFY(sheet.openOn(writeCsv("DomainName,Extra,Notes\na.com,x,n\n")));
    ListBox* box = sheet.boxFields();
    // A hand-made choice on row 0, to see whether toggling the header throws it away.
    box->setListIndex(0);
    sheet.setTargetOfSelected(QStringLiteral("Registrar"));

    // The point lies near the box's left edge, so the click toggles it.
    QTest::mouseClick(sheet.CheckBox1(), Qt::LeftButton, {}, QPoint(5, 10));
    QVERIFY(!sheet.CheckBox1()->isChecked());
    // Without a header, the three fields get numbered rows and nothing is mapped, so row 0 is
    // selected.
    QCOMPARE(box->ListCount(), 3);
    QCOMPARE(box->Cell(0, 0), QStringLiteral("Field 1"));
    QCOMPARE(box->ListIndex(), 0);

    QTest::mouseClick(sheet.CheckBox1(), Qt::LeftButton, {}, QPoint(5, 10));
    // The hand-made choice is gone, the header mapped again, the first unmapped row selected.
    QCOMPARE(box->Cell(0, 1), QStringLiteral("Domain Name"));
    // With the header back, row 0 maps to Domain Name again and "Extra" in row 1 is the first
    // unmapped row; Notes in row 2 is mapped.
    QCOMPARE(box->ListIndex(), 1);
}

void TestCsvImport::testTargetMenuWritesSelectedRow()
{
    DomainLibrary lib;
    winImportDomainList sheet(lib, nullptr);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(sheet.openOn(writeCsv("A,B\n1,2\n")));
    ListBox* box = sheet.boxFields();
    box->setListIndex(1);

    QStringList offered;
    bool dismiss = false;
    QString whenChosen; // the row's target as the choice is made, while the menu's loop still runs
    // Answers the menu once it is up (checking every 20 ms, giving up after 2 s so nothing hangs).
    auto answerMenu = [&](const QString& pick) {
        // The timer is parented to the test object and deletes itself; the shared QElapsedTimer
        // lives on in the lambda's copy of the pointer.
        auto* poll = new QTimer(this);
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        connect(poll, &QTimer::timeout, this, [&, poll, started, pick] {
            // showPopup runs the menu in its own event loop, so the timer keeps firing and finds
            // the open menu as the active popup.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                if (started->elapsed() > 2000)
                    poll->deleteLater();
                return;
            }
            poll->deleteLater();
            offered.clear();
            for (QAction* a : menu->actions())
                offered << (a->isSeparator() ? QStringLiteral("-") : a->text());
            // With dismiss set, the menu closes without any action chosen.
            if (dismiss) {
                menu->close();
                return;
            }
            for (QAction* a : menu->actions())
                if (a->text() == pick) {
                    menu->setActiveAction(a);
                    // Return chooses the active action, and the row is read right after, before
                    // close.
                    QTest::keyClick(menu, Qt::Key_Return);
                    whenChosen = box->Cell(1, 1);
                }
            menu->close();
        });
        poll->start(20);
    };
    answerMenu(QStringLiteral("FTP Password"));
    // This returns only once the menu has closed, so the checks below see its outcome.
    sheet.showPopup();
    // The menu offers exactly menuTexts, in the same order.
    QCOMPARE(offered, CsvImport::menuTexts());
    QCOMPARE(whenChosen, QStringLiteral("FTP Password"));
    QCOMPARE(box->Cell(1, 1), QStringLiteral("FTP Password"));
    // Only the selected row changed; row 0 keeps its mapping.
    QCOMPARE(box->Cell(0, 1), QStringLiteral("Do Not Import"));

    dismiss = true;
    answerMenu(QString());
    sheet.showPopup();
    // Closing the menu without a choice leaves the row as it was.
    QCOMPARE(box->Cell(1, 1), QStringLiteral("FTP Password"));
}

void TestCsvImport::testMappingListNeverScrollsSideways()
{
    DomainLibrary lib;
    winImportDomainList sheet(lib, nullptr);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(sheet.openOn(writeCsv("DomainName,Notes\na.com,n\n")));
    ListBox* box = sheet.boxFields();
    // At the start the list has no horizontal scroll bar.
    QVERIFY(!box->horizontalScrollBar()->isVisible());
    // Column 1 reaches a little past the list (its widths add up to 101 %): a click there must
    // not bring it into view by moving the list sideways.
    const QRect target = box->visualRect(box->model()->index(1, 1));
    // The click is 2 pixels from the viewport's right edge, inside row 1's second column.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(box->viewport()->width() - 2, target.center().y()));
    QCOMPARE(box->ListIndex(), 1);
    // The scroll bar has not moved, and column 0 still starts at the left edge.
    QCOMPARE(box->horizontalScrollBar()->value(), 0);
    QCOMPARE(box->visualRect(box->model()->index(1, 0)).left(), 0);
}

void TestCsvImport::testImportKeepsTheFileAsItIs_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QStringList>("groups"); // each domain's group name, "-" for none
    QTest::addColumn<QStringList>("libraryGroups");

    // "www" is kept wherever it appears, and with no Group column every domain shows "-".
    QTest::newRow("www in names") << QByteArray("DomainName\nawww.com\nmy-www.net\nwww.example.com\nWWW.\n")
                                  << QStringList{"awww.com", "my-www.net", "www.example.com", "WWW."}
                                  << QStringList{"", "", "", ""} << QStringList{"-", "-", "-", "-"} << QStringList{};
    // Padding survives whether quoted or not, including a leading tab.
    QTest::newRow("padded values") << QByteArray("DomainName,Notes\n\" padded \", note \n\tTab.com,\n")
                                   << QStringList{" padded ", "\tTab.com"} << QStringList{" note ", ""}
                                   << QStringList{"-", "-"} << QStringList{};
    // Without a name column each line still becomes a domain with an empty name, and the quoted
    // CRLF becomes <CR>.
    QTest::newRow("only a Notes column") << QByteArray("Notes\nfirst\n\"two\r\nlines\"\n")
                                         << QStringList{"", ""} << QStringList{"first", "two<CR>lines"}
                                         << QStringList{"-", "-"} << QStringList{};
    // The empty line in between, a single empty field, also becomes a domain: three data lines
    // give three domains.
    QTest::newRow("empty fields and lines")
        << QByteArray("DomainName,Notes\n,\n\nz.com,\n") << QStringList{"", "", "z.com"} << QStringList{"", "", ""}
        << QStringList{"-", "-", "-"} << QStringList{};
    QTest::newRow("no host names") << QByteArray("DomainName\nx.com; rm -rf ~\n-h evil.example\nhttp://a.com/\n")
                                   << QStringList{"x.com; rm -rf ~", "-h evil.example", "http://a.com/"}
                                   << QStringList{"", "", ""} << QStringList{"-", "-", "-"} << QStringList{};
    // The empty group name becomes a group of its own, and "Team" and " Team" stay apart; library
    // groups appear in order of first use.
    QTest::newRow("empty group") << QByteArray("DomainName,Group\na.com,\nb.com,Team\nc.com,\nd.com, Team\n")
                                 << QStringList{"a.com", "b.com", "c.com", "d.com"} << QStringList{"", "", "", ""}
                                 << QStringList{"", "Team", "", " Team"} << QStringList{"", "Team", " Team"};
}

void TestCsvImport::testImportKeepsTheFileAsItIs()
{
    QFETCH(QByteArray, csv);
    DomainLibrary lib;
    winImportDomainList sheet(lib, nullptr);
    sheet.show();
    QVERIFY(sheet.openOn(writeCsv(csv)));
    // The spy is attached before the click so the signal cannot be missed; the import runs in
    // steps through the event loop, hence the wait.
    QSignalSpy done(&sheet, &winImportDomainList::imported);
    QTest::mouseClick(sheet.PushButton1(), Qt::LeftButton);
    QVERIFY(done.wait(5000));

    QStringList names, notes, groups;
    for (int i = 1; i <= lib.count(); ++i) {
        const qvryDomain& d = lib.myDomains.at(i);
        names << d.name;
        notes << d.notes;
        const qsizetype k = lib.domainGroupIDs.indexOf(d.group);
        // "-" marks a domain with no group, and "?" an ID the library does not know, which would
        // fail the comparison.
        groups << (d.group.isEmpty() ? QStringLiteral("-") : k >= 0 ? lib.domainGroups.at(k) : QStringLiteral("?"));
    }
    QTEST(names, "names");
    QTEST(notes, "notes");
    QTEST(groups, "groups");
    QTEST(lib.domainGroups, "libraryGroups");
    // The sheet's count equals the number of domains added.
    QCOMPARE(sheet.howManyAdded, int(names.size()));
    // finishedText puts the count into the closing message.
    QCOMPARE(CsvImport::finishedText(sheet.howManyAdded),
             QStringLiteral("Quillory has imported %1 domain names from your CSV file.").arg(names.size()));
}

void TestCsvImport::testNamesThatAreNoHostNamesNeverReachWhoisOrPing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("command") << "x.com; rm -rf ~";
    QTest::newRow("option") << "-h evil.example";
    QTest::newRow("padded") << " padded ";
    QTest::newRow("url") << "http://a.com/";
    QTest::newRow("empty") << "";
    QTest::newRow("line break") << "a.com<CR>b.com";
}

void TestCsvImport::testNamesThatAreNoHostNamesNeverReachWhoisOrPing()
{
    QFETCH(QString, name);
    // The import keeps such a name; whois and ping refuse it themselves.
    CsvImport::Prepared line;
    QCOMPARE(CsvImport::prepareLine({name}, {T::DomainName}, line), CsvImport::Outcome::Ready);
    QCOMPARE(line.record.name, name);
    // Three separate checks, one for each place a name is used: whois arguments, the ACE form of
    // the trimmed name, and an http URL. Each must refuse every row.
    QVERIFY(!WhoisArguments::forDomain(line.record.name));
    QVERIFY(!HostName::toAce(line.record.name.trimmed()));
    QVERIFY(!HostName::httpUrl(line.record.name).isValid());
}

void TestCsvImport::testVanishedFileImportsNothing()
{
    // Clears earlier messages so lastShown can only be this test's.
    UserMessages::clearShown();
    DomainLibrary lib;
    winImportDomainList sheet(lib, nullptr);
    sheet.show();
    const QString path = writeCsv("DomainName\na.com\n");
    QVERIFY(sheet.openOn(path));
    // The file is removed after openOn, so the import, which reads it again at the click, finds it
    // gone.
    QVERIFY(QFile::remove(path));
    QSignalSpy done(&sheet, &winImportDomainList::imported);
    QTest::mouseClick(sheet.PushButton1(), Qt::LeftButton);

    // The message title says the file could not be read, and the explanation names it in quotes.
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The CSV file could not be read."));
    QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("\"list.csv\"")));
    // No signal, nothing counted, nothing added.
    QCOMPARE(done.count(), 0);
    QCOMPARE(sheet.howManyAdded, 0);
    QCOMPARE(lib.count(), 0);
    // The sheet stays for Cancel, or for another try once the file is back.
    QVERIFY(sheet.isVisible());
    QVERIFY(sheet.PushButton1()->isVisible());
    // Putting the file back and clicking again imports the new contents: one domain.
    writeCsv("DomainName\nback.com\n");
    QTest::mouseClick(sheet.PushButton1(), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    QCOMPARE(lib.count(), 1);
}

void TestCsvImport::testImportRunsInStepsAndAddsToLibrary()
{
    DomainLibrary lib;
    QByteArray csv("DomainName,Group,FTPPassword\n");
    // Two full steps plus 7 lines, so the last step is partial; two more lines are added below.
    const int lines = winImportDomainList::LinesPerStep * 2 + 7;
    for (int i = 0; i < lines; ++i)
        csv += "site" + QByteArray::number(i) + ".com,G" + QByteArray::number(i % 3) + ",\"p,\"\"w\"\"\"\n";
    // A name with a space and "!" is kept, and a line of empty fields still makes a domain, so
    // lines + 2 are added.
    csv += "bad name!,G1,x\n";
    csv += ",,\n";
    winImportDomainList sheet(lib, nullptr);
    sheet.show();
    QVERIFY(sheet.openOn(writeCsv(csv)));
    QSignalSpy done(&sheet, &winImportDomainList::imported);
    // Counts progress bar changes to show the reading went through several steps.
    QSignalSpy progressed(sheet.progress(), &QProgressBar::valueChanged);
    QTest::mouseClick(sheet.PushButton1(), Qt::LeftButton);
    // Nothing reaches the library until every line was read.
    QCOMPARE(lib.count(), 0);
    QVERIFY(done.wait(10000));
    // At least three changes, one for each of the two full steps and the partial one.
    QVERIFY(progressed.count() >= 3);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QCOMPARE(sheet.howManyAdded, lines + 2);
    QCOMPARE(lib.count(), lines + 2);
    // Groups appear in order of first use: G0, G1 and G2 from the site lines, then "" from the
    // last line's empty Group field.
    QCOMPARE(lib.domainGroups, (QStringList{"G0", "G1", "G2", ""}));
    QCOMPARE(lib.myDomains[1].ftpPass, QStringLiteral("p,\"w\""));
    // site0.com sits in slot 1, so the last site line is in slot "lines".
    QCOMPARE(lib.myDomains[lines].name, QStringLiteral("site%1.com").arg(lines - 1));
    QCOMPARE(lib.myDomains[lines + 1].name, QStringLiteral("bad name!"));
    QCOMPARE(lib.myDomains[lines + 2].name, QString());
}

void TestCsvImport::testCancelWhileImportingAddsNothing()
{
    DomainLibrary lib;
    QByteArray csv("DomainName\n");
    for (int i = 0; i < winImportDomainList::LinesPerStep * 3; ++i)
        csv += "s" + QByteArray::number(i) + ".com\n";
    winImportDomainList sheet(lib, nullptr);
    sheet.show();
    QVERIFY(sheet.openOn(writeCsv(csv)));
    QSignalSpy done(&sheet, &winImportDomainList::imported);
    QTest::mouseClick(sheet.PushButton1(), Qt::LeftButton);
    // Escape comes right after the click, before any queued step has run.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    // Each step of the reading queues the next; give every step the import had left its turn.
    for (int step = 0; step < 3; ++step)
        QCoreApplication::processEvents();
    QCOMPARE(done.count(), 0);
    // The dialog ends rejected, the imported signal is never sent, and the library gets nothing.
    QCOMPARE(sheet.result(), int(QDialog::Rejected));
    QCOMPARE(lib.count(), 0);
}

// QTEST_MAIN builds a full QApplication, which these widget tests need, unlike the GUI-less mains
// of the other test files.
QTEST_MAIN(TestCsvImport)
#include "TestCsvImport.moc"
