/*
 * Drives the real main window through the shared run fixture to check that the bulk DNS sheet and
 * the e-mail delete question act on the records they named when they opened. Each test adds
 * domains, saves the library so the file on disk matches memory, opens the sheet or question, and
 * then, before it is answered, brings in an idle lock or another computer's save through
 * readTheirSave. The results are checked in the library records, in the visible list and in the
 * messages that UserMessages records in test mode. indexOfName and rowOf find a domain by name in
 * the records or in the list, returning -1 when it is absent.
 */
#include "TestwinMainRunFixture.h"

#include "controls/dclistbox.h"
#include "domain/DomainRow.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/DomainListController.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/ClickLabel.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "prefs/winLogin.h"
#include "shortcuts/winBulkChangeDNS.h"
#include "store/GridTexts.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace
{

// Chooses which interruption happens between opening the sheet and confirming it.
enum class Meanwhile
{
    Nothing,
    IdleLock,     // the idle lock comes and the user unlocks
    TheirSave,    // another computer's save is read (records move)
    TheirRemoval, // another computer's save without some of the domains is read
};

// Another computer's save of the library, made from the file as it stands, then read by this one.
void readTheirSave(winMain* w, const std::function<void(LibraryData&)>& edit)
{
    // A failed QVERIFY here returns only from this helper; the test has already been marked as
    // failed.
    std::optional<LibraryData> data = libraryOnDisk();
    QVERIFY(data);
    edit(*data);
    // The edited data is written with a time one minute after now, and libraryChangedOnDisk then
    // makes the running program read the file again.
    replaceLibraryFile(LibraryFile::write(*data, BlowfishCipher(AppConfig::libraryKey())),
                       QDateTime::currentDateTime().addSecs(60));
    w->run().libraryChangedOnDisk();
}

qsizetype indexOfName(const QList<qvryDomain>& domains, const QString& name)
{
    // Starts at 1, as the other loops over records here do, so index 0 is never matched and a
    // found domain always has an index above 0.
    for (qsizetype i = 1; i < domains.size(); ++i)
        if (domains[i].name == name)
            return i;
    return -1;
}

int rowOf(winMain* w, const QString& name)
{
    // Searches the visible list rows by the Name cell; the row order is decided by the list, not
    // by the records.
    ListBox* list = w->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Cell(row, DomainRow::Name) == name)
            return row;
    return -1;
}

} // namespace

// Lets Meanwhile be used as a QTest data column.
Q_DECLARE_METATYPE(Meanwhile)

// A sheet or a question of the real window acts on what it named when it opened, though the idle
// lock or another computer's save changes the list, the selection or the grid underneath it; where
// that is gone, it says so.
class TestNamedTargets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testBulkDnsChangeWritesTheDomainsItCounted_data();
    void testBulkDnsChangeWritesTheDomainsItCounted();
    void testDeleteAnswerRemovesTheRowsItNamed_data();
    void testDeleteAnswerRemovesTheRowsItNamed();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    QPointer<winMain> m_window;
};

void TestNamedTargets::init()
{
    // UserMessages in test mode records each title and explanation and takes queued answers, so
    // clearShown gives every test an empty record.
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    UserMessages::setTestMode(true);
    UserMessages::clearShown();
}

void TestNamedTargets::cleanup()
{
    // The QPointer is null if the window was already destroyed, and deleting null does nothing;
    // the window goes before the clock and the home it may use.
    delete m_window.data();
    m_clock.reset();
    m_home.reset();
}

void TestNamedTargets::testBulkDnsChangeWritesTheDomainsItCounted_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    // removed holds the names the other computer drops, changed the names expected to get the new
    // DNS row, and title the one message expected, if any.
    QTest::addColumn<QStringList>("removed"); // by the other computer
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QString>("title"); // empty: no message

    // Three of the four domains are selected; d.example never is, so in every row it must keep the
    // old DNS.
    const QStringList three{"a.example", "b.example", "c.example"};
    QTest::newRow("nothing meanwhile") << Meanwhile::Nothing << QStringList() << three << "";
    QTest::newRow("idle lock cleared the selection") << Meanwhile::IdleLock << QStringList() << three << "";
    QTest::newRow("their save moved the records") << Meanwhile::TheirSave << QStringList() << three << "";
    QTest::newRow("their save removed one") << Meanwhile::TheirRemoval << QStringList{"b.example"}
                                            << QStringList{"a.example", "c.example"}
                                            << "Some Domains Were Not Changed";
    QTest::newRow("their save removed all three") << Meanwhile::TheirRemoval << three << QStringList()
                                                  << "No Domain Was Changed";
}

