/*
 * Tests DomainFilter::filter, which takes a library and a query (search text, scope, hide
 * inactive, group selection) and returns indices into myDomains plus the count of inactive records
 * it left out. Its answers are pinned from three directions. The fixture rows fix the expected
 * results, and a plain contains over searchText's joined text must agree with the filter.
 * QString's case-insensitive contains must also agree, down to Unicode folding, and
 * GridTexts-escaped grids must be searched in their plain form. Indices start at 1 because the
 * library's element 0 is not a listed domain.
 */
#include "mainwindow/DomainFilter.h"
#include "store/DomainLibrary.h"
#include "store/GridTexts.h"

#include <QTest>

using Scope = DomainFilter::Scope;
using Sel = DomainFilter::GroupSelection;
// Lets GroupSelection be used as a QTest data column.
Q_DECLARE_METATYPE(DomainFilter::GroupSelection)

namespace {

// Sets only the fields that the filter's scopes and group test read; everything else keeps its
// default.
qvryDomain record(const QString& name, bool active, const QString& group, const QString& notes = {},
                  const QString& logins = {}, const QString& dns = {}, const QString& owner = {},
                  const QString& subdomains = {}, const QString& registrar = {})
{
    qvryDomain r;
    r.name = name;
    r.active = active;
    r.group = group;
    r.notes = notes;
    r.logins = logins;
    r.DNS = dns;
    r.owner = owner;
    r.subdomains = subdomains;
    r.registrar = registrar;
    return r;
}

// Eight records, two groups ("20" and "300"), two inactive.
DomainLibrary fixture()
{
    DomainLibrary lib;
    // Each record carries the one field its data rows search: alpha's notes hold "<CR>", Beta's
    // logins a password, delta's DNS a "[.DNS.]" join, epsilon's owner an "[.OWN.]" join, and
    // theta's notes two blanks.
    lib.myDomains << record("alpha.com", true, "20", "Renew<CR>with card")                // 1
                  << record("Beta.org", true, "", {}, "shop|bob|secret|http://x")         // 2
                  << record("gamma.net", false, "20", "old client")                       // 3
                  << record("delta.io", true, "300", {}, {}, "ns1.host.com[.DNS.]ns2")    // 4
                  << record("epsilon.com", false, "300", {}, {}, {}, "Eve[.OWN.]Street")  // 5
                  << record("zeta.com", true, "20", {}, {}, {}, {}, "mail.zeta.com")      // 6
                  << record("eta.com", true, "", {}, {}, {}, {}, {}, "GoDaddy")           // 7
                  << record("theta.com", true, "20", "note  two blanks");                 // 8
    return lib;
}

} // namespace

