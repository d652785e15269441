#include "app/AppRunFixture.h"
#include "controls/dclistbox.h"
#include "domain/DomainRow.h"
#include "mainwindow/DetailPane.h"
#include "platform/ClickLabel.h"
#include "platform/DateText.h"
#include "platform/NoticeArea.h"
#include "store/Globals.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

const QString Answered = QStringLiteral("Stand-in Registrar, Inc.");
const QDate AnsweredDate(2034, 7, 28);

// Rows for each window manager (none for an empty name), named after what they test.
void windowManagers(const QString& name, const std::function<void(QTestData&)>& fill)
{
    for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
        const QString row =
            name + QStringLiteral(", ") + (manager.isEmpty() ? QStringLiteral("no window manager") : manager);
        QTestData& data = QTest::newRow(qPrintable(row)) << manager;
        fill(data);
    }
}

// The detail pane's "Registrar" or "Expires" field.
QLineEdit* detailField(const winMain* window, const QString& which)
{
    return which == QLatin1String("Registrar") ? static_cast<QLineEdit*>(window->fldRegistrar())
                                               : static_cast<QLineEdit*>(window->fldExpires());
}

// A click into the field, Ctrl+A, and text typed over what it held.
void typeOver(QLineEdit* field, const QString& text)
{
    XKeys::click(field, field->rect().center());
    QTRY_VERIFY(field->hasFocus());
    XKeys::key(QStringLiteral("ctrl+a"));
    XKeys::type(text);
    QCOMPARE(field->text(), text);
}

// The record of that name, or null.
const qvryDomain* named(const QList<qvryDomain>& records, const QString& name)
{
    const auto found =
        std::find_if(records.cbegin(), records.cend(), [&](const qvryDomain& d) { return d.name == name; });
    return found == records.cend() ? nullptr : &*found;
}

// The domain's registrar and expiry in the detail pane, the record, its row and the library saved
// (and read back): each as typed where given, else as the answer has it.
void verifyParts(winMain* window, const QString& name, const QString& typedRegistrar, const QString& typedExpiry)
{
    const qvryDomain* record = named(window->library().myDomains, name);
    QVERIFY(record);
    if (typedRegistrar.isEmpty())
        QCOMPARE(record->registrar, Answered);
    else
        QCOMPARE(record->registrar, typedRegistrar);
    if (typedExpiry.isEmpty())
        QCOMPARE(DateText::parse(record->expiration), std::optional<QDate>(AnsweredDate));
    else
        QCOMPARE(record->expiration, typedExpiry);
    QCOMPARE(window->fldRegistrar()->text(), record->registrar);
    QCOMPARE(window->fldExpires()->text(), record->expiration);
    const ListBox* list = window->boxDomains();
    int row = 0;
    while (row < list->ListCount() && list->Cell(row, DomainRow::Name) != name)
        ++row;
    QCOMPARE(list->Cell(row, DomainRow::Registrar), record->registrar);
    QCOMPARE(list->Cell(row, DomainRow::Expiry), record->expiration);

    window->_fileSave_Action();
    const std::optional<LibraryData> saved = AppRun::savedLibrary();
    QVERIFY(saved);
    const qvryDomain* kept = named(saved->domains, name);
    QVERIFY(kept);
    QCOMPARE(kept->registrar, record->registrar);
    QCOMPARE(kept->expiration, record->expiration);
}

// A notice listed in the window, for F6 to visit; null when the strip did not show.
NoticeArea* listANotice(winMain* window)
{
    NoticeArea* notices = NoticeArea::of(window);
    if (!notices)
        return nullptr;
    notices->add({QStringLiteral("WhoIs Lookup Failed"), QStringLiteral("bravo.example"), QStringLiteral("Text")});
    if (!QTest::qWaitFor([notices] { return notices->isVisible(); }))
        return nullptr;
    XKeys::focusWindow(window); // the window manager has seen the window grow
    return notices;
}

} // namespace

