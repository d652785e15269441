/*
 * Tests DomainRecordsText, which writes a domain list as UTF-8 text and reads it back. Element 0
 * of every list is an empty placeholder that encode leaves out; library() and decoded() supply it,
 * so whole lists compare equal. Each record is written as 19 fields in a fixed order, joined by
 * the field separator, and records are joined by the record separator. Field text that contains
 * either separator is guarded so that it round-trips exactly. On reading, short older records,
 * loosely written flag and order fields, and records with no ID are handled. decodeInto gives
 * records with no ID fresh IDs from the receiving DomainLibrary.
 */
#include "store/DomainLibrary.h"
#include "store/DomainRecordsText.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Every field gets a distinct non-empty value, several holding the sub-grid separators (|,
// <--==-->, [.DNS.], [.SUBD.], [.OWN.]), so a field written in the wrong place shows at once.
qvryDomain sample(const QString& name)
{
    qvryDomain d;
    d.name = name;
    d.ftpLogin = QStringLiteral("login-") + name;
    d.ftpServer = QStringLiteral("ftp.") + name;
    d.ftpPass = QStringLiteral("p|w");
    d.registrar = QStringLiteral("Registrar Inc.");
    d.expiration = QStringLiteral("2027-01-31");
    d.emails = QStringLiteral("a@x.com|a|pw<--==-->b@x.com|b|pw2");
    d.notes = QStringLiteral("line one<CR>line two");
    d.horSliderOffset = QStringLiteral("110");
    d.DNS = QStringLiteral("ns1.x.com[.DNS.]ns2.x.com");
    d.logins = QStringLiteral("WordPress|admin|pw");
    d.subdomains = QStringLiteral("www[.SUBD.]mail");
    d.owner = QStringLiteral("Jane[.OWN.]Street 1");
    d.active = true;
    d.group = QStringLiteral("1234");
    d.id = QStringLiteral("77");
    d.DB = QStringLiteral("db|user|pw");
    d.sortOrder = -3;
    d.autoUpdate = true;
    return d;
}

// Prepends the default element 0 that encode skips, matching what decode produces.
QList<qvryDomain> library(const QList<qvryDomain>& records)
{
    QList<qvryDomain> list{qvryDomain{}};
    list.append(records);
    return list;
}

// Starts from the same one-element list, so a decoded result compares equal to a library() list of
// the same records.
QList<qvryDomain> decoded(const QByteArray& text)
{
    QList<qvryDomain> out{qvryDomain{}};
    DomainRecordsText::decode(text, out);
    return out;
}

} // namespace

class TestDomainRecordsText : public QObject
{
    Q_OBJECT

private slots:
    void testStoredFieldOrder();
    void testRoundTrip_data();
    void testRoundTrip();
    void testFieldBytes_data();
    void testFieldBytes();
    void testEmptyLibraryIsEmptyText();
    void testNineFieldRecord();
    void testFlagsAndOrderFields_data();
    void testFlagsAndOrderFields();
    void testEmptyIdsGetNewUniqueIds();
    void testAnyFieldTextSurvivesTheRoundTrip();
};

