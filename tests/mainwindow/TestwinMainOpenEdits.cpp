#include "app/AppRunFixture.h"
#include "controls/dclistbox.h"
#include "domain/DomainRow.h"
#include "platform/ClickLabel.h"
#include "platform/NoticeArea.h"
#include "store/Globals.h"
#include "support/FakeCommands.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>

#include <memory>
#include <optional>

// A name, a group name or a grid cell the user has open for typing, met by what comes on its own
// (a lookup's answer that re-sorts the list) and by the keyboard's visit to the notices (F6), with
// keys sent through a real X server into the program's real window, with no window manager and
// under icewm, and with the list sorted by Domain and by Expiration as well as by hand (Custom,
// where nothing re-sorts). The edit stays open through all of it, and every letter typed ends up in
// the name or cell it was typed into.
class TestwinMainOpenEdits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testNamesTypedOneAfterAnotherAreKept_data();
    void testNamesTypedOneAfterAnotherAreKept();
    void testEditStaysOpenThroughALookupsAnswer_data();
    void testEditStaysOpenThroughALookupsAnswer();
    void testVisitToTheNoticesLeavesTheEditOpen_data();
    void testVisitToTheNoticesLeavesTheEditOpen();

private:
    // Keys at typing speed.
    static constexpr int KeyGapMs = 120;

    // The row's window manager (none for an empty name) started before the window opens.
    bool startWindowManager(const QString& manager);
    // The program started as its main starts it, its window active, automatic lookups on, the
    // domains given listed and sorted in the order given.
    winMain* open(const QString& order, const QStringList& domains);
    // Ctrl+N, the name, Return, a key at a time at typing speed.
    static void nameNewDomain(const QString& name);
    // Every lookup has answered, and whatever it set off has had its turn.
    void waitForTheLookups();
    const qvryDomain* record(const QString& name) const;
    // The names in the list, top to bottom.
    QStringList listed() const;
    // The list is in its order: sorting it again moves nothing.
    bool inOrder();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeCommands> m_commands;
    std::optional<WindowManager> m_manager;
    QPointer<winMain> m_window;
};

void TestwinMainOpenEdits::init()
{
    if (!XKeys::available())
        QSKIP("no X server (Xvfb) to send real keys through");
    m_home = std::make_unique<TempHome>();
    m_commands = std::make_unique<FakeCommands>();
    m_commands->setPing(QStringLiteral("up"));
    UserMessages::clearShown();
}

void TestwinMainOpenEdits::cleanup()
{
    AppRun::end(m_window);
    m_manager.reset();
    m_commands.reset();
    m_home.reset();
}

bool TestwinMainOpenEdits::startWindowManager(const QString& manager)
{
    if (manager.isEmpty())
        return true;
    m_manager.emplace(manager);
    return m_manager->running();
}

winMain* TestwinMainOpenEdits::open(const QString& order, const QStringList& domains)
{
    m_window = AppRun::start();
    winMain* w = m_window;
    Globals::autoGetWhoIs = true;
    int day = 1;
    for (const QString& name : domains)
        addDomain(
            w, name, QStringLiteral("Old Registrar"), QStringLiteral("2030-03-%1").arg(day++, 2, 10, QLatin1Char('0')));
    w->domainList()->sortDomainsBy(order);
    if (!XKeys::activate(w))
        return nullptr;
    w->boxDomains()->setFocus();
    return QTest::qWaitFor([w] { return w->boxDomains()->hasFocus(); }) ? w : nullptr;
}

void TestwinMainOpenEdits::nameNewDomain(const QString& name)
{
    XKeys::key(QStringLiteral("ctrl+n"));
    QTest::qWait(KeyGapMs);
    XKeys::type(name, KeyGapMs);
    QTest::qWait(KeyGapMs);
    XKeys::key(QStringLiteral("Return"));
    QTest::qWait(KeyGapMs);
}

void TestwinMainOpenEdits::waitForTheLookups()
{
    m_commands->releaseHeldWhois();
    // A lookup that starts after another has ended shows the busy label again: it is over once
    // the label has stayed hidden for a while.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->fldGettingWhoIs()->isVisible(), 20000);
    QTest::qWait(500);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->fldGettingWhoIs()->isVisible(), 20000);
}

