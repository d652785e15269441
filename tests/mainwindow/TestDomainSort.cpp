/*
 * Checks DomainSort. columnFor and sortByFor map a saved sort name to a domain-list column and
 * back. compare returns -1, 0 or 1 for two cell texts of a column, order returns the stable sorted
 * index order of a text list, and sortRows sorts whole ListBoxRow entries. Most cases cover the
 * expiry column (5), which mixes dates written in several forms with free text.
 */
#include "mainwindow/DomainSort.h"

#include "platform/DateText.h"
#include "store/GridTexts.h"

#include <QTest>

// The six orders must be strict weak orderings (a stable sort then has one answer), and the
// expiry order must keep dates in date order whatever free texts stand between them.
class TestDomainSort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testColumns_data()
    {
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<int>("column");
        QTest::newRow("Domain") << "Domain" << 0;
        // Sort names match whatever their case, so "expiration" and "GROUP" still find their
        // columns.
        QTest::newRow("Expiration") << "expiration" << 5;
        QTest::newRow("Registrar") << "Registrar" << 4;
        QTest::newRow("DNS") << "DNS" << 9;
        QTest::newRow("Group") << "GROUP" << 10;
        QTest::newRow("Custom") << "Custom" << 11;
        QTest::newRow("anything else is custom") << "Colour" << 11;
    }

    void testColumns()
    {
        QFETCH(QString, sortBy);
        QFETCH(int, column);
        QCOMPARE(DomainSort::columnFor(sortBy), column);
        // Column 11 maps back only one way: every unknown name becomes Custom, so "Colour" skips
        // the round trip, which is compared ignoring case.
        if (column != 11 || sortBy == "Custom")
            QCOMPARE(DomainSort::sortByFor(column).compare(sortBy, Qt::CaseInsensitive), 0);
    }

    void testCompare_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");

        QTest::newRow("names ignore case") << 0 << "alpha.com" << "ALPHA.COM" << 0;
        QTest::newRow("names in text order") << 0 << "Beta.com" << "alpha.com" << 1;
        QTest::newRow("dates by date, not text") << 5 << "Dec 1, 2025" << "2024-01-01" << 1;
        QTest::newRow("same day equal") << 5 << "2026-03-15" << "March 15, 2026" << 0;
        // Expiry order puts empty first, then dates by the day they name, then other texts by text
        // ignoring case.
        QTest::newRow("empty before a date") << 5 << "" << "2020-01-01" << -1;
        QTest::newRow("empty before a text") << 5 << "" << "A" << -1;
        QTest::newRow("date before a non-date") << 5 << "2030-01-01" << "Expired" << -1;
        QTest::newRow("non-dates by text") << 5 << "not found" << "Not Found" << 0;
        // Dates about 73,000 days apart must still give exactly -1, because the expected values
        // are signs, not distances.
        QTest::newRow("dates far apart do not overflow") << 5 << "1900-01-01" << "2099-12-31" << -1;
        // A separator inside a DNS entry makes the stored text escaped; it sorts by what the user reads.
        const auto dns = [](const QStringList& entries) {
            return GridTexts::encodeEntries(entries, GridTexts::dns());
        };
        // Escaping must not change the order: "alpha…" sorts before "beta…" and "zeta…" after it,
        // as their readable texts do.
        QTest::newRow("DNS escaped before plain")
            << 9 << dns({"alpha.ns.example[.DNS.]x", "ns2.example"}) << dns({"beta.ns.example"}) << -1;
        QTest::newRow("DNS escaped after plain")
            << 9 << dns({"zeta.ns.example[.DNS.]x"}) << dns({"beta.ns.example", "ns2.example"}) << 1;
        QTest::newRow("DNS escaped equals its plain text")
            << 9 << dns({"NS1.example\\x[.DNS.]"}) << "ns1.example\\x[.DNS.]" << 0;
        // Group IDs compare as text, so "100" sorts before "20".
        QTest::newRow("group IDs as text") << 10 << "100" << "20" << -1;
        QTest::newRow("no group first") << 10 << "" << "100" << -1;
        QTest::newRow("custom by number") << 11 << "9" << "10" << -1;
        // Custom values are read as integers, and text that is not a number counts as 0, as does
        // the empty text; so "-3" sorts before "".
        QTest::newRow("custom not a number is 0") << 11 << "x" << "0" << 0;
        QTest::newRow("custom empty is 0") << 11 << "" << "1" << -1;
        QTest::newRow("custom negative") << 11 << "-3" << "" << -1;
    }

    void testCompare()
    {
        QFETCH(int, column);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(DomainSort::compare(column, a, b), expected);
        // Swapping the arguments must flip the sign, so each row is also an antisymmetry check.
        QCOMPARE(DomainSort::compare(column, b, a), -expected);
    }

    void testExpiryIsStrictWeakOrdering()
    {
        // The mix that makes a date-or-text comparison cycle: by text Y < Z < X, by date X < Y.
        const QStringList texts{"Dec 1, 2025", "Jan 1, 2024", "E", "", "Not Found", "2025-12-01", "a", "13/13/2026",
                                "1/2/2030", "zz", "2024-01-01T00:00:00Z"};
        // Over all 11³ = 1331 triples, each text must equal itself, and both less-than and
        // equality must carry from a,b and b,c over to a,c.
        for (const QString& a : texts) {
            QCOMPARE(DomainSort::compare(5, a, a), 0);
            for (const QString& b : texts)
                for (const QString& c : texts) {
                    const int ab = DomainSort::compare(5, a, b), bc = DomainSort::compare(5, b, c);
                    const int ac = DomainSort::compare(5, a, c);
                    if (ab < 0 && bc < 0)
                        QVERIFY2(ac < 0, qPrintable(a + " < " + b + " < " + c));
                    if (ab == 0 && bc == 0)
                        QVERIFY2(ac == 0, qPrintable(a + " = " + b + " = " + c));
                }
        }
    }

    void testSortIsStableAndOrdersExpiry()
    {
        const std::vector<QString> texts{"Not Found", "2026-05-01", "", "Jan 1, 2024", "2026-05-01", "Expired", ""};
        // The two empty texts (2, 6) lead in input order, then Jan 1, 2024 (3), then the equal
        // 2026-05-01 pair in input order (1, 4). The texts come last: Expired (5) before Not Found
        // (0).
        const std::vector<int> expected{2, 6, 3, 1, 4, 5, 0};
        QCOMPARE(DomainSort::order(texts, 5), expected);
    }

    void testExpiryInTheLocalesOwnForm_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char* locale : {"en_US", "en_GB", "fr_FR", "de_DE", "ja_JP", "sk_SK", "hu_HU"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }

    void testExpiryInTheLocalesOwnForm()
    {
        // Dates as the program shows them sort by the day they name: read month first, 3 February
        // would come before 5 January, and 12 March before 11 December.
        QFETCH(QString, locale);
        const QLocale written(locale);
        const QDate days[] = {QDate(2031, 1, 5), QDate(2031, 2, 3), QDate(2031, 3, 12), QDate(2031, 12, 11)};
        std::vector<QString> texts;
        for (const QDate& day : days)
            texts.push_back(DateText::toDisplay(day, written));
        texts.push_back(QString::fromUtf8("05.01.２０３１")); // full-width digits: text, after every date
        // order runs with the written locale as the default, and C is restored right after so
        // later tests do not inherit it.
        QLocale::setDefault(written);
        const std::vector<int> order = DomainSort::order({texts[4], texts[3], texts[1], texts[2], texts[0]}, 5);
        QLocale::setDefault(QLocale::c());
        // The input is the full-width text, Dec 11, Feb 3, Mar 12 and Jan 5. By day this gives
        // positions 4, 2, 3 and 1, then the text at 0.
        QCOMPARE(order, (std::vector<int>{4, 2, 3, 1, 0}));
    }

    void testSortRowsMovesWholeRows()
    {
        std::vector<ListBoxRow> rows;
        for (const char* name : {"b.com", "A.com", "c.com", "a.COM"}) {
            ListBoxRow row(QStringList{QString::fromLatin1(name)});
            row.cellTags << QVariant(QString::fromLatin1(name) + "-tag");
            rows.push_back(row);
        }
        // A.com and a.COM tie when case is ignored and keep their input order; the tag at position
        // 1 shows that cellTags move with their cells.
        DomainSort::sortRows(rows, 0);
        QStringList names, tags;
        for (const ListBoxRow& r : rows) {
            names << r.cells.at(0);
            tags << r.cellTags.at(0).toString();
        }
        QCOMPARE(names, (QStringList{"A.com", "a.COM", "b.com", "c.com"}));
        QCOMPARE(tags.at(1), QStringLiteral("a.COM-tag"));
    }
};

QTEST_GUILESS_MAIN(TestDomainSort)
#include "TestDomainSort.moc"
