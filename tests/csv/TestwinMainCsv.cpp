#include "csv/winExportDomainList.h"
#include "csv/winImportDomainList.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/TestwinMainRunFixture.h"
#include "platform/FileDialogs.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QFile>
#include <QMimeData>
#include <QPointer>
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
    void testExportFromMenuWritesListedDomains();
    void testTextReportOfListedDomains();

private:
    winImportDomainList* runImport(winMain* w);
    QStringList listedNames(winMain* w) const;

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
};

void TestwinMainCsv::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    UserMessages::clearShown();
    FileDialogs::clearQueue();
}

void TestwinMainCsv::cleanup()
{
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
    auto* sheet = w->findChild<winImportDomainList*>();
    if (!sheet || !sheet->isVisible())
        return nullptr;
    QTest::mouseClick(sheet->PushButton1(), Qt::LeftButton);
    return sheet;
}

void TestwinMainCsv::testImportFromMenuIsSavedAndBackAfterRestart()
{
    winMain* w = m_start.open();
    addDomain(w, QStringLiteral("kept.org"));
    w->tmrWrite_Action();
    QVERIFY(!w->changed);

    const QString csv = m_home->writeFile(QStringLiteral("mine.csv"),
                                          "\xEF\xBB\xBF" "DomainName,Registrar,Group,FTPPassword\r\n"
                                          "alpha.com,Reg One,Clients,\"a|b\"\"c\"\r\n"
                                          "www.beta.net,Reg Two,clients,\r\n"
                                          "not a name,Reg,Clients,\r\n");
    FileDialogs::queueAnswer(csv);
    w->runMenuHandler(QStringLiteral("fileImport"));
    QVERIFY(runImport(w));
    QTRY_COMPARE(UserMessages::lastShown().title, QStringLiteral("CSV Import Has Finished"));
    QCOMPARE(UserMessages::lastShown().explanation,
             QStringLiteral("Quillory has imported 2 domain names from your CSV file. 1 line was skipped because it "
                            "holds no valid domain name."));
    QTRY_VERIFY(!w->findChild<winImportDomainList*>());

    // In the list at once, in a new group, and marked for the next save.
    QCOMPARE(listedNames(w), (QStringList{"kept.org", "alpha.com", "beta.net"}));
    QCOMPARE(w->boxGroups()->ListCount(), 2);
    QCOMPARE(w->boxGroups()->Cell(1, 0), QStringLiteral("Clients"));
    QVERIFY(w->changed);
    w->tmrWrite_Action();
    QVERIFY(!w->changed);
    QVERIFY(!w->Event_CancelClose(true));
    delete w;

    w = m_start.open();
    QCOMPARE(domainNames(w), (QStringList{"kept.org", "alpha.com", "beta.net"}));
    const qvryDomain& alpha = w->library().myDomains[2];
    QCOMPARE(alpha.registrar, QStringLiteral("Reg One"));
    QCOMPARE(alpha.ftpPass, QStringLiteral("a|b\"c"));
    QVERIFY(alpha.active);
    QCOMPARE(w->library().domainGroups, QStringList{"Clients"});
    QCOMPARE(w->library().domainGroupsCount, QList<int>{2});
    QCOMPARE(alpha.group, w->library().domainGroupIDs.first());
    delete w;
}

void TestwinMainCsv::testDroppedCsvOpensImport()
{
    winMain* w = m_start.open();
    const QString csv = m_home->writeFile(QStringLiteral("drop.csv"), "DomainName\ndropped.io\n");
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(csv)});
    w->boxDomains_DropObject(&drop, Qt::CopyAction);
    QVERIFY(runImport(w));
    QTRY_COMPARE(listedNames(w), QStringList{"dropped.io"});
    delete w;
}

void TestwinMainCsv::testUnreadableFileIsReported()
{
    winMain* w = m_start.open();
    FileDialogs::queueAnswer(m_home->filePath(QStringLiteral("gone.csv")));
    w->runMenuHandler(QStringLiteral("fileImport"));
    QVERIFY(!w->findChild<winImportDomainList*>());
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The CSV file could not be read."));
    QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("\"gone.csv\"")));
    delete w;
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
    QCOMPARE(chooser->chosen(), QList<bool>(14, true)); // every field at first
    ListBox* fields = chooser->boxFields();
    for (int row = 0; row < fields->ListCount(); ++row)
        fields->setCellCheck(row, 0, row == 0 || row == 3);
    const QString out = m_home->filePath(QStringLiteral("out"));
    FileDialogs::queueAnswer(out);
    QTest::mouseClick(chooser->PushButton1(), Qt::LeftButton);
    QVERIFY(!chooser->isVisible());

    QFile file(out + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("DomainName,FTPPassword\r\n\"one.com\",\"se,\"\"cret\"\r\n\"two.com\",\"\"\r\n"));
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // The next export of the run offers the same choice; Cancel writes nothing.
    w->runMenuHandler(QStringLiteral("fileExportDomainList"));
    QCOMPARE(w->findChild<winExportDomainList*>(), chooser);
    QCOMPARE(chooser->chosen().count(true), 2);
    const int asked = FileDialogs::asked();
    QTest::mouseClick(chooser->PushButton2(), Qt::LeftButton);
    QCOMPARE(FileDialogs::asked(), asked);
    delete w;
}

void TestwinMainCsv::testTextReportOfListedDomains()
{
    // No command of the window runs the text report; a caller passes its two switches.
    winMain* w = m_start.open();
    addDomain(w, QStringLiteral("one.com"));
    qvryDomain& one = w->library().myDomains.last();
    one.ftpServer = QStringLiteral("ftp.one.com");
    one.ftpLogin = QStringLiteral("bob");
    one.ftpPass = QStringLiteral("s3cret");
    one.emails = QStringLiteral("info@one.com|info|mail-pw");
    one.notes = QStringLiteral("first<CR>second");
    w->domainList()->refilter();
    w->runMenuHandler(QStringLiteral("fileExportDomainList"));
    QPointer<winExportDomainList> chooser = w->findChild<winExportDomainList*>();
    QVERIFY(chooser);

    const QString out = m_home->filePath(QStringLiteral("report.txt"));
    FileDialogs::queueAnswer(out);
    w->exportDomainList(false, true);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("ONE.COM\rServer: ftp.one.com\rUsername: bob\rDOMAIN INFO:\rRegistrar: \r"
                                        "Expires: \rEMAILS:\rEmail: info@one.com\rUsername: info\rNOTES:\r"
                                        "first\rsecond\r\n"));
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    QTRY_VERIFY(!chooser); // done: the field chooser goes
    delete w;
}

QTEST_MAIN(TestwinMainCsv)
#include "TestwinMainCsv.moc"