void TestDomainRecordsText::testStoredFieldOrder()
{
    // The expected text fixes the stored order: name, ftpServer, ftpLogin, ftpPass, registrar,
    // expiration, emails, notes, horSliderOffset, DNS, logins, subdomains, owner, DB, active as
    // "Active", group, id, sortOrder and autoUpdate as "True".
    const QByteArray text = DomainRecordsText::encode(library({sample(QStringLiteral("a.com"))}));
    const QList<QByteArray> fields = text.split('\\');
    QCOMPARE(QString::fromUtf8(text),
             QStringLiteral("a.com\\-.-1z\\ftp.a.com\\-.-1z\\login-a.com\\-.-1z\\p|w\\-.-1z\\Registrar Inc.\\-.-1z\\"
                            "2027-01-31\\-.-1z\\a@x.com|a|pw<--==-->b@x.com|b|pw2\\-.-1z\\line one<CR>line two\\-.-1z\\"
                            "110\\-.-1z\\ns1.x.com[.DNS.]ns2.x.com\\-.-1z\\WordPress|admin|pw\\-.-1z\\www[.SUBD.]mail"
                            "\\-.-1z\\Jane[.OWN.]Street 1\\-.-1z\\db|user|pw\\-.-1z\\Active\\-.-1z\\1234\\-.-1z\\77"
                            "\\-.-1z\\-3\\-.-1z\\True"));
    // Two records: one record separator between them, none at either end.
    const QByteArray two = DomainRecordsText::encode(library({sample("a.com"), sample("b.com")}));
    // The sample holds no "+=+=+=", so any match here is a record separator written by encode.
    QCOMPARE(two.count("+=+=+="), 1);
    QVERIFY(!two.startsWith("+=") && two.endsWith("True"));
}

void TestDomainRecordsText::testRoundTrip_data()
{
    QTest::addColumn<QList<qvryDomain>>("records");
    qvryDomain empty;
    qvryDomain unicode = sample(QStringLiteral("bücher.de"));
    unicode.notes = QStringLiteral("Ünïcödé 日本語 😀<CR>second");
    qvryDomain separators = sample(QStringLiteral("sep.com"));
    // Both separators appear literally inside field text; without guarding, decode would split
    // here into extra fields or records.
    separators.notes = QStringLiteral("a note with +=+=+= inside and \\-.-1z\\ too");
    separators.owner = QStringLiteral("ends with \\-.-1z");
    separators.registrar = QStringLiteral("+=+=+=+=+=");
    qvryDomain inactive = sample(QStringLiteral("off.com"));
    inactive.active = false;
    inactive.autoUpdate = false;
    // The most negative sortOrder must survive the trip through text.
    inactive.sortOrder = std::numeric_limits<qint64>::min();
    QTest::newRow("one record") << library({sample("a.com")});
    QTest::newRow("empty record") << library({empty});
    QTest::newRow("several") << library({sample("a.com"), empty, inactive, sample("z.org")});
    QTest::newRow("non-ASCII") << library({unicode});
    QTest::newRow("separators inside fields") << library({separators, sample("after.com")});
    // Two field separators sharing their backslash, bare and with a word joiner between.
    qvryDomain shared = sample(QStringLiteral("shared.com"));
    // Two field separators overlapping on their middle backslash; a guard that handles only whole,
    // separate matches would miss the second.
    shared.notes = QStringLiteral("\\-.-1z\\-.-1z\\");
    shared.owner = QStringLiteral("\\-.-1z\u2060\\-.-1z\\");
    shared.emails = QStringLiteral("+=+=+=+=+=+=");
    QTest::newRow("separators sharing a character") << library({shared, sample("after.com")});
    // Plain text of every length up to two dozen characters before a separator, a separator's
    // start at the very end, or one character beyond ASCII.
    QList<qvryDomain> offsets;
    // Each length moves the separators, their partial starts at field end, and the two-byte "ü" to
    // a different offset within the field.
    for (int length = 0; length <= 24; ++length) {
        qvryDomain d = sample(QStringLiteral("offset%1.com").arg(length));
        const QString plain(length, QLatin1Char('a'));
        d.notes = plain + QStringLiteral("+=+=+=after");
        d.owner = plain + QStringLiteral("+=");
        d.registrar = plain + QStringLiteral("\\-.-1z");
        d.DNS = plain + QStringLiteral("\\-.-1z\\next");
        d.subdomains = plain + QStringLiteral("ü") + plain;
        offsets.append(d);
    }
    QTest::newRow("separators at every offset") << library(offsets);
}

void TestDomainRecordsText::testRoundTrip()
{
    QFETCH(QList<qvryDomain>, records);
    // Encoding and decoding must give back every field of every record, the placeholder included.
    QCOMPARE(decoded(DomainRecordsText::encode(records)), records);
}

