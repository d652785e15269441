/*
 * Checks CsvExport from listed rows to output, and back through the import. csv turns rows into
 * bytes, given a per-field choice and parallel lists of group names and IDs. textReport writes a
 * plain report whose lines end in CR. ownerText expands an owner string into labelled parts, and
 * writePrivateFile puts bytes on disk. One test feeds csv output back through CSVParser,
 * autoTarget and prepareLine to show the values survive. sampleRow supplies values with quotes,
 * commas, several email entries and a note holding <CR>, so every path meets them.
 */
#include "csv/CSVParser.h"
#include "csv/CsvExport.h"
#include "csv/CsvImport.h"
#include "store/GridTexts.h"
#include "support/TempHome.h"

#include <QFile>
#include <QTest>

// The CSV export and the text report, from listed rows to bytes, and back through our own import.
class TestCsvExport : public QObject
{
    Q_OBJECT

private slots:
    void testHeaderAndValues_data();
    void testHeaderAndValues();
    void testOwnerText();
    void testRoundTripThroughImport();
    void testTextReport_data();
    void testTextReport();
    void testSeparatorsInsideValuesStayValues();
    void testFileIsPrivateAndReplacedWhole();

private:
    static CsvExport::Row sampleRow();
};

// Its groupId "20" matches the ID passed alongside the group name "Clients" in the tests, and its
// password and registrar hold quotes and a comma.
CsvExport::Row TestCsvExport::sampleRow()
{
    CsvExport::Row r;
    r.name = QStringLiteral("example.com");
    r.ftpServer = QStringLiteral("ftp.example.com");
    r.ftpLogin = QStringLiteral("admin");
    r.ftpPassword = QStringLiteral("p\"w,1");
    r.registrar = QStringLiteral("Foo \"Bar\" Inc");
    r.expiration = QStringLiteral("2031-07-31");
    r.emails = QStringLiteral("a@example.com|a|s1<--==-->b@example.com|b|s2");
    r.notes = QStringLiteral("one<CR>two");
    r.groupId = QStringLiteral("20");
    return r;
}

void TestCsvExport::testHeaderAndValues_data()
{
    QTest::addColumn<QList<bool>>("chosen");
    QTest::addColumn<QByteArray>("expected");
    // One flag per exported field, indexed by position; the expected headers show index 0 is
    // DomainName, 1 FTPServer, 4 Registrar, 10 DNS and 13 Group.
    QList<bool> none(CsvExport::FieldCount, false);
    QList<bool> nameGroup = none;
    nameGroup[0] = nameGroup[13] = true;
    QList<bool> serverDns = none;
    serverDns[1] = serverDns[10] = true;
    QList<bool> registrar = none;
    registrar[4] = true;
    // Header names are bare and every value is quoted, with CRLF line ends. The second row's group
    // ID 999 is not in the ID list, so its group is written as an empty quoted value.
    QTest::newRow("name and group") << nameGroup << QByteArray("DomainName,Group\r\n\"example.com\",\"Clients\"\r\n\"b.org\",\"\"\r\n");
    QTest::newRow("first field need not be the name")
        << serverDns << QByteArray("FTPServer,DNS\r\n\"ftp.example.com\",\"\"\r\n\"\",\"\"\r\n");
    // Each quote inside a value is doubled, and the value is wrapped in quotes.
    QTest::newRow("quotes doubled") << registrar
                                    << QByteArray("Registrar\r\n\"Foo \"\"Bar\"\" Inc\"\r\n\"\"\r\n");
    // With nothing chosen, each line is empty but still written: a header line and one line per
    // row.
    QTest::newRow("nothing chosen") << none << QByteArray("\r\n\r\n\r\n");
}

