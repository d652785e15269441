/*
 * Tests LegacyConverter, which turns the older settings file (.data) and domains file (.vxdma)
 * into library bytes of the current format and, through convertData, writes them to the library
 * path. The byte cases read the result field by field with BinaryStream and the cipher, or hand it
 * to LibraryFile::read; the line and record cases call lines and recordsText directly. The cases
 * that write files run inside a TempHome, so Paths points into a temporary home, and one of them
 * uses the Linux interfaces inotify and flock with a second thread.
 */
#include "platform/AppConfig.h"
#include "platform/BinaryStream.h"
#include "platform/BlowfishCipher.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "store/LegacyConverter.h"
#include "store/LibraryFile.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray fixture(const char* name)
{
    // The folder comes from a compile-time definition; a file that cannot be opened gives an empty
    // array, which then fails the comparisons that use it.
    QFile file(QStringLiteral(QUILLORY_FIXTURES "/store/legacy/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLegacyConverter : public QObject
{
    Q_OBJECT

private slots:
    void testConvertedFileBytes();
    void testConvertedFileReadsBack();
    void testLinesAcceptEveryLineEnd();
    void testRecordBlocks_data();
    void testRecordBlocks();
    void testSeparatorTextsStayInTheirField_data();
    void testSeparatorTextsStayInTheirField();
    void testConvertDataNeverReplacesALibrary();
    void testConversionWritesAsASaveDoes();
    void testMissingSettingsFileLeavesNoLibrary();
};

void TestLegacyConverter::testConvertedFileBytes()
{
    const BlowfishCipher cipher(AppConfig::DefaultLibraryKey);
    const QByteArray bytes = LegacyConverter::convert(fixture(".data"), fixture(".vxdma"), cipher);
    // A short string is one length byte followed by its bytes, so the output opens with 3 and the
    // three characters of the version.
    QVERIFY(bytes.startsWith(QByteArray("\x03" "1.7")));
    BinaryStream in(bytes);
    QCOMPARE(in.readShortString(), QByteArray("1.7"));
    QCOMPARE(in.readBool(), true);  // line 2 "true"
    QCOMPARE(in.readBool(), true);  // automatic WHOIS
    QCOMPARE(in.readDouble(), 4.5);
    QCOMPARE(in.readBool(), false); // line 9 "yes" is not True
    QCOMPARE(in.readShortString(), QByteArray("My Domains"));
    QCOMPARE(in.readShortString(), QByteArray("Message with sound"));
    QCOMPARE(in.readShortString(), QByteArray("3"));
    QCOMPARE(in.readShortString(), QByteArray("Glass"));
    QCOMPARE(in.readShortString(), QByteArray("me@example.com"));
    QCOMPARE(in.readBool(), true); // line 7 "TRUE"
    // The password field is enciphered; deciphered, it is a PasswordHash text that verifies the
    // old password, so the conversion stores a hash rather than the old text.
    const auto password = cipher.decrypt(in.readShortString());
    QVERIFY(password.has_value());
    QVERIFY(PasswordHash::verify(QStringLiteral("old secret"), QString::fromUtf8(*password)));
    QCOMPARE(in.readInt32(), 12); // whole parts of lines 10 to 13
    QCOMPARE(in.readInt32(), -3);
    QCOMPARE(in.readInt32(), 0);
    QCOMPARE(in.readInt32(), 1); // low 32 bits of 2^32 + 1
    QCOMPARE(in.readInt32(), 214);
    // Everything after the five numbers is one enciphered text of records: fields joined by the
    // field separator, records by "+=+=+=", and the e-mail entries inside one field by "<--==-->".
    const auto records = cipher.decrypt(in.readRest());
    QVERIFY(records.has_value());
    const QString text = QString::fromUtf8(*records);
    QVERIFY(text.startsWith(QStringLiteral("example.com\\-.-1z\\ftp.example.com\\-.-1z\\webmaster")));
    QVERIFY(text.contains(QStringLiteral("a@example.com|a|pw<--==-->b@example.com|b|pw")));
    // A line break in the notes is kept as the text <CR>, and 110 closes the record just before
    // the record separator.
    QVERIFY(text.contains(QStringLiteral("first line<CR>second line\\-.-1z\\110+=+=+=second.org")));
    QVERIFY(text.contains(QStringLiteral("Registrar <--==--> Two")));
}

// Read back, version 1.7 is below the full layout. The first converted block lands at index 1, and
// the fixture's extra empty line still makes a record, with an empty name and the same 110 offset;
// active, id and group stay false or empty.
void TestLegacyConverter::testConvertedFileReadsBack()
{
    const BlowfishCipher cipher(AppConfig::DefaultLibraryKey);
    const auto data = LibraryFile::read(LegacyConverter::convert(fixture(".data"), fixture(".vxdma"), cipher), cipher);
    QVERIFY(data.has_value());
    QCOMPARE(data->version, 1.7);
    QVERIFY(!data->hasFullLayout());
    QCOMPARE(data->domains.size(), 4); // two blocks and the extra empty line
    const qvryDomain& d = data->domains[1];
    QCOMPARE(d.name, QStringLiteral("example.com"));
    QCOMPARE(d.ftpServer, QStringLiteral("ftp.example.com"));
    QCOMPARE(d.ftpLogin, QStringLiteral("webmaster"));
    QCOMPARE(d.notes, QStringLiteral("first line<CR>second line"));
    QCOMPARE(d.horSliderOffset, QStringLiteral("110"));
    QCOMPARE(d.active, false);
    QVERIFY(d.id.isEmpty() && d.group.isEmpty());
    QCOMPARE(data->domains[3].name, QString());
    QCOMPARE(data->domains[3].horSliderOffset, QStringLiteral("110"));
}

void TestLegacyConverter::testLinesAcceptEveryLineEnd()
{
    // \r, \n and \r\n each end exactly one line; a final line end adds no empty line, but a blank
    // line before it does.
    QCOMPARE(LegacyConverter::lines("a\rb\nc\r\nd"), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(LegacyConverter::lines("a\n\n"), (QStringList{"a", ""}));
    QCOMPARE(LegacyConverter::lines("caf\xe9"), QStringList{QStringLiteral("café")}); // not UTF-8: Latin-1
}

// The first line of the domains file is a header and is skipped; every eight lines after it make
// one record, and a shorter last group still makes one. With no line after the header the text is
// empty.
void TestLegacyConverter::testRecordBlocks_data()
{
    QTest::addColumn<QByteArray>("domainsFile");
    QTest::addColumn<int>("records");
    QTest::newRow("first line only") << QByteArray("header\n") << 0;
    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("one block") << QByteArray("h\n1\n2\n3\n4\n5\n6\n7\n8\n") << 1;
    QTest::newRow("short last block") << QByteArray("h\n1\n2\n3\n4\n5\n6\n7\n8\nx\n") << 2;
}

void TestLegacyConverter::testRecordBlocks()
{
    QFETCH(QByteArray, domainsFile);
    QFETCH(int, records);
    const QByteArray text = LegacyConverter::recordsText(domainsFile);
    // Records are counted as record separators plus one, so "short last block" holds one "+=+=+="
    // and gives 2; an empty text counts as 0.
    QCOMPARE(text.isEmpty() ? 0 : int(text.count("+=+=+=")) + 1, records);
    // Splitting at the first '+' leaves the first record; eight field separators in it mean nine
    // fields made from eight file lines.
    if (records > 0)
        QCOMPARE(text.split('+').first().count("\\-.-1z\\"), 8); // nine fields
}

void TestLegacyConverter::testSeparatorTextsStayInTheirField_data()
{
    QTest::addColumn<QString>("notes");
    QTest::newRow("field separator") << QStringLiteral("a\\-.-1z\\b");
    QTest::newRow("two sharing a backslash") << QStringLiteral("\\-.-1z\\-.-1z\\");
    QTest::newRow("two with a joiner between") << QStringLiteral("\\-.-1z\u2060\\-.-1z\\");
    QTest::newRow("record separators overlapping") << QStringLiteral("+=+=+=+=+=+=");
    QTest::newRow("ends like a separator") << QStringLiteral("x\\-.-1z");
}

void TestLegacyConverter::testSeparatorTextsStayInTheirField()
{
    QFETCH(QString, notes);
    // The header, then a record whose eighth line is the notes, then a second record of a single
    // line.
    const QByteArray domains = "header\nname.com\nftp\nlogin\npass\nreg\n2030\nmail\n" + notes.toUtf8()
                               + "\nnext.com\n";
    const BlowfishCipher cipher(AppConfig::DefaultLibraryKey);
    const auto data = LibraryFile::read(LegacyConverter::convert(fixture(".data"), domains, cipher), cipher);
    QVERIFY(data.has_value());
    // Index 0 and the two records. The notes must come back whole and horSliderOffset must still
    // read 110, so nothing of the notes spilled into the fields after it or into the next record.
    QCOMPARE(data->domains.size(), 3);
    QCOMPARE(data->domains[1].notes, notes);
    QCOMPARE(data->domains[1].horSliderOffset, QStringLiteral("110"));
    QCOMPARE(data->domains[2].name, QStringLiteral("next.com"));
}

// An existing file at the target path makes convertData fail with a message and keep that file's
// bytes. removeLegacyData afterwards removes the older data folder but not the library beside it.
void TestLegacyConverter::testConvertDataNeverReplacesALibrary()
{
    TempHome home;
    home.writeFile(QStringLiteral(".config/Quillory/Quillory Data/.data"), fixture(".data"));
    home.writeFile(QStringLiteral(".config/Quillory/Quillory Data/.vxdma"), fixture(".vxdma"));
    const QString existing = home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.db"), "precious");
    const BlowfishCipher cipher(AppConfig::DefaultLibraryKey);
    QString error;
    QVERIFY(!LegacyConverter::convertData(existing, cipher, &error));
    QVERIFY(!error.isEmpty());
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious"));

    QVERIFY(LegacyConverter::removeLegacyData());
    QVERIFY(!QDir(Paths::legacyDataDir()).exists());
    QVERIFY(QFile::exists(existing)); // only the older folder goes
}

// The converted library is written as a save writes it: through the library's temporary file, the
// folder locked against this program's other writers. A library another writer puts in place while
// the conversion runs is never replaced, even when it comes after the conversion looked for one.
void TestLegacyConverter::testConversionWritesAsASaveDoes()
{
    TempHome home;
    home.writeFile(QStringLiteral(".config/Quillory/Quillory Data/.vxdma"), fixture(".vxdma"));
    home.writeFile(QStringLiteral(".config/Quillory/Quillory Data/.data"), fixture(".data"));
    // The other writer learns that the conversion has looked for a library already when it opens
    // the older settings to read them; its save holds the folder from before that.
    const int opened = ::inotify_init1(IN_CLOEXEC);
    QVERIFY(opened >= 0);
    // IN_OPEN on the older settings file wakes the other thread as soon as the conversion opens
    // that file, which by the comment above comes after it has looked for a library.
    QVERIFY(::inotify_add_watch(opened, QFile::encodeName(Paths::legacySettingsFile()).constData(), IN_OPEN) >= 0);
    const int folder = ::open(QFile::encodeName(Paths::prefsDir()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // While this descriptor holds LOCK_EX on the preferences folder, no other flock on that folder
    // can be had, so the conversion's write waits until the thread closes the descriptor.
    QCOMPARE(::flock(folder, LOCK_EX), 0); // its save begins
    const QString library = Paths::libraryFile();
    std::thread other([&] {
        // Not for good, should the conversion never read them.
        pollfd event{opened, POLLIN, 0};
        // Waits at most 60000 ms; if the open never comes, the thread only releases the lock, so
        // the conversion cannot wait on it for good.
        if (::poll(&event, 1, 60000) == 1) {
            const QString incoming = QDir(Paths::prefsDir()).filePath(QStringLiteral(".theirs"));
            QFile file(incoming);
            if (file.open(QIODevice::WriteOnly) && file.write("their library") > 0) {
                file.close();
                // Written under a hidden name and renamed over the library path, so the other
                // library appears whole in one step, after the conversion has looked and while the
                // folder is still locked.
                std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(library).constData());
            }
        }
        ::close(folder); // and ends
    });
    QString error;
    const bool converted = LegacyConverter::convertData(library, BlowfishCipher(AppConfig::DefaultLibraryKey), &error);
    other.join();
    ::close(opened);
    // The conversion must fail with a message naming the library path in native separators, keep
    // the other writer's bytes and leave no temporary file: entryList includes hidden entries, so
    // a leftover one would show.
    QVERIFY(!converted);
    QVERIFY2(error.contains(QDir::toNativeSeparators(library)), qPrintable(error));
    QFile file(library);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("their library"));
    QCOMPARE(QDir(Paths::prefsDir()).entryList(QDir::Files | QDir::Hidden), QStringList{Paths::LibraryFileName});
}

// Without the settings file the conversion fails with a message naming .data, writes no library
// and leaves the domains file in place.
void TestLegacyConverter::testMissingSettingsFileLeavesNoLibrary()
{
    TempHome home;
    home.writeFile(QStringLiteral(".config/Quillory/Quillory Data/.vxdma"), fixture(".vxdma"));
    QString error;
    QVERIFY(!LegacyConverter::convertData(Paths::libraryFile(), BlowfishCipher(AppConfig::DefaultLibraryKey), &error));
    QVERIFY(error.contains(QLatin1String(".data")));
    QVERIFY(!QFile::exists(Paths::libraryFile()));
    QVERIFY(QFile::exists(Paths::legacyDomainsFile()));
}

QTEST_GUILESS_MAIN(TestLegacyConverter)
#include "TestLegacyConverter.moc"