// The list shows exactly the records that pass the search in its scope, the sidebar's group and
// the inactive setting; the inactive count counts what was left out of the selected group.
class TestDomainFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("hideInactive");
        QTest::addColumn<Sel>("group");
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<int>("inactive");

        // The sidebar's whole-library row: every group passes.
        const Sel lib = Sel::library();
        const QString everything = "Search Everything";
        // The inactive count of 2 is gamma and epsilon, both hidden.
        QTest::newRow("empty search lists all active") << "" << everything << true << lib << QList<int>{1, 2, 4, 6, 7, 8} << 2;
        // With inactive records shown and nothing filtered, nothing is left out, so the count is
        // 0.
        QTest::newRow("empty search with inactive shown") << "" << "Search Notes" << false << lib
                                                          << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << 0;
        // "ETA" is found in Beta.org, zeta.com, eta.com and theta.com, ignoring case and position.
        QTest::newRow("names ignore case, anywhere") << "ETA" << "Search Domain Names" << true << lib
                                                     << QList<int>{2, 6, 7, 8} << 2;
        QTest::newRow("notes scope only notes") << "card" << "Search Notes" << true << lib << QList<int>{1} << 2;
        QTest::newRow("name text not in notes scope") << "alpha" << "Search Notes" << true << lib << QList<int>{} << 2;
        QTest::newRow("logins scope") << "SECRET" << "Search Logins" << true << lib << QList<int>{2} << 2;
        QTest::newRow("subdomains scope") << "mail." << "Search Subdomains" << true << lib << QList<int>{6} << 2;
        QTest::newRow("DNS scope") << "ns2" << "Search DNS" << true << lib << QList<int>{4} << 2;
        // Only epsilon matches, so gamma is still left out and counted even though inactive
        // records are shown; the count covers inactive records missing for any reason.
        QTest::newRow("owner scope, inactive shown") << "street" << "Search Owner" << false << lib << QList<int>{5} << 1;
        QTest::newRow("everything searches DNS") << "NS1" << everything << true << lib << QList<int>{4} << 2;
        // eta's registrar holds "GoDaddy", yet nothing matches. Both inactive records are
        // unlisted, so they are counted.
        QTest::newRow("registrar is never searched") << "godaddy" << everything << false << lib << QList<int>{} << 2;
        // An unknown scope text matches no field, while empty text still lists all records (next
        // row).
        QTest::newRow("unknown scope lists nothing") << "a" << "Search Moon" << false << lib << QList<int>{} << 2;
        QTest::newRow("unknown scope, empty text lists all") << "" << "Search Moon" << false << lib
                                                             << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << 0;
        // The joined text separates fields with two blanks, and name-only scopes still hold one
        // field, but "  " is found in every record here, so the search finds blanks across the
        // join.
        QTest::newRow("two blanks match every record") << "  " << everything << true << lib
                                                       << QList<int>{1, 2, 4, 6, 7, 8} << 2;
        // theta's joined text begins "theta.com  note  two blanks", so this needle spans the name
        // and the notes.
        QTest::newRow("match across the join") << "com  note" << everything << true << lib << QList<int>{8} << 2;
        QTest::newRow("blanks inside one field") << "e  two" << "Search Notes" << true << lib << QList<int>{8} << 2;
        // The text is not trimmed: no name starts with a blank, so nothing matches.
        QTest::newRow("leading blank used as typed") << " alpha" << "Search Domain Names" << true << lib
                                                     << QList<int>{} << 2;
        // Group "20" holds alpha, gamma, zeta and theta; gamma is hidden as inactive and is the
        // one counted.
        QTest::newRow("group 20") << "" << everything << true << Sel::group("20") << QList<int>{1, 6, 8} << 1;
        // Showing inactive records, the search still leaves gamma out, so it is counted.
        QTest::newRow("group 20 inactive shown, search leaves inactive out")
            << "alpha" << "Search Domain Names" << false << Sel::group("20") << QList<int>{1} << 1;
        // Group "300" holds delta and inactive epsilon; gamma, inactive in group "20", adds
        // nothing to the count.
        QTest::newRow("inactive of other groups not counted") << "" << everything << true << Sel::group("300")
                                                              << QList<int>{4} << 1;
        // Records outside the chosen group are never counted, so an unknown group gives 0 even
        // though gamma and epsilon exist.
        QTest::newRow("unknown group lists nothing") << "" << everything << false << Sel::group("99")
                                                     << QList<int>{} << 0;
        // Sel::none() is the state where no sidebar row is selected.
        QTest::newRow("no sidebar row: nothing refilled") << "" << everything << false << Sel::none()
                                                          << QList<int>{} << 0;
    }

    void testFilter()
    {
        QFETCH(QString, text);
        QFETCH(QString, scope);
        QFETCH(bool, hideInactive);
        QFETCH(Sel, group);
        QFETCH(QList<int>, indices);
        QFETCH(int, inactive);

        const DomainLibrary lib = fixture();
        const DomainFilter::Result result =
            DomainFilter::filter(lib, {text, DomainFilter::scopeFromText(scope), hideInactive, group});
        QCOMPARE(result.indices, indices);
        QCOMPARE(result.inactiveLeftOut, inactive);
    }

    void testFastPathAgreesWithJoinedText()
    {
        // The per-field search must list exactly what a search of the joined text lists.
        const DomainLibrary lib = fixture();
        // Needles include the stored separators "<CR>", "|" and "[.DNS.]", so a match straddling
        // field borders is compared as well.
        for (const char* needle : {"a", "com", "<CR>", "|", "[.DNS.]", "e", "x", "2"}) {
            // Covers every Scope value from 0 up to Owner.
            for (int s = 0; s <= int(Scope::Owner); ++s) {
                QList<int> expected;
                // Starts at 1: element 0 is never listed.
                for (int i = 1; i < lib.myDomains.size(); ++i)
                    if (DomainFilter::searchText(lib.myDomains.at(i), Scope(s)).contains(needle, Qt::CaseInsensitive))
                        expected << i;
                QCOMPARE(DomainFilter::filter(lib, {needle, Scope(s), false, Sel::library()}).indices, expected);
            }
        }
    }

    void testSearchAgreesWithQtCaseFolding()
    {
        // The quick search must find exactly what a case-insensitive QString search finds,
        // folding oddities included (Kelvin sign, long s, umlauts).
        DomainLibrary lib;
        // The longer names put matches on both sides of each eight-character step of the scan
        // and at the very end, where a needle can only just fit.
        const QStringList names{"kilo.com", "\u212Aelvin.com", "ſoft.de", "SOFT.de", "Müller.de", "MÜLLER.DE",
                                "a.c.org", "x", "", "prov-ider.net", "ab", "b", "1234567Q", "12345678q",
                                "1234567PROV-X", "abcdefghijklmno\u212Aelvin", "abcdefghijklmnopqrstu-vwxy.z",
                                "abcdefghijklmnopqr\u017Foft", "0123456789abcdeXYZ", "0123456789abcdefXY",
                                "\u00FC\u00FC\u00FC\u00FC\u00FC\u00FC\u00FC\u00FCelv"};
        for (const QString& name : names)
            lib.myDomains << record(name, true, "");
        // "k" and "s" must find the Kelvin sign and long-s names; "ü" and "Ü" must find both
        // spellings of Müller; the digit needles hit the names built around eight-character steps.
        for (const char* needle : {"k", "K", "s", "S", "ſ", "ü", "Ü", "a.c", "prov", "ab", "b", "-", "de", "ELV",
                                   "q", "xyz", "xy", "y.z", "Soft", "KELVIN", "\u00FCelv", "z", "1", "8q", "7q"}) {
            QList<int> expected;
            for (int i = 1; i < lib.myDomains.size(); ++i)
                if (lib.myDomains.at(i).name.contains(needle, Qt::CaseInsensitive))
                    expected << i;
            // The expected list comes from QString::contains with Qt::CaseInsensitive, so any
            // difference in folding shows up as a mismatch.
            QCOMPARE(DomainFilter::filter(lib, {needle, Scope::DomainNames, false, Sel::library()}).indices, expected);
        }
        // The search takes the Kelvin sign and the long s as the only characters outside ASCII
        // that fold into it; a newer Unicode table adding one would make it miss matches.
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
            if (QChar::toCaseFolded(c) < 0x80)
                QVERIFY2(c == 0x212A || c == 0x017F, qPrintable(QString::number(uint(c), 16)));
    }

    // Grids stored through GridTexts::encode hold escaped text; each row gives the plain text that
    // must match and the records that should contain it.
    void testSearchSeesGridsInTheirPlainForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QList<int>>("indices");
        // The plain login row "Sh|op|u\1|p|x" contains this needle: a field value that holds "|"
        // and a backslash is searched in its plain form.
        QTest::newRow("value holding the field separator") << "sh|op|u\\1" << int(Scope::Logins) << QList<int>{1};
        // Two backslashes after "u" occur only in the stored escaped form, so finding nothing
        // shows that form is not searched.
        QTest::newRow("no doubled backslash") << "u\\\\" << int(Scope::Logins) << QList<int>{};
        // b.com's two subdomain entries, one holding the row separator itself, read as
        // "a[.SUBD.]b[.SUBD.]c" when joined plainly.
        QTest::newRow("value holding the row separator") << "a[.SUBD.]b[.SUBD.]c" << int(Scope::Subdomains)
                                                         << QList<int>{2};
        QTest::newRow("backslash in a DNS entry") << "n\\s[.DNS.]ns[.DNS.]2" << int(Scope::Dns) << QList<int>{3};
        QTest::newRow("owner lines") << "eve[.OWN.]St[.OWN.]r" << int(Scope::Owner) << QList<int>{4};
        QTest::newRow("no escape mark") << "\u2060" << int(Scope::Everything) << QList<int>{};
        // e.com's logins are not escaped, so the doubled backslash is part of the stored value and
        // matches as written.
        QTest::newRow("never escaped: as stored") << "plain\\\\x" << int(Scope::Logins) << QList<int>{5};
        // The needle runs from a.com's last login fields into the two-blank join that follows
        // them.
        QTest::newRow("across fields in the joined text") << "|p|x  " << int(Scope::Everything) << QList<int>{1};
        QTest::newRow("everything finds the plain owner") << "St[.OWN.]r" << int(Scope::Everything) << QList<int>{4};
        // The owner text must not be found in the logins scope, even though it matches under
        // Everything.
        QTest::newRow("scopes stay apart") << "St[.OWN.]r" << int(Scope::Logins) << QList<int>{};
    }

    void testSearchSeesGridsInTheirPlainForm()
    {
        QFETCH(QString, text);
        QFETCH(int, scope);
        DomainLibrary lib;
        // encode takes rows of fields and encodeEntries a list of single entries, each with the
        // GridTexts layout for its field.
        lib.myDomains << record("a.com", true, "", {}, GridTexts::encode({{"Sh|op", "u\\1", "p", "x"}}, GridTexts::logins()))
                      << record("b.com", true, "", {}, {}, {}, {},
                                GridTexts::encodeEntries({"a[.SUBD.]b", "c"}, GridTexts::subdomains()))
                      << record("c.com", true, "", {}, {}, GridTexts::encodeEntries({"n\\s", "ns[.DNS.]2"}, GridTexts::dns()))
                      << record("d.com", true, "", {}, {}, {}, GridTexts::encodeEntries({"Eve", "St[.OWN.]r"}, GridTexts::owner()))
                      << record("e.com", true, "", {}, "plain\\\\x|u|p|");
        const QList<qvryDomain>& d = lib.myDomains;
        // Confirms the first four records are stored escaped and e.com is not, so the rows cover
        // both forms.
        QVERIFY(GridTexts::isEscaped(d[1].logins) && GridTexts::isEscaped(d[2].subdomains)
                && GridTexts::isEscaped(d[3].DNS) && GridTexts::isEscaped(d[4].owner) && !GridTexts::isEscaped(d[5].logins));
        // QTEST compares against the "indices" column of the current data row.
        QTEST(DomainFilter::filter(lib, {text, Scope(scope), false, Sel::library()}).indices, "indices");
        // The joined text the search reads is the plain one as well.
        QList<int> joined;
        for (int i = 1; i < lib.myDomains.size(); ++i)
            if (DomainFilter::searchText(lib.myDomains.at(i), Scope(scope)).contains(text, Qt::CaseInsensitive))
                joined << i;
        QTEST(joined, "indices");
    }

    void testScopeTexts()
    {
        QCOMPARE(DomainFilter::scopeTexts().size(), 7);
        // Scope names are matched regardless of case.
        QCOMPARE(DomainFilter::scopeFromText("search dns"), Scope::Dns);
        QCOMPARE(DomainFilter::scopeText(Scope::Owner), QStringLiteral("Search Owner"));
        // Everything joins name, notes, logins, subdomains, DNS and owner in that order with two
        // blanks; the record's argument order differs, so "s" comes before "d".
        QCOMPARE(DomainFilter::searchText(record("a.com", true, "", "n", "l", "d", "o", "s"), Scope::Everything),
                 QStringLiteral("a.com  n  l  s  d  o"));
    }

    void testCountTexts()
    {
        // Zero takes the plural and one the singular.
        QCOMPARE(DomainFilter::domainCountText(0), QStringLiteral("0 Domains"));
        QCOMPARE(DomainFilter::domainCountText(1), QStringLiteral("1 Domain"));
        QCOMPARE(DomainFilter::domainCountText(2), QStringLiteral("2 Domains"));
        QCOMPARE(DomainFilter::inactiveCountText(1), QStringLiteral("1 Inactive Domain"));
        QCOMPARE(DomainFilter::inactiveCountText(0), QStringLiteral("0 Inactive Domains"));
    }
};

QTEST_GUILESS_MAIN(TestDomainFilter)
#include "TestDomainFilter.moc"