const qvryDomain* TestwinMainOpenEdits::record(const QString& name) const
{
    for (const qvryDomain& d : m_window->library().myDomains)
        if (d.name == name)
            return &d;
    return nullptr;
}

QStringList TestwinMainOpenEdits::listed() const
{
    QStringList names;
    for (int row = 0; row < m_window->boxDomains()->ListCount(); ++row)
        names << m_window->boxDomains()->Cell(row, DomainRow::Name);
    return names;
}

bool TestwinMainOpenEdits::inOrder()
{
    const QStringList before = listed();
    m_window->domainList()->sortAgain();
    return listed() == before;
}

void TestwinMainOpenEdits::testNamesTypedOneAfterAnotherAreKept_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("order");
    for (const QString& manager : {QString(), QStringLiteral("icewm")})
        for (const QString& order : {QStringLiteral("Domain"), QStringLiteral("Expiration")})
            QTest::addRow(
                "%s, sorted by %s", manager.isEmpty() ? "no window manager" : qPrintable(manager), qPrintable(order))
                << manager << order;
    // Nothing re-sorts this order: it kept every name before too.
    QTest::newRow("no window manager, sorted by Custom") << QString() << "Custom";
}

void TestwinMainOpenEdits::testNamesTypedOneAfterAnotherAreKept()
{
    // Domains added one after another as a user adds them, each looked up as it is named; each
    // answer comes while the next name is being typed, and under Domain and Expiration it sorts
    // the list. Every name is kept whole, and each is looked up once, by its whole name.
    QFETCH(QString, manager);
    QFETCH(QString, order);
    QVERIFY2(startWindowManager(manager), qPrintable(manager));
    const QStringList names{QStringLiteral("oscar-site.example"),
                            QStringLiteral("charlie-site.example"),
                            QStringLiteral("kilo-site.example")};
    m_commands->setWhoisMode(QStringLiteral("lag"));
    int month = 12;
    for (const QString& name : names)
        m_commands->setWhoisAnswer(name,
                                   FakeCommands::whoisAnswer(QStringLiteral("Registrar of ") + name,
                                                             QStringLiteral("2029-%1-15").arg(month--)));
    winMain* w = open(order, {QStringLiteral("mike.example"), QStringLiteral("bravo.example")});
    QVERIFY(w);

    for (const QString& name : names)
        nameNewDomain(name);
    waitForTheLookups();

    QStringList kept = domainNames(w);
    kept.sort();
    QStringList wanted = names + QStringList{QStringLiteral("mike.example"), QStringLiteral("bravo.example")};
    wanted.sort();
    QCOMPARE(kept, wanted);
    QStringList lookedUp = m_commands->whoisRuns();
    lookedUp.sort();
    QStringList asked;
    for (const QString& name : names)
        asked << QStringLiteral("[--][%1]").arg(name);
    asked.sort();
    QCOMPARE(lookedUp, asked);
    QVERIFY(!w->boxDomains()->isEditing());
    if (order != QLatin1String("Custom"))
        QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
}

void TestwinMainOpenEdits::testEditStaysOpenThroughALookupsAnswer_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("edit"); // "rename", "group" (a new group's name), "e-mail" (a grid cell)
    for (const QString& manager : {QString(), QStringLiteral("icewm")})
        for (const QString& order : {QStringLiteral("Domain"), QStringLiteral("Expiration")})
            QTest::addRow("%s, sorted by %s, rename",
                          manager.isEmpty() ? "no window manager" : qPrintable(manager),
                          qPrintable(order))
                << manager << order << "rename";
    QTest::newRow("no window manager, sorted by Expiration, group") << QString() << "Expiration"
                                                                    << "group";
    QTest::newRow("icewm, sorted by Expiration, e-mail") << "icewm"
                                                         << "Expiration"
                                                         << "e-mail";
}