void TestDomainRecordsText::testFieldBytes_data()
{
    QTest::addColumn<QString>("tail");
    QTest::newRow("plain") << QStringLiteral("plain text.com");
    QTest::newRow("equals signs") << QStringLiteral("<--==-->a=b");
    QTest::newRow("record separator") << QStringLiteral("+=+=+=");
    QTest::newRow("record separator's start at the end") << QStringLiteral("+=");
    QTest::newRow("field separator") << QStringLiteral("\\-.-1z\\");
    QTest::newRow("field separator's start at the end") << QStringLiteral("\\-.-1z");
    QTest::newRow("non-ASCII") << QStringLiteral("Müller 日本 😀");
}

void TestDomainRecordsText::testFieldBytes()
{
    // A field's bytes are its guarded text in UTF-8, whatever plain text comes before.
    QFETCH(QString, tail);
    const QByteArray separator = QByteArrayLiteral("\\-.-1z\\");
    for (int length = 0; length <= 24; ++length) {
        qvryDomain d;
        d.notes = QString(length, QLatin1Char('a')) + tail;
        // The seven fields before the notes are empty.
        const QByteArray expected = separator.repeated(7) + DomainRecordsText::guardField(d.notes).toUtf8() + separator;
        QCOMPARE(DomainRecordsText::encode(library({d})).left(expected.size()), expected);
    }
}

void TestDomainRecordsText::testEmptyLibraryIsEmptyText()
{
    QCOMPARE(DomainRecordsText::encode(library({})), QByteArray());
    // Decoding empty text adds no record.
    QCOMPARE(decoded(QByteArray()).size(), 1); // only the empty element 0
}

void TestDomainRecordsText::testNineFieldRecord()
{
    // An older record of nine fields, from name through horSliderOffset; every later field must
    // take its default value.
    const QByteArray text = "old.com\\-.-1z\\ftp.old.com\\-.-1z\\me\\-.-1z\\pw\\-.-1z\\Reg\\-.-1z\\2020\\-.-1z\\"
                            "mail\\-.-1z\\note\\-.-1z\\110";
    const QList<qvryDomain> out = decoded(text);
    QCOMPARE(out.size(), 2);
    const qvryDomain& d = out[1];
    QCOMPARE(d.name, QStringLiteral("old.com"));
    QCOMPARE(d.ftpServer, QStringLiteral("ftp.old.com"));
    QCOMPARE(d.ftpLogin, QStringLiteral("me"));
    QCOMPARE(d.horSliderOffset, QStringLiteral("110"));
    QVERIFY(d.DNS.isEmpty() && d.DB.isEmpty() && d.group.isEmpty() && d.id.isEmpty());
    // A missing active field reads as inactive, a missing order as 0 and a missing auto-update as
    // false.
    QCOMPARE(d.active, false);
    QCOMPARE(d.sortOrder, 0);
    QCOMPARE(d.autoUpdate, false);
}

void TestDomainRecordsText::testFlagsAndOrderFields_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("autoUpdate");
    QTest::addColumn<bool>("isActive");
    QTest::addColumn<qint64>("sortOrder");
    QTest::addColumn<bool>("isAuto");
    QTest::newRow("capitals") << "ACTIVE" << "7" << "TRUE" << true << qint64(7) << true;
    QTest::newRow("small letters") << "active" << "-3" << "true" << true << qint64(-3) << true;
    QTest::newRow("inactive") << "Inactive" << "" << "False" << false << qint64(0) << false;
    // Case is ignored but blanks are not: "Active " and "True " do not match, and the non-numeric
    // "abc" reads as 0.
    QTest::newRow("trailing blank") << "Active " << "abc" << "True " << false << qint64(0) << false;
    // "-2.9" becomes -2, so the fraction is cut toward zero rather than rounded.
    QTest::newRow("fraction cut toward zero") << "" << "-2.9" << "" << false << qint64(-2) << false;
}