void TestCsvExport::testHeaderAndValues()
{
    QFETCH(QList<bool>, chosen);
    QFETCH(QByteArray, expected);
    CsvExport::Row other;
    other.name = QStringLiteral("b.org");
    other.groupId = QStringLiteral("999"); // names no group
    // Group names and IDs are parallel lists: "20" at index 0 resolves to "Clients".
    QCOMPARE(CsvExport::csv({sampleRow(), other}, chosen, {"Clients"}, {"20"}), expected);
}

void TestCsvExport::testOwnerText()
{
    // An empty owner still yields every label with an empty value, the parts joined by "| |".
    QCOMPARE(CsvExport::ownerText(QString()),
             QStringLiteral("Name: | |Email: | |Mobile Phone: | |Work Phone: | |Home Phone: | |Address 1: | |Address 2: "
                            "| |City: | |State: | |Zip: | |Country: "));
    // The part before the [.OWN.] mark becomes the name, and the part after it becomes the email.
    QVERIFY(CsvExport::ownerText(QStringLiteral("Ann[.OWN.]ann@example.com"))
                .startsWith(QStringLiteral("Name: Ann| |Email: ann@example.com| |Mobile Phone: | |")));
}

void TestCsvExport::testRoundTripThroughImport()
{
    // Everything our import can take comes back exactly: quotes, separators and line breaks too.
    CsvExport::Row row = sampleRow();
    // A comma and a quote in the login, and quotes plus a comma around a <CR> in the notes,
    // exercise quoting that the sample row alone does not.
    row.ftpLogin = QStringLiteral("us,er\"");
    row.notes = QStringLiteral("line\"1\"<CR>line,2");
    QList<bool> all(CsvExport::FieldCount, true);
    // A quote in the group name checks that group names are quoted like any other value.
    const QByteArray bytes = CsvExport::csv({row}, all, {"Cli\"ents"}, {"20"});

    QList<CsvImport::Target> mapping;
    QList<QStringList> lines;
    CSVParser parser;
    parser.treatFirstLineAsHeaders = true;
    // Each exported header name is mapped through autoTarget, as the import sheet does; columns it
    // does not know map to DoNotImport and are skipped.
    parser.headers = [&mapping](qint64, const QStringList& names) {
        for (const QString& name : names)
            mapping.append(CsvImport::autoTarget(name));
    };
    parser.newLine = [&lines](qint64, const QStringList& fields) { lines.append(fields); };
    parser.parse(bytes);
    QCOMPARE(lines.size(), 1);
    // Exactly FieldCount fields shows that no quoted comma or line break split or merged a field.
    QCOMPARE(lines.first().size(), CsvExport::FieldCount);
    CsvImport::Prepared back;
    QCOMPARE(CsvImport::prepareLine(lines.first(), mapping, back), CsvImport::Outcome::Ready);
    QCOMPARE(back.record.name, row.name);
    QCOMPARE(back.record.ftpServer, row.ftpServer);
    QCOMPARE(back.record.ftpLogin, row.ftpLogin);
    QCOMPARE(back.record.ftpPass, row.ftpPassword);
    QCOMPARE(back.record.registrar, row.registrar);
    QCOMPARE(back.record.expiration, row.expiration);
    QCOMPARE(back.record.notes, row.notes);
    // The group comes back by name, because the export wrote the name resolved from ID "20".
    QCOMPARE(back.groupName, QStringLiteral("Cli\"ents"));
}

