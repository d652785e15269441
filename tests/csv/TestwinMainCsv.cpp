/*
 * Drives the main window through its CSV import and export, with queued file-dialog answers and
 * recorded user messages standing in for real dialogs. Each test opens a window through the run
 * fixture over a temporary home, so a write followed by a fresh open shows what reached disk.
 * Imports pass through the import sheet the window creates as a child: a menu command or a drop
 * opens it, and its first button runs the import. Exports pass through the field chooser, whose
 * checked rows pick the columns written. init rebuilds the home, clock and fixture and empties
 * both static queues before every test.
 */
#include "csv/winExportDomainList.h"
#include "csv/winImportDomainList.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/TestwinMainRunFixture.h"
#include "platform/FileDialogs.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "store/GridTexts.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <QPushButton>
#include <QTest>

#include <memory>

// Import and export as the user meets them in the real main window: File > Import from CSV...,
// a CSV file dropped on the list, File > Export to CSV..., and a restart that shows the import.
class TestwinMainCsv : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testImportFromMenuIsSavedAndBackAfterRestart();
    void testDroppedCsvOpensImport();
    void testUnreadableFileIsReported();
    void testFileOfNoGivenSizeIsRead();
    void testVanishedFileIsReportedOnImport();
    void testImportRedrawsSidebarCounts();
    void testImportPastTheLastGroupIdSaysSo();
    void testExportFromMenuWritesListedDomains();
    void testExportFailureNamesTheChosenPath_data();
    void testExportFailureNamesTheChosenPath();
    void testExportWritesGridsInTheirPlainForm();
    void testExportChooserClicksTurnBoxesAndNeverScroll();
    void testTextReportOfListedDomains();

private:
    // Returns null when no visible import sheet exists, so wrapping the call in QVERIFY also
    // checks that the menu or drop opened one; a sheet left hidden does not count.
    winImportDomainList* runImport(winMain* w);
    // Reads what the domain list box shows after filtering, not what the library holds.
    QStringList listedNames(winMain* w) const;

    // Rebuilt in init for every test and released in cleanup, the clock before the home.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    // Reset to a fresh value in init; open() builds each window over the current home's files.
    RunStart m_start;
};

void TestwinMainCsv::init()
{
    // A new home per test gives each window an empty library and a fresh place to write CSV files.
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    // Shown messages and queued answers are static, so leftovers from one test would otherwise be
    // read or consumed by the next.
    UserMessages::clearShown();
    FileDialogs::clearQueue();
}

void TestwinMainCsv::cleanup()
{
    // Torn down in the reverse of the order init builds them.
    m_clock.reset();
    m_home.reset();
}

QStringList TestwinMainCsv::listedNames(winMain* w) const
{
    QStringList names;
    for (int r = 0; r < w->boxDomains()->ListCount(); ++r)
        names << w->boxDomains()->Cell(r, 0);
    return names;
}

winImportDomainList* TestwinMainCsv::runImport(winMain* w)
{
    // findChild searches the whole child tree of the window, which is where the menu handler and
    // the drop put the sheet.
    auto* sheet = w->findChild<winImportDomainList*>();
    if (!sheet || !sheet->isVisible())
        return nullptr;
    // PushButton1 starts the import; callers poll with QTRY for its results.
    QTest::mouseClick(sheet->PushButton1(), Qt::LeftButton);
    return sheet;
}