void TestNamedTargets::testBulkDnsChangeWritesTheDomainsItCounted()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, changed);
    QFETCH(QString, title);

    const QString old = QStringLiteral("ns1.old.net");
    m_window = m_start.open();
    winMain* w = m_window;
    for (const char* name : {"a.example", "b.example", "c.example", "d.example"}) {
        addDomain(w, name);
        w->library().myDomains.last().DNS = old;
    }
    // The password is set before the save so the idle lock timer further down asks for a login.
    if (meanwhile == Meanwhile::IdleLock) {
        Globals::restrictAccess = true;
        Globals::restrictPassword = QStringLiteral("Secret");
    }
    w->domainList()->refilter();
    QString error;
    // The save makes the file on disk match memory, so readTheirSave edits the same library the
    // window holds.
    QVERIFY2(w->run().saveLibraryNow(&error), qPrintable(error));

    // Rows are looked up by name, because the list's sort decides which row each domain is in.
    w->boxDomains()->selectRows({rowOf(w, "a.example"), rowOf(w, "b.example"), rowOf(w, "c.example")});
    w->openBulkChangeDNS();
    QPointer<winBulkChangeDNS> sheet = w->findChild<winBulkChangeDNS*>();
    QVERIFY(sheet);
    // The sheet starts with one row, the DNS value the three selected domains share.
    QCOMPARE(sheet->rows(), QStringList{old});
    // A second row is added, the new server is typed into its editor, and Return commits it; the
    // QTRY waits for editing to end.
    sheet->addRow();
    QLineEdit* editor = sheet->list()->ActiveCell();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("ns9.new.net"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!sheet->list()->isEditing());

    switch (meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::IdleLock: {
        // The driver answers the next login prompt with Secret; after tmrReLogin_Action locks and
        // the login unlocks, the selection is empty, so the sheet cannot rely on it.
        LoginDriver driver({LoginDriver::type(QStringLiteral("Secret"))});
        w->tmrReLogin_Action();
        QCOMPARE(driver.loginsSeen, 1);
        QVERIFY(!w->isLocked());
        QCOMPARE(w->boxDomains()->SelCount(), 0);
        break;
    }
    case Meanwhile::TheirSave:
    case Meanwhile::TheirRemoval:
        // Their save puts first.example at record 1, which shifts every named domain one place,
        // and drops the names listed in removed.
        readTheirSave(w, [&](LibraryData& data) {
            qvryDomain first;
            first.name = QStringLiteral("first.example");
            first.id = QStringLiteral("5");
            first.active = true;
            first.DNS = old;
            data.domains.insert(1, first);
            for (const QString& name : removed)
                data.domains.removeAt(indexOfName(data.domains, name));
        });
        // Shows the window has read their save into memory before the sheet is confirmed.
        QCOMPARE(indexOfName(w->library().myDomains, "first.example"), 1);
        break;
    }
    QVERIFY(sheet);
    // The heading still counts the three domains the sheet opened with, even in the rows where
    // some were removed.
    QCOMPARE(sheet->list()->Heading(0), QStringLiteral("Change DNS Entries for 3 Domains"));
    // Confirms the sheet.
    sheet->PushButton1()->click();

    // The domains it counted have the rows, the others what they had: in the records and in the list.
    const QString joined = old + QStringLiteral("[.DNS.]ns9.new.net");
    const QList<qvryDomain>& records = w->library().myDomains;
    QStringList written;
    for (qsizetype i = 1; i < records.size(); ++i) {
        if (records[i].DNS == joined)
            written << records[i].name;
        else
            QCOMPARE(records[i].DNS, old);
    }
    QCOMPARE(written, changed);
    ListBox* list = w->boxDomains();
    // Each list cell is compared to the record it shows through recordIndex, so the list must have
    // been refreshed after the change.
    for (int row = 0; row < list->ListCount(); ++row)
        QCOMPARE(list->Cell(row, DomainRow::Dns), records[DomainRow::recordIndex(*list, row)].DNS);
    QVERIFY(w->changed);

    const QStringList titles = titlesShown();
    // Either message title counts; exactly one is expected when title is set and none otherwise,
    // and its explanation must name every removed domain.
    const qsizetype told = titles.count(QStringLiteral("Some Domains Were Not Changed"))
                           + titles.count(QStringLiteral("No Domain Was Changed"));
    QCOMPARE(told, title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
        QCOMPARE(UserMessages::lastShown().title, title);
        for (const QString& name : removed)
            QVERIFY2(UserMessages::lastShown().explanation.contains(name), qPrintable(name));
    }
}

