/*
 * Exercises dclistbox's text dump, clipboard copy, search, scrolling, state-file reading and
 * picture export. For each test, init builds a fresh 400x200 window holding a two-column list, and
 * cleanup deletes the window, which takes the list with it. State-file tests build their input
 * with StateBytes, which appends little-endian fields in the order Read consumes them. They then
 * pass a QBuffer to Read with an empty path, so no file is involved except in the own-file test.
 * Clipboard tests check both the copied text and the ClipboardGuard state that a secret column
 * switches on.
 */
#include "controls/ListStateFile.h"
#include "controls/dclistbox.h"
#include "platform/ClipboardGuard.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QtEndian>

#include <cstring>

namespace
{
// Builds state-file bytes field by field (little-endian).
struct StateBytes
{
    // Every helper appends to this array and returns *this, so a chain of calls writes fields in
    // file order.
    QByteArray bytes;
    StateBytes& real(double v)
    {
        // The double's bit pattern is copied into a 64-bit integer so it can be written as eight
        // little-endian bytes. memcpy does the copy without reading the double through a pointer
        // of another type.
        quint64 bits = 0;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        bytes.append(b, 8);
        return *this;
    }
    StateBytes& byte(int v)
    {
        // Only the low 8 bits are kept, so byte(-1) writes 0xFF and byte(3) writes 0x03.
        bytes.append(char(qint8(v)));
        return *this;
    }
    StateBytes& int32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
        return *this;
    }
    // A text field is a double length followed by the raw bytes. By default the length is the byte
    // count, so "bëta" writes 5.0 because ë takes two UTF-8 bytes. Callers can pass another length
    // to see how Read handles a mismatch.
    StateBytes& text(const QByteArray& t, double length = -1)
    {
        real(length < 0 ? double(t.size()) : length);
        bytes.append(t);
        return *this;
    }
};

// Two rows, two columns (the second a check-box column), both optional blocks, labels 0 and 3.
StateBytes goodState()
{
    StateBytes s;
    // Version 1.5, the flag byte, then the last row and last column indexes: 1 and 1 give two rows
    // and two columns.
    s.real(1.5).byte(3).real(1).real(1);
    s.byte(1).byte(0);                                   // selection: row 0
    s.byte(7).bytes.append("60,*,40");                   // widths (length byte + text)
    s.int32(0).int32(0);                                 // scroll positions
    s.byte(0).text("alpha").text("bëta");                // column 0
    s.byte(2).byte(1).text("on").byte(0).text("off");    // column 1: check byte before each cell
    // The count is a last index, so 1 announces the two label bytes that follow and -1 announces
    // none.
    s.int32(1).byte(0).byte(3);                          // labels
    return s;
}
} // namespace

class TestDclistboxText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testContent2STR_data();
    void testContent2STR();
    void testCopyUsesTabsAndLineFeeds();
    void testCopyWithoutSelectionKeepsClipboard();
    void testCopyFlagsSecretColumns();
    void testInSTRrow();
    void testSnap2Bottom();
    void testScrollWaitsForNewRows_data();
    void testScrollWaitsForNewRows();
    void testReadRestoresEverything();
    void testReadFailuresLeaveListAlone_data();
    void testReadFailuresLeaveListAlone();
    void testReadFromStreamStopsAfterLabels();
    void testReadOwnFileMissingIsQuiet();
    void testContent2PicGeometry();

private:
    // Both widgets hang off the Qt parent chain. Deleting m_window in cleanup also deletes m_list,
    // so the list is never deleted on its own.
    QWidget* m_window = nullptr;
    dclistbox* m_list = nullptr;
};

