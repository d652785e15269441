#include "OpenEditsFixture.h"

// Names typed one after another into the list of the program's real window, with keys sent through
// a real X server at typing speed, with no window manager and under icewm, and with the list sorted
// by Domain and by Expiration as well as by hand (Custom, where nothing re-sorts), while the
// lookups each name asks for answer: every letter typed ends up in the name it was typed into,
// and an autosave while a new name is typed saves the rest and leaves the name open as typed.
class TestwinMainOpenEdits : public QObject, private OpenEditsFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testNamesTypedOneAfterAnotherAreKept_data();
    void testNamesTypedOneAfterAnotherAreKept();
    void testAutosaveWhileANewNameIsTyped_data();
    void testAutosaveWhileANewNameIsTyped();
};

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
