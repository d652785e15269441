#include "OpenEditsFixture.h"

// Names typed one after another into the list of the program's real window, with keys sent through
// a real X server at typing speed, with no window manager and under icewm, and with the list sorted
// by Domain and by Expiration as well as by hand (Custom, where nothing re-sorts), while the
// lookups each name asks for answer: every letter typed ends up in the name it was typed into.
class TestwinMainOpenEdits : public QObject, private OpenEditsFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testNamesTypedOneAfterAnotherAreKept_data();
    void testNamesTypedOneAfterAnotherAreKept();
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

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainOpenEdits, App>(argc, argv);
}

#include "TestwinMainOpenEdits.moc"
