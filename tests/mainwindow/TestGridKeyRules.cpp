/*
 * Checks the grid's keyboard rules as pure functions, with no widget: the type-ahead search that
 * turns timed keys into a row index, the Tab and Shift+Tab targets among a grid's columns and
 * among the owner's fields, and the wording of the delete questions. The walk and question tests
 * are data-driven, each row of a _data slot fed through QFETCH into the matching slot. The
 * type-ahead test is one sequence of calls on a single TypeAhead, so its order matters: each call
 * builds on the text and time left by the one before.
 */
#include "mainwindow/GridKeyRules.h"

#include <QTest>

using Kind = GridKeyRules::Kind;
// Registers Kind as a metatype, which QTest::addColumn<Kind> and QFETCH need for the question
// rows.
Q_DECLARE_METATYPE(GridKeyRules::Kind)

class TestGridKeyRules : public QObject
{
    Q_OBJECT

private slots:
    void testTypeAhead();
    void testTabWalk_data();
    void testTabWalk();
    void testOwnerTabWraps();
    void testQuestions_data();
    void testQuestions();
};

void TestGridKeyRules::testTypeAhead()
{
    const QStringList rows{"mail.x.org", "", "ns1.host", "NS2.host", "nss"};
    GridKeyRules::TypeAhead t;
    // Keys at most 60 ticks apart build one search text; case is ignored; the first match wins.
    QCOMPARE(t.feed("n", 1000, rows), 2);
    QCOMPARE(t.feed("S", 1060, rows), 2);
    // 40 ticks after "S" the text becomes "ns2", which only "NS2.host" in row 3 matches once case
    // is ignored.
    QCOMPARE(t.feed("2", 1100, rows), 3);
    // Exactly 60 ticks keeps the text, more starts again.
    QCOMPARE(t.feed(".", 1160, rows), 3);
    // 60.5 ticks after the last key, so the time may be fractional and the gap counts as a pause:
    // the text restarts as "m" and row 0 matches.
    QCOMPARE(t.feed("m", 1220.5, rows), 0);
    QCOMPARE(t.buffer, QStringLiteral("m"));
    // The same letter twice looks for two of it; a control key spoils the text until a pause.
    QCOMPARE(t.feed("m", 1221, rows), -1);
    // Clears both the text and the time of the last key, so the next call starts fresh.
    t = {};
    QCOMPARE(t.feed(QString(QChar(28)), 10, rows), -1);
    // One tick after the control key the text is still spoiled; 89 ticks later it restarts and "m"
    // finds row 0 again.
    QCOMPARE(t.feed("m", 11, rows), -1);
    QCOMPARE(t.feed("m", 100, rows), 0);
    // An empty grid matches nothing; an empty cell never matches.
    QCOMPARE(GridKeyRules::TypeAhead{}.feed("a", 0, {}), -1);
    QCOMPARE(GridKeyRules::TypeAhead{}.feed("a", 0, {""}), -1);
}

// Column 2 is the one the shown flag governs. While it is hidden, a step that would land on it
// returns -1, but Tab from column 2 itself still moves on. Example, login hidden: Tab from 1 gives
// -1, from 2 gives 3, and Shift+Tab from 3 gives -1. The last column wraps to 0 and column 0 backs
// to the last.
void TestGridKeyRules::testTabWalk_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QList<int>>("tab");      // target from column 0, 1, ...
    QTest::addColumn<QList<int>>("shiftTab"); // -1: the edit stays
    QTest::newRow("e-mail hidden") << 3 << false << QList<int>{1, -1, 0} << QList<int>{-1, 0, 1};
    QTest::newRow("e-mail shown") << 3 << true << QList<int>{1, 2, 0} << QList<int>{2, 0, 1};
    QTest::newRow("login hidden") << 4 << false << QList<int>{1, -1, 3, 0} << QList<int>{3, 0, 1, -1};
    QTest::newRow("login shown") << 4 << true << QList<int>{1, 2, 3, 0} << QList<int>{3, 0, 1, 2};
    QTest::newRow("database hidden") << 6 << false << QList<int>{1, -1, 3, 4, 5, 0} << QList<int>{5, 0, 1, -1, 3, 4};
}