void TestwinMainCsv::testImportFromMenuIsSavedAndBackAfterRestart()
{
    winMain* w = m_start.open();
    addDomain(w, QStringLiteral("kept.org"));
    // Writing now clears the changed flag, so when it is set again below only the import can have
    // set it.
    w->tmrWrite_Action();
    QVERIFY(!w->changed);

    // Quoted fields follow the usual CSV rule: the doubled quote inside "a|b""c" reads back as
    // a|b"c. Lines end in CRLF, and the second line's group is written in lower case.
    const QString csv = m_home->writeFile(QStringLiteral("mine.csv"),
                                          "\xEF\xBB\xBF" "DomainName,Registrar,Group,FTPPassword\r\n"
                                          "alpha.com,Reg One,Clients,\"a|b\"\"c\"\r\n"
                                          "www.beta.net,Reg Two,clients,\r\n"
                                          "not a name,Reg,Clients,\r\n");
    // The queued path answers the next open-file dialog, the one the menu handler shows.
    FileDialogs::queueAnswer(csv);
    w->runMenuHandler(QStringLiteral("fileImport"));
    QVERIFY(runImport(w));
    QTRY_COMPARE(UserMessages::lastShown().title, QStringLiteral("CSV Import Has Finished"));
    // Three lines in the file become three domains, "not a name" included, so the count is 3.
    QCOMPARE(UserMessages::lastShown().explanation,
             QStringLiteral("Quillory has imported 3 domain names from your CSV file."));
    QTRY_VERIFY(!w->findChild<winImportDomainList*>());

    // In the list at once, as the file has them, in a new group, and marked for the next save.
    QCOMPARE(listedNames(w), (QStringList{"kept.org", "alpha.com", "www.beta.net", "not a name"}));
    // Row 0 is the library row; only one group row follows because "clients" joined "Clients"
    // instead of making a second group.
    QCOMPARE(w->boxGroups()->ListCount(), 2);
    QCOMPARE(w->boxGroups()->Cell(1, 0), QStringLiteral("Clients"));
    QVERIFY(w->changed);
    pauseTyping();
    w->tmrWrite_Action();
    QVERIFY(!w->changed);
    // A false return means the close is not cancelled: nothing is left unsaved.
    QVERIFY(!w->Event_CancelClose(true));
    delete w;

    w = m_start.open();
    QCOMPARE(domainNames(w), (QStringList{"kept.org", "alpha.com", "www.beta.net", "not a name"}));
    // Records start at index 1 here: kept.org is 1, so alpha.com, the first imported line, is 2.
    const qvryDomain& alpha = w->library().myDomains[2];
    QCOMPARE(alpha.registrar, QStringLiteral("Reg One"));
    QCOMPARE(alpha.ftpPass, QStringLiteral("a|b\"c"));
    QVERIFY(alpha.active);
    QCOMPARE(w->library().domainGroups, QStringList{"Clients"});
    // All three imported domains count in the one group, since group names matched regardless of
    // case.
    QCOMPARE(w->library().domainGroupsCount, QList<int>{3});
    // A domain keeps the group's ID, not its name.
    QCOMPARE(alpha.group, w->library().domainGroupIDs.first());
    delete w;
}

void TestwinMainCsv::testDroppedCsvOpensImport()
{
    winMain* w = m_start.open();
    // A single column and LF line endings are enough for the sheet.
    const QString csv = m_home->writeFile(QStringLiteral("drop.csv"), "DomainName\ndropped.io\n");
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(csv)});
    // A file URL dropped on the list opens the same import sheet the menu opens.
    w->boxDomains_DropObject(&drop, Qt::CopyAction);
    QVERIFY(runImport(w));
    QTRY_COMPARE(listedNames(w), QStringList{"dropped.io"});
    delete w;
}

void TestwinMainCsv::testUnreadableFileIsReported()
{
    winMain* w = m_start.open();
    // The path names a file never written.
    FileDialogs::queueAnswer(m_home->filePath(QStringLiteral("gone.csv")));
    w->runMenuHandler(QStringLiteral("fileImport"));
    // A file that can't be read up front opens no sheet at all.
    QVERIFY(!w->findChild<winImportDomainList*>());
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The CSV file could not be read."));
    // The message quotes the bare file name: with the full path, a slash would stand before
    // gone.csv and the quoted text would not match.
    QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("\"gone.csv\"")));
    delete w;
}