void TestDomainRecordsText::testFlagsAndOrderFields()
{
    QFETCH(QString, active);
    QFETCH(QString, order);
    QFETCH(QString, autoUpdate);
    // Indexes 14, 17 and 18 are the active, sortOrder and autoUpdate positions in the stored
    // order.
    QStringList fields(19);
    fields[0] = QStringLiteral("x.com");
    fields[14] = active;
    fields[17] = order;
    fields[18] = autoUpdate;
    const QList<qvryDomain> out = decoded(fields.join(DomainRecordsText::FieldSeparator).toUtf8());
    QCOMPARE(out.size(), 2);
    QTEST(out[1].active, "isActive");
    QTEST(out[1].sortOrder, "sortOrder");
    QTEST(out[1].autoUpdate, "isAuto");
}

void TestDomainRecordsText::testEmptyIdsGetNewUniqueIds()
{
    DomainLibrary lib;
    // 500 is marked as used beforehand, so neither new ID may take it.
    lib.noteUsedID(QStringLiteral("500"));
    qvryDomain withId = sample("a.com");
    withId.id = QStringLiteral("42");
    qvryDomain noId = sample("b.com");
    noId.id.clear();
    // The records land at indexes 1 to 3 after the placeholder; the given ID 42 is kept and
    // recorded, and the two empty IDs are filled in.
    DomainRecordsText::decodeInto(DomainRecordsText::encode(library({noId, withId, noId})), lib);
    QCOMPARE(lib.count(), 3);
    QCOMPARE(lib.myDomains[2].id, QStringLiteral("42"));
    const QString a = lib.myDomains[1].id, c = lib.myDomains[3].id;
    for (const QString& id : {a, c}) {
        QVERIFY(!id.isEmpty());
        QVERIFY(id != QLatin1String("42") && id != QLatin1String("500"));
        // Fresh IDs come from the generator's range 10..9999.
        QVERIFY(id.toInt() >= 10 && id.toInt() <= 9999);
    }
    QVERIFY(a != c);
    QVERIFY(lib.usedDomainIDs.contains(a) && lib.usedDomainIDs.contains(QStringLiteral("42")));
}

void TestDomainRecordsText::testAnyFieldTextSurvivesTheRoundTrip()
{
    // Field texts pieced together from the separators' own characters, their starts and ends,
    // whole separators and word joiners: every overlap of the two escapes turns up quickly.
    const QStringList parts{QStringLiteral("\\"), QStringLiteral("-"),  QStringLiteral("."),
                            QStringLiteral("1"),    QStringLiteral("z"),  QStringLiteral("+"),
                            QStringLiteral("="),    QStringLiteral("\u2060"), QStringLiteral("\\-.-1z"),
                            QStringLiteral("-.-1z\\"), QStringLiteral("\\-.-1z\\"), QStringLiteral("+=+=+"),
                            QStringLiteral("=+=+="), QStringLiteral("+=+=+=")};
    // The fixed seed makes a failing round repeat on every run.
    QRandomGenerator random(20261213);
    const auto text = [&] {
        QString t;
        // bounded(7) yields 0 to 6 parts, so empty field text is tried too.
        for (int n = int(random.bounded(7)); n > 0; --n)
            t += parts[random.bounded(int(parts.size()))];
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        qvryDomain d = sample(QStringLiteral("x.com"));
        d.notes = text();
        d.owner = text();
        d.DNS = text();
        // A following record checks that a broken guard does not spill into the next record.
        const QList<qvryDomain> records = library({d, sample(QStringLiteral("next.com"))});
        const QList<qvryDomain> back = decoded(DomainRecordsText::encode(records));
        if (back != records)
            QFAIL(qPrintable(QStringLiteral("notes %1 / owner %2 / DNS %3 did not come back")
                                 .arg(d.notes, d.owner, d.DNS)));
    }
}

QTEST_GUILESS_MAIN(TestDomainRecordsText)
#include "TestDomainRecordsText.moc"