// Runs before every test. Row height 20 and widths "200,*" give each test a known layout. The
// object name goes into the own state-file path, which testReadOwnFileMissingIsQuiet checks.
void TestDclistboxText::init()
{
    m_window = new QWidget;
    m_window->resize(400, 200);
    m_list = new dclistbox(m_window);
    m_list->setObjectName(QStringLiteral("boxTest"));
    m_list->setGeometry(0, 0, 400, 200);
    m_list->setDefaultRowHeight(20);
    m_list->setColumnCount(2);
    m_list->setColumnWidths(QStringLiteral("200,*"));
}

void TestDclistboxText::cleanup()
{
    delete m_window;
}

// Rows are joined with \r and cells with the separator. A leading empty cell in the first row adds
// nothing, not even its separator: {"", "X"} dumps as just "X". Once content has appeared, later
// empty cells get the replacement, so the second row's leading empty becomes "-". A row of empties
// with no replacement still yields its separator, "\t".
void TestDclistboxText::testContent2STR_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("empty");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no separator runs together")
        << "" << "" << QList<QStringList>{{"A", "B"}, {"C", "D"}} << "AB\rCD";
    QTest::newRow("tab") << "\t" << "" << QList<QStringList>{{"A", "B"}, {"C", "D"}} << "A\tB\rC\tD";
    QTest::newRow("empty left of content adds nothing")
        << "\t" << "-" << QList<QStringList>{{"", "X"}} << "X";
    QTest::newRow("empty after content elsewhere")
        << "\t" << "-" << QList<QStringList>{{"A", ""}, {"", "X"}} << "A\t-\r-\tX";
    QTest::newRow("empty row still a line") << "\t" << "" << QList<QStringList>{{"A", "B"}, {"", ""}} << "A\tB\r\t";
}

void TestDclistboxText::testContent2STR()
{
    QFETCH(QString, separator);
    QFETCH(QString, empty);
    QFETCH(QList<QStringList>, rows);
    m_list->columnseparator = separator;
    m_list->emptycellReplacement = empty;
    for (const QStringList& row : rows)
        m_list->AddRow(row);
    m_window->show();
    // A false first flag dumps every row, not only selected ones. A false second flag leaves out
    // check marks.
    QTEST(m_list->Content2STR(false, false, false), "expected");
}

// The clipboard copy differs from the dump. It joins cells with tabs and rows with \n, and it
// drops the zero-width column. Content2STR with the same selection keeps the hidden column and
// uses \r.
void TestDclistboxText::testCopyUsesTabsAndLineFeeds()
{
    m_list->setColumnCount(3);
    m_list->setColumnWidths(QStringLiteral("100,0,*")); // column 1 hidden
    m_list->AddRow(QStringList{"a@x.com", "hidden", "pw1"});
    m_list->AddRow(QStringList{"b@x.com", "hidden", "pw2"});
    m_list->AddRow(QStringList{"c@x.com", "hidden", "pw3"});
    m_window->show();
    m_list->SelectOnly({0, 2});
    QVERIFY(m_list->editCopyAction());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a@x.com\tpw1\nc@x.com\tpw3"));
    QCOMPARE(m_list->Content2STR(true, false, true), QStringLiteral("a@x.com\thidden\tpw1\rc@x.com\thidden\tpw3"));
}

