/*
 * Checks CSVParser on raw bytes in two ways: parseAll turns a whole buffer into a table, and a
 * configured parser instance reports what it reads through callbacks. The callbacks are csvError
 * for oddities, headers for the first line when treatFirstLineAsHeaders is set, and newLine for
 * each data line with its line number. The data-driven tests pair input bytes with the exact table
 * or messages expected. The remaining tests set options or callbacks before calling parse, then
 * compare what the callbacks collected; a missing file is checked through the path overload.
 */
#include "csv/CSVParser.h"

#include <QTest>

using Table = QList<QStringList>;
// Registering the alias lets a whole expected table be a QTest data column and be compared in one
// QCOMPARE.
Q_DECLARE_METATYPE(Table)

// The CSV reader on the files people bring: spreadsheet exports, hand-made lists, damaged ones.
class TestCSVParser : public QObject
{
    Q_OBJECT

private slots:
    void testReadsTable_data();
    void testReadsTable();
    void testOdditiesAreReported_data();
    void testOdditiesAreReported();
    void testHeaderLineAndLineNumbers();
    void testEscapeText();
    void testTextEncodings_data();
    void testTextEncodings();
    void testMissingFile();
};

// Each row pairs raw bytes with the table parseAll must return; every line becomes its own
// QStringList, never padded to a common width.
void TestCSVParser::testReadsTable_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Table>("expected");

    QTest::newRow("empty file") << QByteArray() << Table{};
    QTest::newRow("LF") << QByteArray("a,b\nc,d\n") << Table{{"a", "b"}, {"c", "d"}};
    QTest::newRow("CRLF") << QByteArray("a,b\r\nc,d\r\n") << Table{{"a", "b"}, {"c", "d"}};
    QTest::newRow("CR") << QByteArray("a,b\rc,d\r") << Table{{"a", "b"}, {"c", "d"}};
    // A line feed followed by a carriage return is not merged the way CRLF is, so the empty line
    // between them becomes a row of one empty field.
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << Table{{"a"}, {""}, {"b"}};
    QTest::newRow("last line without line end") << QByteArray("a,b\nc,d") << Table{{"a", "b"}, {"c", "d"}};
    // Four separators give five fields: an empty field before the first comma, between the two
    // middle commas and after the last one.
    QTest::newRow("empty fields") << QByteArray(",a,,b,\n") << Table{{"", "a", "", "b", ""}};
    QTest::newRow("empty line in between") << QByteArray("a\n\nb\n") << Table{{"a"}, {""}, {"b"}};
    QTest::newRow("spaces kept") << QByteArray(" a , b \n") << Table{{" a ", " b "}};
    QTest::newRow("quoted separator and line ends")
        << QByteArray("\"x,y\",\"line1\r\nline2\",z\n") << Table{{"x,y", "line1\r\nline2", "z"}};
    // Inside quotes a doubled quote stands for one quote character; the second field is an opening
    // quote, one doubled quote and a closing quote, so it reads as a single quote.
    QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\",\"\"\"\"\n") << Table{{"say \"hi\"", "\""}};
    QTest::newRow("empty quoted field") << QByteArray("\"\",a\n") << Table{{"", "a"}};
    QTest::newRow("uneven lines") << QByteArray("a\nb,c,d\ne,f\n") << Table{{"a"}, {"b", "c", "d"}, {"e", "f"}};
    // Each of these lost data before: a last line ending in an empty field was dropped, a stray
    // quote dropped its field and shifted the columns after it, text after a closing quote swallowed
    // the rest of the file, and an unterminated quote dropped its line.
    QTest::newRow("last line ends in a separator") << QByteArray("a,b\nc,") << Table{{"a", "b"}, {"c", ""}};
    // The empty quoted field at the very end of the input must still close the line, giving a
    // second, empty column.
    QTest::newRow("last line ends in an empty quoted field") << QByteArray("a,\"\"") << Table{{"a", ""}};
    // The quote comes after a space, so it does not open a quoted field; it is kept as text and
    // "c" stays in the third column.
    QTest::newRow("stray quote keeps its column")
        << QByteArray("a, \"b\",c\nd,e,f\n") << Table{{"a", " \"b\"", "c"}, {"d", "e", "f"}};
    QTest::newRow("quote inside a word") << QByteArray("5\" disk,x\n") << Table{{"5\" disk", "x"}};
    // After a closing quote the remaining text is appended unquoted until the next separator, so
    // the quotes vanish and the space is kept.
    QTest::newRow("text after closing quote ends at the separator")
        << QByteArray("\"abc\" def,x\ny,z\n") << Table{{"abc def", "x"}, {"y", "z"}};
    QTest::newRow("text after closing quote ends at the line end")
        << QByteArray("\"abc\"def\nnext\n") << Table{{"abcdef"}, {"next"}};
    // At the end of input inside quotes, the open field is kept with its embedded line break and
    // closes the last line.
    QTest::newRow("unterminated quote keeps what was read")
        << QByteArray("a,b\nc,\"open\nstill") << Table{{"a", "b"}, {"c", "open\nstill"}};
    QTest::newRow("file ends right after an opening quote") << QByteArray("a,\"") << Table{{"a", ""}};
}