void TestwinMainCsv::testFileOfNoGivenSizeIsRead()
{
    // A file whose size the system gives as 0 while it holds lines (the kernel's /proc files,
    // some FUSE file systems) is read as it is: its first line gives the sheet its fields.
    winMain* w = m_start.open();
    const QString path = QStringLiteral("/proc/self/status");
    // Everything below depends on the system giving this size as 0, so the test checks it first.
    QCOMPARE(QFileInfo(path).size(), 0);
    FileDialogs::queueAnswer(path);
    w->runMenuHandler(QStringLiteral("fileImport"));
    auto* sheet = w->findChild<winImportDomainList*>();
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(UserMessages::shown().isEmpty());
    // The first line holds no comma, so the whole of it becomes the sheet's single field name.
    QCOMPARE(sheet->boxFields()->ListCount(), 1);
    QVERIFY2(sheet->boxFields()->Cell(0, 0).startsWith(QStringLiteral("Name:")),
             qPrintable(sheet->boxFields()->Cell(0, 0)));
    // PushButton2 dismisses the sheet without importing.
    QTest::mouseClick(sheet->PushButton2(), Qt::LeftButton);
    QTRY_VERIFY(!w->findChild<winImportDomainList*>());
    delete w;
}

void TestwinMainCsv::testVanishedFileIsReportedOnImport()
{
    winMain* w = m_start.open();
    addDomain(w, QStringLiteral("kept.org"));
    // refilter brings the added domain into the list box, so listedNames sees it later.
    w->domainList()->refilter();
    const int total = w->library().totalDomains;
    const QString csv = m_home->writeFile(QStringLiteral("soon-gone.csv"), "DomainName\na.com\n");
    FileDialogs::queueAnswer(csv);
    w->runMenuHandler(QStringLiteral("fileImport"));
    auto* sheet = w->findChild<winImportDomainList*>();
    QVERIFY(sheet && sheet->isVisible());
    // Removing the file after the sheet has read its header makes the import step itself meet the
    // failure.
    QVERIFY(QFile::remove(csv));
    QTest::mouseClick(sheet->PushButton1(), Qt::LeftButton);

    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The CSV file could not be read."));
    QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("\"soon-gone.csv\"")));
    // Not even a partial import may report that it finished.
    for (const UserMessages::Shown& shown : UserMessages::shown())
        QVERIFY(shown.title != QStringLiteral("CSV Import Has Finished"));
    QCOMPARE(w->library().totalDomains, total);
    QCOMPARE(domainNames(w), QStringList{"kept.org"});
    // The sheet stays open after the failure, so it is dismissed here.
    QTest::mouseClick(sheet->PushButton2(), Qt::LeftButton);
    QTRY_VERIFY(!w->findChild<winImportDomainList*>());
    QCOMPARE(listedNames(w), QStringList{"kept.org"});
    delete w;
}

namespace {
// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    // Grows by one for each paint event that reaches the filtered widget.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets each paint go on as usual; the filter only counts.
        return false;
    }
};
} // namespace

void TestwinMainCsv::testImportRedrawsSidebarCounts()
{
    winMain* w = m_start.open();
    addDomain(w, QStringLiteral("one.com"));
    // With no groups, the sidebar's only row is the library row.
    QVERIFY(w->library().domainGroups.isEmpty());
    w->domainList()->refilter();
    ListBox* groups = w->boxGroups();
    // Paints happen only once the window is exposed, so the baseline below means something.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    PaintCounter counter;
    groups->viewport()->installEventFilter(&counter);
    // Waits until the first drawing is done or at least visible, so later paints can be credited
    // to the import.
    QTRY_VERIFY(counter.paints > 0 || groups->viewport()->isVisible());
    const int paintsBefore = counter.paints;

    // No group column: the import makes no group, yet the library's badge must show the new count.
    FileDialogs::queueAnswer(m_home->writeFile(QStringLiteral("plain.csv"), "DomainName\ntwo.com\nthree.com\n"));
    w->runMenuHandler(QStringLiteral("fileImport"));
    QVERIFY(runImport(w));
    QTRY_COMPARE(UserMessages::lastShown().title, QStringLiteral("CSV Import Has Finished"));
    // The import must repaint the sidebar even though it added no row to it.
    QTRY_VERIFY(counter.paints > paintsBefore);
    // One existing domain plus two imported gives 3 on the library row.
    QCOMPARE(w->groupsSidebar()->countForRow(0), 3);
    QCOMPARE(listedNames(w), (QStringList{"one.com", "two.com", "three.com"}));
    delete w;
}