// A name, a group name or a grid cell the user has open for typing, met by what comes on its own
// (a lookup's answer that re-sorts the list) and by the keyboard's visit to the notices (F6), with
// keys sent through a real X server into the program's real window, with no window manager and
// under icewm (and openbox, for the fields a lookup fills), and with the list sorted by Domain and
// by Expiration as well as by hand (Custom, where nothing re-sorts). The edit stays open through
// all of it, and every letter typed ends up in the name or cell it was typed into. A registrar or
// expiration date the user typed after the lookup was asked for stays as typed when its answer
// comes, whether the field was left or the keyboard was visiting the notices, and a lookup that
// brings no date sorts the list as one that does, once no name is open.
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
    void testTypedFieldLeftByTabKeepsWhatWasTyped_data();
    void testTypedFieldLeftByTabKeepsWhatWasTyped();
    void testTypedFieldKeepsWhatWasTypedThroughTheNotices_data();
    void testTypedFieldKeepsWhatWasTypedThroughTheNotices();
    void testTypedFieldKeepsWhatWasTypedThroughTheUpdate_data();
    void testTypedFieldKeepsWhatWasTypedThroughTheUpdate();
    void testLookupWithoutAnswerSortsByExpiration_data();
    void testLookupWithoutAnswerSortsByExpiration();
    void testNewDomainFromAFieldThatSortsWhenLeft_data();
    void testNewDomainFromAFieldThatSortsWhenLeft();
    void testAutosaveWhileANewNameIsTyped_data();
    void testAutosaveWhileANewNameIsTyped();

private:
    // Keys at typing speed.
    static constexpr int KeyGapMs = 120;

    // The row's window manager (none for an empty name) started before the window opens.
    bool startWindowManager(const QString& manager) { return m_x->startWindowManager(manager); }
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
    // The row's window manager, then the program opened as open() does, its lookups held until the
    // test releases them; name's answer (when one is named) a registrar and an expiration date.
    winMain* openToBeAnswered(const QString& order, const QStringList& domains, const QString& name);

    std::optional<RealXFixture> m_x;
    FakeCommands* m_commands = nullptr; // the fixture's
    QPointer<winMain> m_window;
};

void TestwinMainOpenEdits::init()
{
    if (!XKeys::available())
        QSKIP("no X server (Xvfb) to send real keys through");
    m_x.emplace();
    m_commands = &m_x->commands();
}

void TestwinMainOpenEdits::cleanup()
{
    AppRun::end(m_window);
    m_x.reset();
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
    QVERIFY(m_x->waitForTheLookups(m_window));
    QVERIFY(!m_window->fldGettingWhoIs()->isVisible());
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
    NoticeArea* notices = listANotice(w);
    QVERIFY(notices);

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

winMain* TestwinMainOpenEdits::openToBeAnswered(const QString& order, const QStringList& domains, const QString& name)
{
    QFETCH(QString, manager);
    if (!startWindowManager(manager))
        return nullptr;
    m_commands->setWhoisMode(QStringLiteral("held"));
    if (!name.isEmpty())
        m_commands->setWhoisAnswer(name, FakeCommands::whoisAnswer(Answered, AnsweredDate.toString(Qt::ISODate)));
    return open(order, domains);
}

void TestwinMainOpenEdits::testTypedFieldLeftByTabKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("typedInto"); // "Registrar" or "Expires"
    QTest::addColumn<QString>("typed");     // nothing: the click into the field, then Tab
    windowManagers(QStringLiteral("Registrar"), [](QTestData& row) {
        row << QStringLiteral("Registrar") << QStringLiteral("Typed By Hand Registrar");
    });
    windowManagers(QStringLiteral("Expires"),
                   [](QTestData& row) { row << QStringLiteral("Expires") << QStringLiteral("1 Jan 2040"); });
    // Visited and left as it was: the answer fills it.
    QTest::newRow("nothing typed, no window manager") << QString() << QStringLiteral("Registrar") << QString();
}