void TestCSVParser::testReadsTable()
{
    QFETCH(QByteArray, input);
    QFETCH(Table, expected);
    // parseAll takes the bytes directly, so no callbacks or options are involved in these rows.
    QCOMPARE(CSVParser::parseAll(input), expected);
}

void TestCSVParser::testOdditiesAreReported_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("clean") << QByteArray("a,\"b\"\n") << QStringList{};
    // Line and field numbers both start at 1: the stray quote sits in the second field of the
    // second line.
    QTest::newRow("stray quote")
        << QByteArray("x\na, \"b\",c\n") << QStringList{"2:2:An error occured reading field 2 of line 2"};
    QTest::newRow("unterminated")
        << QByteArray("a,\"b\n") << QStringList{"1:2:Unterminated quote on line 1 field 2"};
    // The field is still read as shown in the table tests; the message is only a report alongside
    // it.
    QTest::newRow("text after closing quote")
        << QByteArray("\"a\"b\n") << QStringList{"1:1:Text after the closing quote in field 1 of line 1"};
}

void TestCSVParser::testOdditiesAreReported()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, messages);
    QStringList seen;
    CSVParser parser;
    // Each report is flattened to "line:field:message" so the ordered list of all reports can be
    // compared at once, and clean input must produce none.
    parser.csvError = [&seen](qint64 line, qint64 field, const QString& message) {
        seen << QStringLiteral("%1:%2:%3").arg(line).arg(field).arg(message);
    };
    parser.parse(input);
    QCOMPARE(seen, messages);
}

void TestCSVParser::testHeaderLineAndLineNumbers()
{
    // Line ends inside quotes don't count: line numbers count the table's lines.
    const QByteArray input("Name,Note\n\"a.com\",\"two\nlines\"\nb.com,x\n");
    for (const bool useHeader : {true, false}) {
        QList<qint64> headerLines, dataLines;
        Table data;
        CSVParser parser;
        parser.treatFirstLineAsHeaders = useHeader;
        parser.headers = [&](qint64 line, const QStringList&) { headerLines << line; };
        parser.newLine = [&](qint64 line, const QStringList& fields) {
            dataLines << line;
            data << fields;
        };
        parser.parse(input);
        QCOMPARE(headerLines, useHeader ? QList<qint64>{1} : QList<qint64>{});
        QCOMPARE(dataLines, useHeader ? (QList<qint64>{2, 3}) : (QList<qint64>{1, 2, 3}));
        // The line after a multi-line quoted field arrives intact, not merged into the previous
        // record.
        QCOMPARE(data.last(), (QStringList{"b.com", "x"}));
    }
}

void TestCSVParser::testEscapeText()
{
    CSVParser parser;
    // With a backslash as escape character, the escape is dropped and the character after it is
    // taken literally: a doubled backslash gives one backslash, and "\d" gives "d".
    parser.FieldsEscapedBy = QStringLiteral("\\");
    Table data;
    parser.newLine = [&data](qint64, const QStringList& fields) { data << fields; };
    parser.parse(QByteArray("a\\\\b,c\\d\n"));
    QCOMPARE(data, (Table{{"a\\b", "cd"}}));
}

void TestCSVParser::testTextEncodings_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("first");
    // Each file holds one line: the text, a comma and "x".
    const QString expected = QStringLiteral("Müller € café");
    QTest::newRow("UTF-8") << (expected + ",x\n").toUtf8() << expected;
    QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + (expected + ",x\n").toUtf8() << expected;
    // "Müller € café" in Windows-1252: ü FC, € 80, é E9 — not valid UTF-8.
    QTest::newRow("Windows-1252") << QByteArray("M\xFCller \x80 caf\xE9,x\n") << expected;
    // Builds UTF-16 by hand: the byte-order mark, then each code unit as low byte followed by high
    // byte, which is little-endian order.
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : expected + ",x\n")
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    QTest::newRow("UTF-16 with byte-order mark") << utf16 << expected;
    // If the byte-order mark were left on the first field, the header name would carry it and stop
    // matching its expected name.
    QTest::newRow("byte-order mark before a header name")
        << QByteArray("\xEF\xBB\xBF" "DomainName,x\n") << "DomainName";
}

void TestCSVParser::testTextEncodings()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, first);
    const Table table = CSVParser::parseAll(input);
    // Exactly one row shows that neither the mark nor the decoding produced an extra line or
    // field.
    QCOMPARE(table.size(), 1);
    QCOMPARE(table.first(), (QStringList{first, "x"}));
}

void TestCSVParser::testMissingFile()
{
    CSVParser parser;
    bool called = false;
    parser.newLine = [&called](qint64, const QStringList&) { called = true; };
    QString error;
    // The path overload returns false and fills the error text, which names the file in quotes.
    QVERIFY(!parser.parse(QStringLiteral("/nonexistent/folder/list.csv"), &error));
    QVERIFY(error.contains(QStringLiteral("\"list.csv\" could not be opened")));
    // The file never opened, so newLine was never called.
    QVERIFY(!called);
}

QTEST_GUILESS_MAIN(TestCSVParser)
#include "TestCSVParser.moc"