void TestwinMainCsv::testImportPastTheLastGroupIdSaysSo()
{
    winMain* w = m_start.open();
    // The guard deletes the window even when a failed check returns early.
    const auto closeWindow = qScopeGuard([w] { delete w; });
    // A library whose groups use every ID but three.
    DomainLibrary& lib = w->library();
    // IDs 10 to 9996 make 9,987 groups, three short of the 9,990 the finish message gives as the
    // limit.
    for (int id = 10; id < 9997; ++id) {
        lib.domainGroups << QStringLiteral("Old %1").arg(id);
        lib.domainGroupIDs << QString::number(id);
        lib.domainGroupsCount << 0;
        lib.domainGroupsExpired << false;
    }
    // The sidebar is rebuilt because the library was edited directly.
    w->groupsSidebar()->fillFromLibrary();

    // Five new groups, one old one, one line in no group.
    FileDialogs::queueAnswer(m_home->writeFile(QStringLiteral("groups.csv"),
                                               "DomainName,Group\n"
                                               "a.com,New A\nb.com,New B\nc.com,old 10\nd.com,New C\n"
                                               "e.com,New D\nf.com,\"new a\"\ng.com,New E\n"));
    // The file names five new groups: New A to New E. "old 10" matches Old 10 and "new a" matches
    // New A regardless of case. Only A, B and C fit in the three free places, which leaves e.com
    // and g.com without a group: the 2 in the message.
    w->runMenuHandler(QStringLiteral("fileImport"));
    auto* sheet = w->findChild<winImportDomainList*>();
    QVERIFY(sheet && sheet->isVisible());
    QTest::mouseClick(sheet->PushButton1(), Qt::LeftButton);
    QTRY_COMPARE(UserMessages::lastShown().title, QStringLiteral("CSV Import Has Finished"));
    QCOMPARE(UserMessages::lastShown().explanation,
             QStringLiteral("Quillory has imported 7 domain names from your CSV file. 2 of them could not be put in a "
                            "group: the library has no room for more groups (9,990 at most)."));

    // Every line is a domain; the groups made first got the last IDs, the rest are in no group.
    QCOMPARE(domainNames(w), (QStringList{"a.com", "b.com", "c.com", "d.com", "e.com", "f.com", "g.com"}));
    // 9,987 old groups plus three new ones.
    QCOMPARE(lib.domainGroupIDs.size(), 9990);
    QCOMPARE(lib.domainGroups.mid(9987), (QStringList{"New A", "New B", "New C"}));
    // Every ID is distinct, the new ones included.
    QCOMPARE(QSet<QString>(lib.domainGroupIDs.begin(), lib.domainGroupIDs.end()).size(), 9990);
    // Gives the name of a record's group, or an empty string when its ID names no group.
    const auto groupOf = [&lib](int record) {
        const int k = int(lib.domainGroupIDs.indexOf(lib.myDomains[record].group));
        return k < 0 ? QString() : lib.domainGroups[k];
    };
    QCOMPARE(groupOf(1), QStringLiteral("New A"));
    // c.com is record 3 and takes the existing group.
    QCOMPARE(groupOf(3), QStringLiteral("Old 10"));
    QCOMPARE(groupOf(4), QStringLiteral("New C"));
    QCOMPARE(lib.myDomains[5].group, QString());
    QCOMPARE(groupOf(6), QStringLiteral("New A"));
    QCOMPARE(lib.myDomains[7].group, QString());
    // New A holds a.com and f.com; New B and New C hold one domain each.
    QCOMPARE(lib.domainGroupsCount.mid(9987), (QList<int>{2, 1, 1}));
    // 9,990 group rows plus the library row.
    QCOMPARE(w->boxGroups()->ListCount(), 9991);
    QCOMPARE(listedNames(w).size(), 7);
}