void TestwinMainOpenEdits::testTypedFieldLeftByTabKeepsWhatWasTyped()
{
    // A new domain is named and looked up; at once the user clicks into its registrar (or its
    // expiration date), types, and leaves the field with Tab. The list sorts by what was typed.
    // Then the answer comes: it fills the other part, and the one typed stays as typed.
    QFETCH(QString, typedInto);
    QFETCH(QString, typed);
    const bool registrar = typedInto == QLatin1String("Registrar");
    const QString name = QStringLiteral("own-answer.com");
    winMain* w = openToBeAnswered(registrar ? QStringLiteral("Registrar") : QStringLiteral("Expiration"),
                                  {QStringLiteral("mike.example"), QStringLiteral("bravo.example")},
                                  name);
    QVERIFY(w);
    nameNewDomain(name);
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][own-answer.com]")});
    QTRY_VERIFY(!w->boxDomains()->isEditing());
    QCOMPARE(w->detailPane()->record(), record(name));

    QLineEdit* field = detailField(w, typedInto);
    typeOver(field, typed);
    XKeys::key(QStringLiteral("Tab"));
    QTRY_VERIFY(!field->hasFocus());
    QVERIFY(w->whoisLookupRunning());

    m_commands->releaseHeldWhois();
    QTRY_VERIFY_WITH_TIMEOUT(!w->whoisLookupRunning(), 20000);
    verifyParts(w, name, registrar ? typed : QString(), registrar ? QString() : typed);
    // Sorted by what was typed when the field was left; the answer left that as it was.
    if (!typed.isEmpty())
        QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
}

void TestwinMainOpenEdits::testTypedFieldKeepsWhatWasTypedThroughTheNotices_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("typedInto"); // "Registrar" or "Expires"
    QTest::addColumn<QString>("first");     // typed before F6 (all of the field's text replaced)
    QTest::addColumn<QString>("rest");      // typed after the visit
    windowManagers(QStringLiteral("Registrar"), [](QTestData& row) {
        row << QStringLiteral("Registrar") << QStringLiteral("MyReg") << QStringLiteral("X");
    });
    windowManagers(QStringLiteral("Expires"), [](QTestData& row) {
        row << QStringLiteral("Expires") << QStringLiteral("07/0") << QStringLiteral("8/2033");
    });
}