void TestNamedTargets::testDeleteAnswerRemovesTheRowsItNamed_data()
{
    // selected holds the e-mail rows picked, domainKept whether their save keeps shop.example,
    // left the e-mail text expected after the delete, and reason the start of the explanation.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("domainKept"); // by the other computer
    QTest::addColumn<QString>("theirs");  // their e-mail rows
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("title"); // empty: no message
    QTest::addColumn<QString>("reason"); // how the message begins

    // Each entry has three pipe-separated fields, and rows are joined by the <--==--> separator,
    // the same format the test stores on the domain.
    const QString a = QStringLiteral("a@x|ann|pw-a"), b = QStringLiteral("b@x|bob|pw-b"),
                  c = QStringLiteral("c@x|cy|pw-c"), n = QStringLiteral("n@x|nat|pw-n");
    const auto rows = [](const QStringList& r) { return r.join(QStringLiteral("<--==-->")); };
    // With one row selected the question names its address; with two it gives the count.
    const QString one = QStringLiteral("Are you sure you want to permanently remove the email c@x?");
    const QString two = QStringLiteral("Are you sure you want to permanently remove the 2 selected email addresses?");

    const QString changedRows = QStringLiteral("The entries shown changed while you were asked");
    // The delete removes c@x wherever it now sits, even with a row added before it, but only while
    // its text is unchanged; when it is gone or its text changed nothing is removed, and with a
    // and c named while a is gone only c goes, leaving b.
    QTest::newRow("their save left the rows as they were")
        << QList<int>{2} << true << rows({a, b, c}) << one << rows({a, b}) << ""
        << "";
    QTest::newRow("their save put a row before it")
        << QList<int>{2} << true << rows({n, a, b, c}) << one << rows({n, a, b}) << ""
        << "";
    QTest::newRow("their save removed it")
        << QList<int>{2} << true << rows({a, b}) << one << rows({a, b}) << "Nothing Was Removed" << changedRows;
    QTest::newRow("their save changed it") << QList<int>{2} << true << rows({a, b, "c@x|cy|pw-new"}) << one
                                           << rows({a, b, "c@x|cy|pw-new"}) << "Nothing Was Removed" << changedRows;
    QTest::newRow("two named, their save removed one")
        << QList<int>{0, 2} << true << rows({b, c}) << two << rows({b}) << "Not Every Entry Was Removed" << changedRows;
    QTest::newRow("their save removed the domain")
        << QList<int>{2} << false << "" << one << ""
        << "Nothing Was Removed"
        << "The domain of the entries you chose is no longer in the library (the library was read again).";
}

void TestNamedTargets::testDeleteAnswerRemovesTheRowsItNamed()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, domainKept);
    QFETCH(QString, theirs);
    QFETCH(QString, question);
    QFETCH(QString, left);
    QFETCH(QString, title);
    QFETCH(QString, reason);

    m_window = m_start.open();
    winMain* w = m_window;
    addDomain(w, QStringLiteral("shop.example"));
    // shop.example gets three e-mail rows; other.example gets none and must survive every row.
    w->library().myDomains.last().emails = QStringLiteral("a@x|ann|pw-a<--==-->b@x|bob|pw-b<--==-->c@x|cy|pw-c");
    addDomain(w, QStringLiteral("other.example"));
    w->domainList()->refilter();
    QString error;
    QVERIFY2(w->run().saveLibraryNow(&error), qPrintable(error));

    w->boxDomains()->setListIndex(rowOf(w, "shop.example"));
    dclistbox* emails = w->boxEmails();
    // The tab panel is switched to the page holding the e-mail list before it is read and
    // selected.
    w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(emails->parentWidget()));
    QCOMPARE(emails->ListCount(), 3);
    emails->SelectOnly(selected);

    // While the question is open, the library is read again with another computer's save.
    UserMessages::whileNextQuestionOpen([&] {
        readTheirSave(w, [&](LibraryData& data) {
            const qsizetype i = indexOfName(data.domains, "shop.example");
            if (domainKept)
                data.domains[i].emails = theirs;
            else
                data.domains.removeAt(i);
        });
    });
    // The queued answer picks the Delete button of the question raised by the click below.
    UserMessages::queueAnswer(QStringLiteral("&Delete"));
    QTest::mouseClick(w->btnDeleteGroup(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));

    const QStringList titles = titlesShown();
    QVERIFY(!titles.isEmpty());
    // The question itself is the first title shown; at most one message may follow it.
    QCOMPARE(titles.first(), question);
    QCOMPARE(titles.mid(1), title.isEmpty() ? QStringList() : QStringList{title});
    if (!title.isEmpty())
        QVERIFY2(UserMessages::lastShown().explanation.startsWith(reason),
                 qPrintable(UserMessages::lastShown().explanation));
    const qsizetype shop = indexOfName(w->library().myDomains, "shop.example");
    // indexOfName gives -1 when the domain is gone and never 0, so shop > 0 means it is still
    // there.
    QCOMPARE(shop > 0, domainKept);
    if (domainKept) {
        QCOMPARE(w->library().myDomains[shop].emails, left);
        // The e-mail list must show as many rows as the remaining text decodes to.
        QCOMPARE(emails->ListCount(), int(GridTexts::decode(left, GridTexts::emails()).size()));
    }
    QCOMPARE(indexOfName(w->library().myDomains, "other.example") > 0, true);
}

QTEST_MAIN(TestNamedTargets)
#include "TestNamedTargets.moc"