void TestwinMainOpenEdits::testEditStaysOpenThroughALookupsAnswer()
{
    // A new domain is named and its lookup runs; meanwhile an existing domain is renamed in place
    // (Return, a new name), a new group is named, or an e-mail address is typed into its cell.
    // The answer comes half way through: the edit stays open, the list waits to be sorted, and the
    // rest of the keys go on into it. Once the edit ends the list is sorted, the selection on the
    // record it was on.
    QFETCH(QString, manager);
    QFETCH(QString, order);
    QFETCH(QString, edit);
    QVERIFY2(startWindowManager(manager), qPrintable(manager));
    m_commands->setWhoisMode(QStringLiteral("held"));
    m_commands->setWhoisAnswer(
        QStringLiteral("delta.example"),
        FakeCommands::whoisAnswer(QStringLiteral("Delta Registrar"), QStringLiteral("2031-05-05")));
    winMain* w = open(order, {QStringLiteral("alpha.example"), QStringLiteral("zulu.example")});
    QVERIFY(w);
    nameNewDomain(QStringLiteral("delta.example"));
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);
    QTRY_VERIFY(!w->boxDomains()->isEditing());

    ListBox* list = w->boxDomains();
    const QString alphaId = record(QStringLiteral("alpha.example"))->id;
    list->setListIndex(int(listed().indexOf(QStringLiteral("alpha.example"))));
    QTRY_VERIFY(w->fldNotes()->isEnabled());
    QString first;
    QString rest;
    if (edit == QLatin1String("rename")) {
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        XKeys::key(QStringLiteral("Return"));
        first = QStringLiteral("y2-rena");
        rest = QStringLiteral("med-site.example");
    } else if (edit == QLatin1String("group")) {
        list = w->boxGroups();
        QTRY_VERIFY(list->isVisible());
        w->makeNewGroup(); // the new group is chosen, so the domain list shows its (no) domains
        first = QStringLiteral("Hosting Cl");
        rest = QStringLiteral("ients");
    } else {
        list = w->boxEmails();
        w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(list->parentWidget()));
        XKeys::click(w->btnAddGroup(), QPoint(3, 3)); // the e-mail grid's "+"
        first = QStringLiteral("ab@x");
        rest = QStringLiteral("y.de");
    }
    QTRY_VERIFY(list->ActiveCell());
    QLineEdit* editor = list->ActiveCell();
    if (!editor->hasFocus())
        XKeys::click(editor, editor->rect().center());
    QTRY_VERIFY(editor->hasFocus());
    XKeys::key(QStringLiteral("End"));
    if (edit != QLatin1String("e-mail"))
        XKeys::key(QStringLiteral("shift+Home")); // the name typed replaces the old one
    XKeys::type(first, KeyGapMs);
    const QStringList before = listed();

    m_commands->releaseHeldWhois();
    QTRY_COMPARE(record(QStringLiteral("delta.example"))->registrar, QStringLiteral("Delta Registrar"));
    QVERIFY2(list->isEditing() && list->ActiveCell() == editor, "the answer ended the edit");
    QCOMPARE(editor->text(), first);
    QCOMPARE(listed(), before);
    XKeys::type(rest, KeyGapMs);
    XKeys::key(QStringLiteral("Return"));
    QTRY_VERIFY(!list->isEditing() || list->ActiveCell() != editor);

    if (edit == QLatin1String("rename")) {
        const QString renamed = first + rest;
        QTRY_VERIFY(record(renamed));
        QCOMPARE(record(renamed)->id, alphaId);
        QVERIFY(!record(QStringLiteral("alpha.example")));
        // Sorted once the name ended (under Domain, the new name's own lookup sorts it too).
        waitForTheLookups();
        QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
    } else if (edit == QLatin1String("group")) {
        QTRY_VERIFY(w->library().domainGroups.contains(first + rest));
        QCOMPARE(domainNames(w).size(), 3);
        return;
    } else {
        QTRY_VERIFY2(record(QStringLiteral("alpha.example"))->emails.startsWith(first + rest),
                     qPrintable(record(QStringLiteral("alpha.example"))->emails));
        QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
    }
    QCOMPARE(w->boxDomains()->SelCount(), 1);
    QCOMPARE(DomainRow::id(*w->boxDomains(), w->boxDomains()->ListIndex()), alphaId);
    QCOMPARE(domainNames(w).size(), 3);
}