void TestwinMainOpenEdits::testTypedFieldKeepsWhatWasTypedThroughTheNotices()
{
    // A notice is listed. The user chooses delta.example with a click, asks for its lookup
    // (Ctrl+G), clicks into its registrar (or expiration date), replaces it with half of what they
    // mean, and goes to the notice with F6. The answer comes while the keyboard is there; Escape
    // brings it back, and the rest of the text finishes the field. The field holds what was typed
    // and nothing of the answer, which fills the other part.
    QFETCH(QString, typedInto);
    QFETCH(QString, first);
    QFETCH(QString, rest);
    const bool registrar = typedInto == QLatin1String("Registrar");
    const QString name = QStringLiteral("delta.example");
    winMain* w = openToBeAnswered(QStringLiteral("Domain"), {QStringLiteral("alpha.example"), name}, name);
    QVERIFY(w);
    NoticeArea* notices = listANotice(w);
    QVERIFY(notices);

    ListBox* list = w->boxDomains();
    const int row = int(listed().indexOf(name));
    XKeys::click(list->viewport(), list->visualRect(list->model()->index(row, DomainRow::Name)).center());
    QTRY_COMPARE(w->detailPane()->record(), record(name));
    QTRY_VERIFY(list->hasFocus());
    XKeys::key(QStringLiteral("ctrl+g"));
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][delta.example]")});

    QLineEdit* field = detailField(w, typedInto);
    typeOver(field, first);
    XKeys::key(QStringLiteral("F6"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(notices->closeButtons().value(0)));

    m_commands->releaseHeldWhois();
    QTRY_VERIFY_WITH_TIMEOUT(!w->whoisLookupRunning(), 20000);
    // The part not typed in shows the answer; the one typed in what was typed.
    if (registrar)
        QTRY_COMPARE(DateText::parse(w->fldExpires()->text()), std::optional<QDate>(AnsweredDate));
    else
        QTRY_COMPARE(w->fldRegistrar()->text(), Answered);
    QCOMPARE(field->text(), first);

    XKeys::key(QStringLiteral("Escape"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    XKeys::type(rest);
    XKeys::key(QStringLiteral("Tab"));
    QTRY_VERIFY(!field->hasFocus());
    QVERIFY(w->fldDateProblem()->isHidden());
    verifyParts(w, name, registrar ? first + rest : QString(), registrar ? QString() : first + rest);
}

void TestwinMainOpenEdits::testTypedFieldKeepsWhatWasTypedThroughTheUpdate_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("typedInto"); // "Registrar" or "Expires"
    QTest::addColumn<QString>("typed");
    windowManagers(QStringLiteral("Registrar"),
                   [](QTestData& row) { row << QStringLiteral("Registrar") << QStringLiteral("MyReg"); });
    windowManagers(QStringLiteral("Expires"),
                   [](QTestData& row) { row << QStringLiteral("Expires") << QStringLiteral("07/08/2033"); });
}

void TestwinMainOpenEdits::testTypedFieldKeepsWhatWasTypedThroughTheUpdate()
{
    // Update Domains from WhoIs looks up the domain marked for it; meanwhile the user replaces
    // its registrar (or expiration date) and leaves the field with Tab. The answer fills the
    // other part only.
    QFETCH(QString, typedInto);
    QFETCH(QString, typed);
    const bool registrar = typedInto == QLatin1String("Registrar");
    const QString name = QStringLiteral("delta.example");
    winMain* w = openToBeAnswered(QStringLiteral("Domain"), {name}, name);
    QVERIFY(w);
    w->library().myDomains[w->library().indexOfId(record(name)->id)].autoUpdate = true;
    w->boxDomains()->setListIndex(0);
    QTRY_COMPARE(w->detailPane()->record(), record(name));

    QVERIFY(w->runMenuHandler(QStringLiteral("domainUpdateDomainsfromWhoIs")).value_or(false));
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][delta.example]")});
    QVERIFY(w->runningAutoUpate);
    QLineEdit* field = detailField(w, typedInto);
    typeOver(field, typed);
    XKeys::key(QStringLiteral("Tab"));
    QTRY_VERIFY(!field->hasFocus());

    m_commands->releaseHeldWhois();
    QTRY_VERIFY_WITH_TIMEOUT(!w->runningAutoUpate, 20000);
    verifyParts(w, name, registrar ? typed : QString(), registrar ? QString() : typed);
}

void TestwinMainOpenEdits::testLookupWithoutAnswerSortsByExpiration_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("mode");  // the stand-in whois's for the new domain
    QTest::addColumn<bool>("nameOpen"); // a rename is being typed when the lookup ends
    for (const QString& manager : {QString(), QStringLiteral("icewm")}) {
        const char* m = manager.isEmpty() ? "no window manager" : "icewm";
        QTest::addRow("fails, %s", m) << manager << "fail" << false;
        QTest::addRow("nothing found while a name is open, %s", m) << manager << "held" << true;
    }
    QTest::newRow("times out, no window manager") << QString() << "hang" << false;
}

