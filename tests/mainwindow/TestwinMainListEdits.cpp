#include "TestwinMainRunFixture.h"

#include "mainwindow/DomainListController.h"
#include "mainwindow/winMain.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

// Edits in the domain list of the real window that must reach the saved library intact: a
// rename, and a delete whose question stays open while the library is re-read.
class TestwinMainListEdits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testRenameKeepsOrFollowsServer_data();
    void testRenameKeepsOrFollowsServer();
    void testDeleteActsOnTheDomainsAskedAbout();

private:
    // A saved library with these domains (name, FTP server), then a fresh start over it.
    winMain* startWith(const QList<QPair<QString, QString>>& domains);
    winMain* restart(winMain* w);
    int rowOf(winMain* w, const QString& name) const;
    const qvryDomain* record(winMain* w, const QString& name) const;

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
};

void TestwinMainListEdits::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    UserMessages::clearShown();
}

void TestwinMainListEdits::cleanup()
{
    m_clock.reset();
    m_home.reset();
}

winMain* TestwinMainListEdits::startWith(const QList<QPair<QString, QString>>& domains)
{
    winMain* w = m_start.open();
    for (const auto& [name, server] : domains) {
        addDomain(w, name);
        w->library().myDomains.last().ftpServer = server;
    }
    return restart(w);
}

winMain* TestwinMainListEdits::restart(winMain* w)
{
    w->tmrWrite_Action();
    w->Event_CancelClose(true);
    delete w;
    return m_start.open();
}

int TestwinMainListEdits::rowOf(winMain* w, const QString& name) const
{
    ListBox* list = w->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Cell(row, 0) == name)
            return row;
    return -1;
}

const qvryDomain* TestwinMainListEdits::record(winMain* w, const QString& name) const
{
    for (const qvryDomain& d : w->library().myDomains)
        if (d.name == name)
            return &d;
    return nullptr;
}

void TestwinMainListEdits::testRenameKeepsOrFollowsServer_data()
{
    QTest::addColumn<bool>("newDomain");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("serverAfter");
    QTest::newRow("domain with an FTP server") << false << "ftp.keep.example" << "ftp.keep.example";
    QTest::newRow("domain without an FTP server") << false << "" << "renamed.example";
    QTest::newRow("new domain") << true << "" << "renamed.example";
}

void TestwinMainListEdits::testRenameKeepsOrFollowsServer()
{
    QFETCH(bool, newDomain);
    QFETCH(QString, server);
    QFETCH(QString, serverAfter);
    winMain* w = startWith({{QStringLiteral("old.example"), server}});
    ListBox* list = w->boxDomains();
    if (newDomain) {
        w->makeNewDomain(); // opens the new row's name for typing
    } else {
        list->setListIndex(rowOf(w, QStringLiteral("old.example")));
        QVERIFY(w->boxDomains_DoubleClick());
    }
    QLineEdit* editor = list->ActiveCell();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("renamed.example"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!list->ActiveCell());

    w = restart(w);
    const qvryDomain* renamed = record(w, QStringLiteral("renamed.example"));
    QVERIFY(renamed);
    QCOMPARE(renamed->ftpServer, serverAfter);
    w->Event_CancelClose(true);
    delete w;
}

void TestwinMainListEdits::testDeleteActsOnTheDomainsAskedAbout()
{
    winMain* w = startWith({{QStringLiteral("a.example"), QString()},
                            {QStringLiteral("b.example"), QString()},
                            {QStringLiteral("c.example"), QString()}});
    ListBox* list = w->boxDomains();
    list->setListIndex(rowOf(w, QStringLiteral("b.example")));
    // While the question is open the library is read again and its records move.
    UserMessages::whileNextQuestionOpen([w] {
        DomainLibrary& lib = w->library();
        qvryDomain first;
        first.name = QStringLiteral("first.example");
        first.id = lib.generateDomainID();
        first.active = true;
        lib.myDomains.insert(1, first);
        lib.totalDomains = lib.count();
        w->domainList()->refilter();
    });
    UserMessages::queueAnswer(QStringLiteral("&Delete"));
    w->deleteDomain();

    QStringList left;
    for (int row = 0; row < list->ListCount(); ++row)
        left << list->Cell(row, 0);
    left.sort();
    QCOMPARE(left, (QStringList{"a.example", "c.example", "first.example"}));
    QCOMPARE(domainNames(w), (QStringList{"first.example", "a.example", "c.example"}));
    // Every row still points at its own record.
    for (int row = 0; row < list->ListCount(); ++row)
        QCOMPARE(w->library().myDomains.at(list->CellTag(row, 8).toInt()).name, list->Cell(row, 0));
    w->Event_CancelClose(true);
    delete w;
}

QTEST_MAIN(TestwinMainListEdits)
#include "TestwinMainListEdits.moc"