void TestCsvExport::testTextReport_data()
{
    QTest::addColumn<bool>("passwords");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("expected");
    // Report lines end in a bare CR, and each row opens with its name upper-cased, then its server
    // and username.
    const QString head = QStringLiteral("EXAMPLE.COM\rServer: ftp.example.com\rUsername: admin\r");
    const QString info = QStringLiteral("DOMAIN INFO:\rRegistrar: Foo \"Bar\" Inc\rExpires: 2031-07-31\rEMAILS:\r");
    const QString second = QStringLiteral("--\rB.ORG\rServer: \rUsername: \r");
    // The emails text is split into entries, and each entry gives an Email line and a Username
    // line; its third part, the password, appears only when passwords are asked for.
    QTest::newRow("plain") << false << false
                           << head + info + "Email: a@example.com\rUsername: a\rEmail: b@example.com\rUsername: b\r" + second
                                  + "DOMAIN INFO:\rRegistrar: \rExpires: \r";
    // Passwords add a line after Username and after each email entry, and notes add a NOTES block
    // with <CR> turned into a CR. Rows are separated by "--", and the second row, with no emails,
    // gets no EMAILS heading.
    QTest::newRow("passwords and notes")
        << true << true
        << head + "Password: p\"w,1\r" + info
               + "Email: a@example.com\rUsername: a\rPassword: s1\rEmail: b@example.com\rUsername: b\rPassword: s2\r"
               + "NOTES:\rone\rtwo\r" + second + "Password: \rDOMAIN INFO:\rRegistrar: \rExpires: \r\r";
}

void TestCsvExport::testTextReport()
{
    QFETCH(bool, passwords);
    QFETCH(bool, notes);
    QFETCH(QString, expected);
    CsvExport::Row other;
    other.name = QStringLiteral("b.org");
    QCOMPARE(CsvExport::textReport({sampleRow(), other}, passwords, notes), expected);
    // An empty list gives an empty string, with no heading or separator.
    QCOMPARE(CsvExport::textReport({}, passwords, notes), QString());
}

void TestCsvExport::testSeparatorsInsideValuesStayValues()
{
    // The grids escape a value that holds a separator; the exports must read it back as one value.
    CsvExport::Row row;
    row.name = QStringLiteral("x.org");
    // The first password holds "|" and the second holds "<--==-->", the separators of the emails
    // text, so encode must escape the whole value.
    row.emails = GridTexts::encode({{"a@x.org", "ann", "ab|cd"}, {"b@x.org", "bob", "e<--==-->f"}}, GridTexts::emails());
    row.owner = GridTexts::encodeEntries({"Ann [.OWN.] Ltd", "ann@x.org"}, GridTexts::owner());
    // The escape mark at the start is what tells readers to decode the value instead of splitting
    // it on the separators.
    QVERIFY(row.emails.startsWith(GridTexts::EscapeMark));
    // The report decodes the escaped entries, so both passwords come out whole.
    QCOMPARE(CsvExport::textReport({row}, true, false),
             QStringLiteral("X.ORG\rServer: \rUsername: \rPassword: \rDOMAIN INFO:\rRegistrar: \rExpires: \rEMAILS:\r"
                            "Email: a@x.org\rUsername: ann\rPassword: ab|cd\r"
                            "Email: b@x.org\rUsername: bob\rPassword: e<--==-->f\r"));
    // An owner name that contains [.OWN.] stays one name instead of being split at the mark.
    QVERIFY(CsvExport::ownerText(row.owner)
                .startsWith(QStringLiteral("Name: Ann [.OWN.] Ltd| |Email: ann@x.org| |Mobile Phone: | |")));
}

void TestCsvExport::testFileIsPrivateAndReplacedWhole()
{
    TempHome home;
    // A 10000-byte file readable by others comes first, so the write must both truncate it and
    // drop those permissions.
    const QString path = home.writeFile(QStringLiteral("out.csv"), QByteArray(10000, 'x'));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QString error;
    QVERIFY(CsvExport::writePrivateFile(path, "short\r\n", &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short\r\n"));
    // After the write, nobody but the owner may read it, and others may not write it.
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    const QString missing = home.filePath(QStringLiteral("missing/folder/out.csv"));
    // A missing folder makes the write fail, and the error begins with the quoted path.
    QVERIFY(!CsvExport::writePrivateFile(missing, "x", &error));
    QVERIFY2(error.startsWith(QLatin1Char('"') + missing + QStringLiteral("\" could not be")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "TestCsvExport.moc"