void TestwinMainCsv::testExportFailureNamesTheChosenPath_data()
{
    QTest::addColumn<QString>("chosen");
    // An existing folder (created by the test itself), the same with a trailing slash, and a file
    // inside a folder that doesn't exist.
    QTest::newRow("a folder") << QStringLiteral("Documents");
    QTest::newRow("a folder, ending in a slash") << QStringLiteral("Documents/");
    QTest::newRow("in a missing folder") << QStringLiteral("missing/out.csv");
}

void TestwinMainCsv::testExportFailureNamesTheChosenPath()
{
    QFETCH(QString, chosen);
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Documents")));
    winMain* w = m_start.open();
    const auto closeWindow = qScopeGuard([w] { delete w; });
    addDomain(w, QStringLiteral("one.com"));
    w->domainList()->refilter();
    w->runMenuHandler(QStringLiteral("fileExportDomainList"));
    winExportDomainList* chooser = w->findChild<winExportDomainList*>();
    QVERIFY(chooser && chooser->isVisible());
    // The chosen text is resolved under the temporary home.
    const QString path = m_home->filePath(chosen);
    FileDialogs::queueAnswer(path);
    QTest::mouseClick(chooser->PushButton1(), Qt::LeftButton);

    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The export failed."));
    // The message opens with the full path quoted exactly as chosen, trailing slash included.
    QVERIFY2(
        UserMessages::lastShown().explanation.startsWith(QLatin1Char('"') + path + QStringLiteral("\" could not be")),
        qPrintable(UserMessages::lastShown().explanation));
    // The failed export leaves an existing folder in place as a folder.
    QVERIFY(QFileInfo(m_home->filePath(QStringLiteral("Documents"))).isDir());
}