// With no row selected, the copy action still reports success but leaves the clipboard as it was.
void TestDclistboxText::testCopyWithoutSelectionKeepsClipboard()
{
    m_list->AddRow(QStringList{"a", "b"});
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(m_list->editCopyAction());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// Column 1 is secret, and the guard only engages when a copied row has text there. The second
// row's empty secret cell copies plainly, with no hint format and nothing pending. The first row
// adds the hint format and leaves a restore pending. restore() brings back the text that was on
// the clipboard before the secret copy.
void TestDclistboxText::testCopyFlagsSecretColumns()
{
    m_list->secretColumns = {1};
    m_list->AddRow(QStringList{"user", "s3cret"});
    m_list->AddRow(QStringList{"user2", ""});
    m_window->show();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    m_list->SelectOnly({1});
    m_list->editCopyAction();
    QCOMPARE(clipboard->text(), QStringLiteral("user2\t")); // an empty cell after content keeps its separator
    QVERIFY(!clipboard->mimeData()->hasFormat(ClipboardGuard::secretHintFormat()));
    QVERIFY(!ClipboardGuard::instance().pending());

    m_list->SelectOnly({0});
    m_list->editCopyAction();
    QCOMPARE(clipboard->text(), QStringLiteral("user\ts3cret"));
    QVERIFY(clipboard->mimeData()->hasFormat(ClipboardGuard::secretHintFormat()));
    QVERIFY(ClipboardGuard::instance().pending());
    ClipboardGuard::instance().restore();
    QCOMPARE(clipboard->text(), QStringLiteral("user2\t"));
}

// The second argument is the start row and the optional list limits the searched columns. Without
// the flag, "ABC" first matches "xabcx" at row 1. With the flag it matches only row 2. "two" lies
// in column 1, so searching {0} alone misses it. A start row past the end or below zero, or a
// column that doesn't exist, returns -1.
void TestDclistboxText::testInSTRrow()
{
    m_list->AddRow(QStringList{"one", "nothing"});
    m_list->AddRow(QStringList{"xabcx", "two"});
    m_list->AddRow(QStringList{"ABC", "three"});
    QCOMPARE(m_list->InSTRrow(QStringLiteral("ABC"), 0, false), 1);
    QCOMPARE(m_list->InSTRrow(QStringLiteral("ABC"), 0, true), 2);
    QCOMPARE(m_list->InSTRrow(QStringLiteral("two"), 0, false, {0}), -1);
    QCOMPARE(m_list->InSTRrow(QStringLiteral("two"), 0, false, {0, 1}), 1);
    QCOMPARE(m_list->InSTRrow(QStringLiteral("one"), 3, false), -1);
    QCOMPARE(m_list->InSTRrow(QStringLiteral("one"), -1, false), -1);
    QCOMPARE(m_list->InSTRrow(QStringLiteral("one"), 0, false, {7}), -1);
}

void TestDclistboxText::testSnap2Bottom()
{
    m_list->setHasHeading(true);
    for (int i = 0; i < 30; ++i)
        m_list->AddRow(QStringList{QString::number(i)});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // 200 - 18 = 182 pixels: 9 rows in view. The former last row (index 29 - 5 = 24) is below.
    m_list->Snap2Bottom(5);
    QCOMPARE(m_list->ScrollPosition(), 0);
    // At position 18 the nine rows in view are 18 to 26. That range includes row 24, so this time
    // Snap2Bottom scrolls to the end.
    m_list->setScrollPosition(18);
    m_list->Snap2Bottom(5);
    QVERIFY(m_list->ScrollPosition() > 18); // the end is shown
}

void TestDclistboxText::testScrollWaitsForNewRows_data()
{
    QTest::addColumn<bool>("fromStateFile");
    QTest::newRow("snap to the end after adding rows") << false;
    QTest::newRow("scroll position of a state file") << true;
}

// Both branches change the row count and scroll in the same call. With five rows all in view the
// scroll range is empty. The checks for position 25, and for the bar's maximum, only pass if the
// scroll is applied against the forty rows.
void TestDclistboxText::testScrollWaitsForNewRows()
{
    QFETCH(bool, fromStateFile);
    // A shown list with a few rows, all in view (200 pixels, 20-pixel rows).
    for (int i = 0; i < 5; ++i)
        m_list->AddRow(QStringList{QString::number(i)});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(m_list->ScrollPosition(), 0);

    // Forty rows arrive and the scroll acts at once, before the event loop lays them out.
    if (fromStateFile) {
        StateBytes s;
        s.real(1.5).byte(1).real(39).real(0);          // layout only, 40 rows, one column
        s.byte(0).bytes.append("");                    // no column widths
        s.int32(0).int32(25);                          // scrolled to row 25
        s.byte(0);
        for (int r = 0; r < 40; ++r)
            s.text(QByteArray::number(r));
        s.int32(-1);                                   // no labels
        // Read with an empty path reads from the given device instead of the list's own file.
        QBuffer buffer(&s.bytes);
        buffer.open(QIODevice::ReadOnly);
        // An empty message from Read means success.
        QCOMPARE(m_list->Read(QString(), &buffer), QString());
        QCOMPARE(m_list->ScrollPosition(), 25);
    } else {
        for (int i = 5; i < 40; ++i)
            m_list->AddRow(QStringList{QString::number(i)});
        m_list->Snap2Bottom(35); // the former last row was in view
        QVERIFY(m_list->ScrollPosition() > 25);
        QCOMPARE(m_list->ScrollPosition(), m_list->verticalScrollBar()->maximum());
    }
    QCOMPARE(m_list->ListCount(), 40);
}

// A successful read replaces the existing "old" row rather than adding to it. It restores cells,
// column types, check states, selection, widths and labels in one pass.
void TestDclistboxText::testReadRestoresEverything()
{
    QByteArray bytes = goodState().bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    m_list->AddRow(QStringList{"old"});
    QCOMPARE(m_list->Read(QString(), &buffer), QString());
    QCOMPARE(m_list->ListCount(), 2);
    QCOMPARE(m_list->Cell(1, 0), QString::fromUtf8("bëta"));
    QCOMPARE(m_list->Cell(0, 1), QStringLiteral("on"));
    QCOMPARE(m_list->ColumnType(1), 2);
    QVERIFY(m_list->CellCheck(0, 1));
    QVERIFY(!m_list->CellCheck(1, 1));
    QVERIFY(m_list->Selected(0) && !m_list->Selected(1));
    QCOMPARE(m_list->ColumnWidths(), QStringLiteral("60,*,40"));
    QCOMPARE(m_list->RowLabel, (QList<int>{0, 3}));
    // Marks: the check state shows in the dump.
    m_list->columnseparator = QStringLiteral("\t");
    m_window->show();
    // In the mark column, each row's check state appears as <True> or <False> between column 0 and
    // the cell text of the check-box column.
    QCOMPARE(m_list->Content2STR(false, true, false), QStringLiteral("alpha\t<True>\ton\rbëta\t<False>\toff"));
}

// Each row is a malformed or cut-short stream. Versions 1.25 and 2 give the version message, while
// 1.5 is accepted elsewhere. Every other failure gives the generic message: one byte missing, an
// empty stream, a row count in the billions, a NaN count, a text length past the data, and a last
// label index of -5.
void TestDclistboxText::testReadFailuresLeaveListAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = goodState().bytes;
    QTest::newRow("version 1.25") << StateBytes().real(1.25).byte(0).real(0).real(0).bytes
                                  << "Invalid source file version";
    QTest::newRow("version 2") << StateBytes().real(2.0).bytes << "Invalid source file version";
    QTest::newRow("cut short") << good.left(good.size() - 1) << "An error has occured";
    QTest::newRow("empty file") << QByteArray() << "An error has occured";
    QTest::newRow("billions of rows") << StateBytes().real(1.5).byte(0).real(3e9).real(0).bytes
                                      << "An error has occured";
    QTest::newRow("not a number") << StateBytes().real(1.5).byte(0).real(std::nan("")).real(0).bytes
                                  << "An error has occured";
    QTest::newRow("text longer than file") << StateBytes().real(1.5).byte(0).real(0).real(0).byte(0).text("ab", 1e6).bytes
                                           << "An error has occured";
    QTest::newRow("negative labels") << StateBytes().real(1.5).byte(0).real(-1).real(0).byte(0).int32(-5).bytes
                                     << "An error has occured";
}