void TestwinMainOpenEdits::testLookupWithoutAnswerSortsByExpiration()
{
    // Sorted by expiration, a new domain is named and its lookup brings no date: it fails, finds
    // nothing or times out. An empty date goes first, so the list puts the new domain at the top,
    // as a restart would. While a name is being typed in the list, the sort waits for it to end.
    QFETCH(QString, mode);
    QFETCH(bool, nameOpen);
    const QString name = QStringLiteral("aaa-fails.com");
    m_commands->setWhoisModeFor(name, mode);
    winMain* w = openToBeAnswered(
        QStringLiteral("Expiration"), {QStringLiteral("mike.example"), QStringLiteral("bravo.example")}, QString());
    QVERIFY(w);

    nameNewDomain(name);
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][%1]").arg(name)});
    QTRY_VERIFY(!w->boxDomains()->isEditing());

    ListBox* list = w->boxDomains();
    QPointer<QLineEdit> editor;
    if (nameOpen) {
        // mike.example (the earliest date, at the top) is renamed in place.
        list->setListIndex(0);
        QTRY_COMPARE(w->detailPane()->record(), record(QStringLiteral("mike.example")));
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        XKeys::key(QStringLiteral("Return"));
        QTRY_VERIFY(list->ActiveCell() && list->ActiveCell()->hasFocus());
        editor = list->ActiveCell();
        XKeys::key(QStringLiteral("End"));
        XKeys::key(QStringLiteral("shift+Home"));
        XKeys::type(QStringLiteral("mike-re"));
        m_commands->releaseHeldWhois();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w->whoisLookupRunning(), 20000);
    const QString title =
        mode == QLatin1String("hang") ? QStringLiteral("WhoIs Timeout") : QStringLiteral("WhoIs Lookup Failed");
    QTRY_VERIFY2(titlesShown().contains(title), qPrintable(titlesShown().join(QLatin1Char(','))));
    QVERIFY(record(name)->expiration.isEmpty());

    if (nameOpen) {
        QVERIFY2(editor && list->isEditing() && list->ActiveCell() == editor, "the lookup's end closed the name");
        QCOMPARE(editor->text(), QStringLiteral("mike-re"));
        QCOMPARE(listed().constLast(), name);
        // The renamed domain looks up nothing: only the waiting sort moves the rows.
        Globals::autoGetWhoIs = false;
        XKeys::type(QStringLiteral("named.example"));
        XKeys::key(QStringLiteral("Return"));
        QTRY_VERIFY(!list->isEditing());
        QVERIFY(record(QStringLiteral("mike-renamed.example")));
    }
    QTRY_COMPARE(listed().constFirst(), name);
    QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
    QCOMPARE(m_commands->whoisRuns().size(), 1);
}

void TestwinMainOpenEdits::testNewDomainFromAFieldThatSortsWhenLeft_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("typedInto"); // "Registrar" or "Expires", the order sorting by it
    windowManagers(QStringLiteral("Expires"), [](QTestData& row) { row << QStringLiteral("Expires"); });
    windowManagers(QStringLiteral("Registrar"), [](QTestData& row) { row << QStringLiteral("Registrar"); });
}

void TestwinMainOpenEdits::testNewDomainFromAFieldThatSortsWhenLeft()
{
    // The keyboard is in the registrar (expiration date) of a domain, the list sorted by it; Ctrl+N
    // opens a new domain's name, and the field, left, sorts the list. The sort waits for the name:
    // it is typed and ended with Return, and the new domain is looked up by it.
    QFETCH(QString, typedInto);
    const bool registrar = typedInto == QLatin1String("Registrar");
    const QString name = QStringLiteral("newly-named.example");
    winMain* w = openToBeAnswered(registrar ? QStringLiteral("Registrar") : QStringLiteral("Expiration"),
                                  {QStringLiteral("mike.example"), QStringLiteral("bravo.example")},
                                  name);
    QVERIFY(w);
    w->boxDomains()->setListIndex(1);
    QTRY_VERIFY(w->fldNotes()->isEnabled());
    QLineEdit* field = detailField(w, typedInto);
    XKeys::click(field, field->rect().center());
    QTRY_VERIFY(field->hasFocus());

    XKeys::key(QStringLiteral("ctrl+n"));
    ListBox* list = w->boxDomains();
    QTRY_VERIFY(list->ActiveCell() && list->ActiveCell()->hasFocus());
    XKeys::type(name, KeyGapMs);
    XKeys::key(QStringLiteral("Return"));
    QTRY_VERIFY2(!list->isEditing(), qPrintable(listed().join(QLatin1Char(','))));
    QTRY_COMPARE(m_commands->whoisRuns(), QStringList{QStringLiteral("[--][%1]").arg(name)});
    QVERIFY(record(name));
    QCOMPARE(domainNames(w).size(), 3);
    // The sort that waited has put the new domain, with nothing in the field yet, in its place.
    QTRY_COMPARE(listed().constFirst(), name);
    QVERIFY2(inOrder(), qPrintable(listed().join(QLatin1Char(','))));
    waitForTheLookups();
}