void TestwinMainCsv::testExportFromMenuWritesListedDomains()
{
    winMain* w = m_start.open();
    addDomain(w, QStringLiteral("one.com"));
    addDomain(w, QStringLiteral("two.com"));
    w->library().myDomains[1].ftpPass = QStringLiteral("se,\"cret");
    w->domainList()->refilter();

    w->runMenuHandler(QStringLiteral("fileExportDomainList"));
    winExportDomainList* chooser = w->findChild<winExportDomainList*>();
    QVERIFY(chooser && chooser->isVisible());
    // The chooser offers 14 fields, all checked when it first opens.
    QCOMPARE(chooser->chosen(), QList<bool>(14, true)); // every field at first
    ListBox* fields = chooser->boxFields();
    for (int row = 0; row < fields->ListCount(); ++row)
        fields->setCellCheck(row, 0, row == 0 || row == 3);
    // Given without an extension, the path gets ".csv" added on writing.
    const QString out = m_home->filePath(QStringLiteral("out"));
    FileDialogs::queueAnswer(out);
    QTest::mouseClick(chooser->PushButton1(), Qt::LeftButton);
    QVERIFY(!chooser->isVisible());

    QFile file(out + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every value is quoted, an inner quote is doubled, the comma stays inside the quotes, lines
    // end in CRLF, and an empty password is written as "".
    QCOMPARE(file.readAll(), QByteArray("DomainName,FTPPassword\r\n\"one.com\",\"se,\"\"cret\"\r\n\"two.com\",\"\"\r\n"));
    // The file is not readable by its group or by others.
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // The next export of the run offers the same choice; Cancel writes nothing.
    w->runMenuHandler(QStringLiteral("fileExportDomainList"));
    // The window reuses the same chooser, and it keeps the two fields checked last time.
    QCOMPARE(w->findChild<winExportDomainList*>(), chooser);
    QCOMPARE(chooser->chosen().count(true), 2);
    const int asked = FileDialogs::asked();
    QTest::mouseClick(chooser->PushButton2(), Qt::LeftButton);
    // Cancel shows no save dialog, so the dialog count stays the same.
    QCOMPARE(FileDialogs::asked(), asked);
    delete w;
}

void TestwinMainCsv::testExportWritesGridsInTheirPlainForm()
{
    winMain* w = m_start.open();
    addDomain(w, QStringLiteral("plain.com"));
    addDomain(w, QStringLiteral("escaped.com"));
    qvryDomain& plain = w->library().myDomains[1];
    // These fields are stored as plain joined text, with no escaping.
    plain.logins = QStringLiteral("Shop<--==-->|u|p|http://a\\b");
    plain.subdomains = QStringLiteral("www[.SUBD.]mail");
    plain.DNS = QStringLiteral("ns1.a.com[.DNS.]ns2.a.com");
    plain.DB = QStringLiteral("db|u|p|n|mysql|wp_");
    plain.emails = QStringLiteral("a@a.com|a|pw");
    qvryDomain& escaped = w->library().myDomains[2];
    // GridTexts builds the escaped form from cell values that contain separators and backslashes.
    escaped.logins = GridTexts::encode({{"Sh|op", "u\\1", "p", "x"}, {"B", "", "", ""}}, GridTexts::logins());
    escaped.subdomains = GridTexts::encodeEntries({"a[.SUBD.]b", "c"}, GridTexts::subdomains());
    escaped.DNS = GridTexts::encodeEntries({"n\\s", "ns[.DNS.]2"}, GridTexts::dns());
    escaped.DB = GridTexts::encode({{"h", "u|v", "p", "n", "t", "x"}}, GridTexts::databases());
    escaped.emails = GridTexts::encode({{"b@b.com", "b<--==-->c", "pw"}}, GridTexts::emails());
    QVERIFY(GridTexts::isEscaped(escaped.logins) && GridTexts::isEscaped(escaped.DNS));
    w->domainList()->refilter();

    w->runMenuHandler(QStringLiteral("fileExportDomainList"));
    winExportDomainList* chooser = w->findChild<winExportDomainList*>();
    QVERIFY(chooser);
    ListBox* fields = chooser->boxFields();
    for (int row = 0; row < fields->ListCount(); ++row)
        fields->setCellCheck(row, 0, QList<int>{0, 6, 8, 9, 10, 12}.contains(row));
    FileDialogs::queueAnswer(m_home->filePath(QStringLiteral("grids.csv")));
    // Take the escaped logins as a worked case: the cells Sh|op, u\1, p and x are joined by | and
    // the second row follows after <--==-->. The result is "Sh|op|u\1|p|x<--==-->B|||", with a
    // single backslash and no escape mark.
    QTest::mouseClick(chooser->PushButton1(), Qt::LeftButton);

    // A grid never escaped comes out byte for byte as stored; an escaped one as its entries read,
    // joined by the same separators, with no escape mark and no doubled backslash.
    QCOMPARE(QString::fromUtf8(fileBytes(m_home->filePath(QStringLiteral("grids.csv")))),
             QStringLiteral("DomainName,Emails,Logins,Subdomains,DNS,Database\r\n"
                            "\"plain.com\",\"a@a.com|a|pw\",\"Shop<--==-->|u|p|http://a\\b\",\"www[.SUBD.]mail\","
                            "\"ns1.a.com[.DNS.]ns2.a.com\",\"db|u|p|n|mysql|wp_\"\r\n"
                            "\"escaped.com\",\"b@b.com|b<--==-->c|pw\",\"Sh|op|u\\1|p|x<--==-->B|||\","
                            "\"a[.SUBD.]b[.SUBD.]c\",\"n\\s[.DNS.]ns[.DNS.]2\",\"h|u|v|p|n|t|x\"\r\n"));
    delete w;
}

void TestwinMainCsv::testExportChooserClicksTurnBoxesAndNeverScroll()
{
    winMain* w = m_start.open();
    w->runMenuHandler(QStringLiteral("fileExportDomainList"));
    winExportDomainList* chooser = w->findChild<winExportDomainList*>();
    QVERIFY(chooser && chooser->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    ListBox* fields = chooser->boxFields();
    // The box column is 18 pixels wide; the clicks below at x 1, 9 and 16 all land inside it.
    QCOMPARE(fields->WidthActual(0), 18);
    QVERIFY(!fields->horizontalScrollBar()->isVisible());

    // Centre of a given cell, in viewport coordinates.
    auto cellCentre = [fields](int row, int column) { return fields->visualRect(fields->model()->index(row, column)).center(); };
    // A point at horizontal offset x on the given row's line.
    auto boxAt = [fields](int x, int row) {
        return QPoint(x, fields->visualRect(fields->model()->index(row, 0)).center().y());
    };
    // A click on a label turns its box over, once, and the list stays where it is.
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, cellCentre(3, 1));
    QCOMPARE(fields->CellCheck(3, 0), false);
    QCOMPARE(fields->horizontalScrollBar()->value(), 0);
    // Column 0 still starts at the left edge, so the click did not scroll the list sideways.
    QCOMPARE(fields->visualRect(fields->model()->index(3, 0)).left(), 0);
    // A click near the right edge of the same row checks the box again.
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, QPoint(fields->viewport()->width() - 3, cellCentre(3, 1).y()));
    QCOMPARE(fields->CellCheck(3, 0), true);
    QCOMPARE(fields->horizontalScrollBar()->value(), 0);
    // So does a click anywhere in the box's own column, the box itself included.
    for (int x : {1, 9, 16}) {
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, boxAt(x, 5));
        QVERIFY2(!fields->CellCheck(5, 0), qPrintable(QString::number(x)));
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, boxAt(x, 5));
        QVERIFY2(fields->CellCheck(5, 0), qPrintable(QString::number(x)));
    }
    // The wheel does not move it sideways either.
    QWheelEvent wheel(QPointF(50, 50), fields->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(-120, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(fields->viewport(), &wheel);
    QCOMPARE(fields->horizontalScrollBar()->value(), 0);
    // Every toggle was undone, so all 14 fields remain chosen.
    QCOMPARE(chooser->chosen(), QList<bool>(14, true));
    QTest::mouseClick(chooser->PushButton2(), Qt::LeftButton);
    delete w;
}

void TestwinMainCsv::testTextReportOfListedDomains()
{
    // No command of the window runs the text report; a caller passes its two switches.
    winMain* w = m_start.open();
    addDomain(w, QStringLiteral("one.com"));
    // The added domain is the last record.
    qvryDomain& one = w->library().myDomains.last();
    one.ftpServer = QStringLiteral("ftp.one.com");
    one.ftpLogin = QStringLiteral("bob");
    one.ftpPass = QStringLiteral("s3cret");
    one.emails = QStringLiteral("info@one.com|info|mail-pw");
    // "<CR>" in the notes becomes a line break in the report.
    one.notes = QStringLiteral("first<CR>second");
    w->domainList()->refilter();
    w->runMenuHandler(QStringLiteral("fileExportDomainList"));
    // QPointer turns null once the chooser is deleted, which the last check depends on.
    QPointer<winExportDomainList> chooser = w->findChild<winExportDomainList*>();
    QVERIFY(chooser);

    const QString out = m_home->filePath(QStringLiteral("report.txt"));
    FileDialogs::queueAnswer(out);
    // With these two switches the call writes the text report to the queued path.
    w->exportDomainList(false, true);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The domain name is upper-cased, lines are split by CR and the file ends in CRLF. Empty
    // registrar and expiry lines are still written, and neither password appears.
    QCOMPARE(file.readAll(), QByteArray("ONE.COM\rServer: ftp.one.com\rUsername: bob\rDOMAIN INFO:\rRegistrar: \r"
                                        "Expires: \rEMAILS:\rEmail: info@one.com\rUsername: info\rNOTES:\r"
                                        "first\rsecond\r\n"));
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    // Finishing the export deletes the chooser.
    QTRY_VERIFY(!chooser); // done: the field chooser goes
    delete w;
}

// Builds the application and runs each test slot, with init before it and cleanup after.
QTEST_MAIN(TestwinMainCsv)
#include "TestwinMainCsv.moc"