// Read must reject the whole stream before changing the list. After any failure, the single
// "keep", "me" row is still there.
void TestDclistboxText::testReadFailuresLeaveListAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    m_list->AddRow(QStringList{"keep", "me"});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(m_list->Read(QString(), &buffer), message);
    QCOMPARE(m_list->ListCount(), 1);
    QCOMPARE(m_list->Cell(0, 1), QStringLiteral("me"));
}

// Read must stop right after the label field and leave the device open, so a caller can go on
// reading its own data from the same stream.
void TestDclistboxText::testReadFromStreamStopsAfterLabels()
{
    // Flags -1: no optional block; last row -1: no cells; a 3.9 length reads 3 bytes.
    StateBytes s;
    s.real(1.5).byte(-1).real(0).real(0).byte(0).text("abc", 3.9).int32(-1);
    QByteArray bytes = s.bytes + QByteArray("TAIL");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(m_list->Read(QString(), &buffer), QString());
    QCOMPARE(m_list->Cell(0, 0), QStringLiteral("abc"));
    QVERIFY(m_list->RowLabel.isEmpty());
    QVERIFY(buffer.isOpen());
    QCOMPARE(buffer.read(4), QByteArray("TAIL"));
}

// Called with no arguments, Read uses the list's own state file. A missing file returns an empty
// message and leaves the existing row alone.
void TestDclistboxText::testReadOwnFileMissingIsQuiet()
{
    TempHome home;
    m_list->AddRow(QStringList{"x"});
    QCOMPARE(m_list->Read(), QString());
    QCOMPARE(m_list->ListCount(), 1);
    QVERIFY(m_list->stateFilePath().endsWith(QStringLiteral(".boxTest.dcbin")));
    // The own file, once it exists, is read.
    const QString relative = m_list->stateFilePath().mid(home.path().size() + 1);
    home.writeFile(relative, goodState().bytes);
    QCOMPARE(m_list->Read(), QString());
    QCOMPARE(m_list->ListCount(), 2);
}