void TestwinMainOpenEdits::testVisitToTheNoticesLeavesTheEditOpen_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("edit"); // "name" (a new domain's) or "e-mail" (a grid cell)
    QTest::addColumn<QString>("back"); // the key that brings the keyboard back from the notice
    for (const QString& manager : {QString(), QStringLiteral("icewm")}) {
        const char* m = manager.isEmpty() ? "no window manager" : "icewm";
        for (const QString& edit : {QStringLiteral("name"), QStringLiteral("e-mail")}) {
            QTest::addRow("%s, %s, F6 Escape", m, qPrintable(edit)) << manager << edit << "Escape";
            QTest::addRow("%s, %s, F6 F6", m, qPrintable(edit)) << manager << edit << "F6";
            QTest::addRow("%s, %s, F6 Space", m, qPrintable(edit)) << manager << edit << "space";
        }
    }
}

void TestwinMainOpenEdits::testVisitToTheNoticesLeavesTheEditOpen()
{
    // With a notice listed, half a name (or an address) typed, then F6 to the notice and back:
    // the edit is still open with what was typed and the cursor where it was, the keyboard is in
    // it, and the rest of the keys finish it. Nothing was stored or looked up half typed.
    QFETCH(QString, manager);
    QFETCH(QString, edit);
    QFETCH(QString, back);
    QVERIFY2(startWindowManager(manager), qPrintable(manager));
    winMain* w = open(QStringLiteral("Domain"), {QStringLiteral("alpha.example")});
    QVERIFY(w);
    NoticeArea* notices = NoticeArea::of(w);
    QVERIFY(notices);
    notices->add({QStringLiteral("WhoIs Lookup Failed"), QStringLiteral("bravo.example"), QStringLiteral("Text")});
    QTRY_VERIFY(notices->isVisible());
    XKeys::focusWindow(w); // the window manager has seen the window grow

    ListBox* list = w->boxDomains();
    QString first = QStringLiteral("mid-");
    QString rest = QStringLiteral("name.example");
    if (edit == QLatin1String("name")) {
        XKeys::key(QStringLiteral("ctrl+n"));
    } else {
        list = w->boxEmails();
        w->boxDomains()->setListIndex(0);
        QTRY_VERIFY(w->fldNotes()->isEnabled());
        w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(list->parentWidget()));
        XKeys::click(w->btnAddGroup(), QPoint(3, 3)); // the e-mail grid's "+"
        first = QStringLiteral("ab@x");
        rest = QStringLiteral("y.de");
    }
    QTRY_VERIFY(list->ActiveCell() && list->ActiveCell()->hasFocus());
    const QPointer<QLineEdit> editor = list->ActiveCell();
    XKeys::type(first, KeyGapMs);
    QCOMPARE(editor->text(), first);

    XKeys::key(QStringLiteral("F6"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(notices->closeButtons().value(0)));
    QVERIFY2(list->isEditing() && list->ActiveCell() == editor, "F6 ended the edit");
    XKeys::key(back);
    QVERIFY2(editor, "the edit ended");
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.data()));
    QVERIFY(list->isEditing());
    QCOMPARE(editor->text(), first);
    QCOMPARE(editor->cursorPosition(), int(first.size()));
    QCOMPARE(notices->notices().size(), back == QLatin1String("F6") ? 1 : 0);
    QVERIFY(m_commands->whoisRuns().isEmpty());

    XKeys::type(rest, KeyGapMs);
    XKeys::key(QStringLiteral("Return"));
    if (edit == QLatin1String("name")) {
        QTRY_VERIFY(!list->isEditing());
        QCOMPARE(domainNames(w), (QStringList{QStringLiteral("alpha.example"), first + rest}));
        QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][mid-name.example]")});
    } else {
        QTRY_VERIFY2(record(QStringLiteral("alpha.example"))->emails.startsWith(first + rest),
                     qPrintable(record(QStringLiteral("alpha.example"))->emails));
        QVERIFY(!w->boxDomains()->isEditing());
        QCOMPARE(domainNames(w), QStringList{QStringLiteral("alpha.example")});
    }
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainOpenEdits, App>(argc, argv);
}

#include "TestwinMainOpenEdits.moc"