void TestGridKeyRules::testTabWalk()
{
    QFETCH(int, columns);
    QFETCH(bool, shown);
    QFETCH(QList<int>, tab);
    QFETCH(QList<int>, shiftTab);
    for (int c = 0; c < columns; ++c) {
        QCOMPARE(GridKeyRules::tabTarget(c, columns, false, true, shown), tab.at(c));
        QCOMPARE(GridKeyRules::tabTarget(c, columns, true, true, shown), shiftTab.at(c));
    }
    // The e-mail grid's hidden fourth column is no place to walk from.
    QCOMPARE(GridKeyRules::tabTarget(columns, columns, false, true, shown), -1);
}

// The owner's fields wrap at 10: forward from 10 goes to 0, back from 0 goes to 10, and between
// the ends a step moves by one.
void TestGridKeyRules::testOwnerTabWraps()
{
    QCOMPARE(GridKeyRules::ownerTabTarget(10, false), 0);
    QCOMPARE(GridKeyRules::ownerTabTarget(0, true), 10);
    QCOMPARE(GridKeyRules::ownerTabTarget(4, false), 5);
    QCOMPARE(GridKeyRules::ownerTabTarget(4, true), 3);
}

// A count of 1 puts the entry's text in the message, even when it is empty, which leaves a bare
// blank as in "email ?". A larger count puts the number there instead, and the minus question adds
// "selected". The explanation follows the kind and whether it is one entry or many.
void TestGridKeyRules::testQuestions_data()
{
    QTest::addColumn<bool>("minus");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("explanation");
    const QString r = QStringLiteral("Are you sure you want to permanently remove the ");
    QTest::newRow("key, e-mail, one") << false << Kind::Email << 1 << "a@x.org" << r + "email a@x.org?"
                                      << "This will remove username and password info for this email and cannot be done.";
    QTest::newRow("key, e-mail, empty address") << false << Kind::Email << 1 << "" << r + "email ?"
                                                << "This will remove username and password info for this email and cannot be done.";
    QTest::newRow("key, login, many") << false << Kind::Login << 3 << "x" << r + "3 Login entries?"
                                      << "This will remove the Login entries and cannot be done.";
    QTest::newRow("key, login, one, empty name") << false << Kind::Login << 1 << "" << r + " Login entry?"
                                                 << "This will remove the Login entry and cannot be undone.";
    QTest::newRow("key, database, one") << false << Kind::Database << 1 << "db" << r + "db Database entry?"
                                        << "This will remove the Database entry and cannot be undone.";
    QTest::newRow("key, DNS, many") << false << Kind::Dns << 2 << "" << r + "2 DNS entries?"
                                    << "This will remove these DNS entries and cannot be done.";
    QTest::newRow("key, sub-domain, one") << false << Kind::Subdomain << 1 << "www" << r + "subdomain www?"
                                          << "This will remove the subdomain entry and cannot be undone.";
    QTest::newRow("minus, e-mail, many") << true << Kind::Email << 2 << "" << r + "2 selected email addresses?"
                                         << "This will remove username and password info for these emails and cannot be done.";
    QTest::newRow("minus, login, many") << true << Kind::Login << 3 << "" << r + "3 selected Login entries?"
                                        << "This will remove these Login entries and cannot be done.";
    QTest::newRow("minus, login, one") << true << Kind::Login << 1 << "cPanel" << r + "cPanel Login entry?"
                                       << "This will remove the Login entry and cannot be done.";
    QTest::newRow("minus, database, many") << true << Kind::Database << 12 << "" << r + "12 selected Database entries?"
                                           << "This will remove these Database entries and cannot be done.";
    QTest::newRow("minus, DNS, one") << true << Kind::Dns << 1 << "ns1" << r + "ns1 DNS entry?"
                                     << "This will remove the DNS entry and cannot be done.";
    QTest::newRow("minus, sub-domain, many") << true << Kind::Subdomain << 3 << "" << r + "3 selected subdomains?"
                                             << "This will remove these subdomain entries and cannot be done.";
}

void TestGridKeyRules::testQuestions()
{
    QFETCH(bool, minus);
    QFETCH(Kind, kind);
    QFETCH(int, count);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    QFETCH(QString, explanation);
    const GridKeyRules::Question q = minus ? GridKeyRules::minusQuestion(kind, count, entry)
                                           : GridKeyRules::backspaceQuestion(kind, count, entry);
    QCOMPARE(q.message, message);
    QCOMPARE(q.explanation, explanation);
}

// A core application with no GUI is enough, since nothing here builds a widget.
QTEST_GUILESS_MAIN(TestGridKeyRules)
#include "TestGridKeyRules.moc"