// The image is the sum of the actual column widths plus 2 wide, and one 25-pixel band per row plus
// the heading, plus 2, high. Five rows and a heading give 6 * 25 + 2 = 152.
void TestDclistboxText::testContent2PicGeometry()
{
    m_list->setHasHeading(true);
    m_list->setHeading(-1, QStringLiteral("Name\tValue"));
    for (int i = 0; i < 5; ++i)
        m_list->AddRow(QStringList{QStringLiteral("n%1").arg(i), QStringLiteral("v")});
    m_list->setDefaultRowHeight(25);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_list->DefineRowH();
    const int total = m_list->WidthActual(0) + m_list->WidthActual(1);
    QImage all = m_list->Content2Pic(false, false);
    QCOMPARE(all.size(), QSize(total + 2, 6 * 25 + 2));
    QCOMPARE(all.pixelColor(total / 2 + 40, 1), QColor(61, 173, 255)); // first heading line
    QCOMPARE(all.pixelColor(total / 2 + 40, 24), QColor(15, 127, 232)); // line 24 (25 is under the grid)
    QCOMPARE(all.pixelColor(0, 60), QColor(40, 40, 40));                 // border
    QCOMPARE(all.pixelColor(total - 5, 25 + 10), QColor(237, 243, 254)); // stripe on band 1

    m_list->SelectOnly({1, 3});
    m_list->setLabelOf(3, 2);
    m_list->LabelStart = 0;
    m_list->LabelEnd = 0;
    QImage selected = m_list->Content2Pic(true, true);
    // Only the selected rows 1 and 3 are drawn, so the height is the heading plus two bands: 3 *
    // 25 + 2 = 77.
    QCOMPARE(selected.height(), 3 * 25 + 2);
    // Row 3 is the second taken row: band 2, label colour across column 0.
    QCOMPARE(selected.pixelColor(m_list->WidthActual(0) - 3, 2 * 25 + 3), QColor(255, 160, 10));
}

QTEST_MAIN(TestDclistboxText)
#include "TestDclistboxText.moc"