void TestwinMainOpenEdits::testAutosaveWhileANewNameIsTyped_data()
{
    // The save opens no window: one window manager that focuses what opens is enough.
    QTest::addColumn<QString>("manager");
    QTest::newRow("no window manager") << QString();
    QTest::newRow("icewm") << QStringLiteral("icewm");
}

void TestwinMainOpenEdits::testAutosaveWhileANewNameIsTyped()
{
    // Notes typed for a domain, then Ctrl+N and half a new name; the autosave comes while the name
    // is open. The notes are saved, the half name is not; the name stays open as typed with the
    // keyboard in it, the rest of the keys finish it, and the next autosave saves the whole name.
    QFETCH(QString, manager);
    QVERIFY2(startWindowManager(manager), qPrintable(manager));
    winMain* w = open(QStringLiteral("Domain"), {QStringLiteral("alpha.example"), QStringLiteral("bravo.example")});
    QVERIFY(w);
    Globals::autoGetWhoIs = false;
    w->_fileSave_Action();
    const auto saved = [] { return AppRun::savedLibrary().value_or(LibraryData()); };
    QCOMPARE(domainNames(saved().domains), (QStringList{QStringLiteral("alpha.example"), QStringLiteral("bravo.example")}));

    w->boxDomains()->setListIndex(1);
    QTRY_VERIFY(w->fldNotes()->isEnabled());
    XKeys::click(w->fldNotes(), w->fldNotes()->rect().center());
    QTRY_VERIFY(w->fldNotes()->hasFocus());
    const QString notes = QStringLiteral("renew in May");
    XKeys::type(notes, KeyGapMs);
    QTRY_COMPARE(record(QStringLiteral("bravo.example"))->notes, notes);

    XKeys::key(QStringLiteral("ctrl+n"));
    ListBox* list = w->boxDomains();
    QTRY_VERIFY(list->ActiveCell() && list->ActiveCell()->hasFocus());
    const QPointer<QLineEdit> editor = list->ActiveCell();
    const QString first = QStringLiteral("half-way");
    const QString rest = QStringLiteral("-named.example");
    XKeys::type(first, KeyGapMs);
    QCOMPARE(editor->text(), first);
    w->tmrWrite_Action(); // held while the keys come, then saved at the pause

    const auto notesSaved = [&] {
        const qvryDomain* kept = named(saved().domains, QStringLiteral("bravo.example"));
        return kept && kept->notes == notes;
    };
    QTRY_VERIFY(notesSaved());
    QCOMPARE(domainNames(saved().domains), (QStringList{QStringLiteral("alpha.example"), QStringLiteral("bravo.example")}));
    for (const qvryDomain& d : saved().domains)
        QVERIFY2(!d.ftpServer.contains(first), qPrintable(d.ftpServer));
    QVERIFY2(editor && list->isEditing() && list->ActiveCell() == editor, "the save ended the name");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.data()));
    QCOMPARE(editor->text(), first);
    QCOMPARE(editor->cursorPosition(), int(first.size()));
    QVERIFY(w->changed);

    XKeys::type(rest, KeyGapMs);
    XKeys::key(QStringLiteral("Return"));
    QTRY_VERIFY(!list->isEditing());
    w->tmrWrite_Action();
    QTRY_VERIFY(named(saved().domains, first + rest));
    QVERIFY(notesSaved());
    QVERIFY(!w->changed);
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainOpenEdits, App>(argc, argv);
}

#include "TestwinMainOpenEdits.moc"
