/*
 * Checks, row by row, the two ways WhoisArguments builds whois arguments. forDomain passes only a
 * dotted host name, in its ASCII form after "--", and refuses anything with blanks, shell
 * punctuation, a leading dash, a line break, no dot, or nothing at all. forQuery splits typed text
 * on runs of blanks and keeps every other character as text.
 */
#include "whois/WhoisArguments.h"

#include <QTest>

// What reaches the whois program: a domain only as a checked host name after "--"; a typed
// query as its words, whatever characters a shell would have treated specially.
class TestWhoisArguments : public QObject
{
    Q_OBJECT

private slots:
    void testDomain_data();
    void testDomain();
    void testQuery_data();
    void testQuery();
};

void TestWhoisArguments::testDomain_data()
{
    QTest::addColumn<QString>("name");
    // A refusal (an empty optional) and an accepted empty list compare alike after value_or, so
    // the table cannot tell them apart.
    QTest::addColumn<QStringList>("arguments"); // empty: refused
    QTest::newRow("plain") << "example.com" << QStringList{"--", "example.com"};
    // The Unicode label goes out in its xn-- form.
    QTest::newRow("international") << "bücher.example" << QStringList{"--", "xn--bcher-kva.example"};
    QTest::newRow("option") << "-h evil.example" << QStringList{};
    QTest::newRow("dash label") << "-x.example" << QStringList{};
    QTest::newRow("command separator") << "a.example; touch pwned" << QStringList{};
    QTest::newRow("substitution") << "$(id).example" << QStringList{};
    QTest::newRow("line break") << "a.example\nb.example" << QStringList{};
    QTest::newRow("no dot") << "localhost" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestWhoisArguments::testDomain()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    const std::optional<QStringList> got = WhoisArguments::forDomain(name);
    QCOMPARE(got.value_or(QStringList{}), arguments);
}

void TestWhoisArguments::testQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("arguments"); // empty: refused
    QTest::newRow("name") << "example.com" << QStringList{"example.com"};
    // Runs of blanks, leading and trailing ones included, leave no empty words.
    QTest::newRow("server option") << "  -h  whois.example.net   example.com " << QStringList{"-h", "whois.example.net", "example.com"};
    QTest::newRow("shell characters stay text") << "a.example;touch x $(id) `id` >f"
                                                 << QStringList{"a.example;touch", "x", "$(id)", "`id`", ">f"};
    // A line break anywhere refuses the whole query, even with words before it.
    QTest::newRow("line break") << "a.example\r\nhelp" << QStringList{};
    QTest::newRow("blanks only") << "   " << QStringList{};
}

void TestWhoisArguments::testQuery()
{
    QFETCH(QString, query);
    QFETCH(QStringList, arguments);
    QCOMPARE(WhoisArguments::forQuery(query).value_or(QStringList{}), arguments);
}

QTEST_GUILESS_MAIN(TestWhoisArguments)
#include "TestWhoisArguments.moc"
