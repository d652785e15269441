/*
 * Tests LibraryFile, which writes a library to enciphered binary bytes and reads them back. The
 * cases cover round trips, the exact bytes of the plain fields at the head, cutting of overlong
 * short strings, the texts that hold shortcut lists and groups, truncated and random input, older
 * layouts, a file written by an earlier build, and how extra or damaged bytes at the end are told
 * apart. Helpers make a library with every field set, compare two libraries field by field, and
 * find the records block by reading the fields before it in file order, so recordsBlock and the
 * golden case follow the write order and must change with it.
 */
#include "platform/BinaryStream.h"
#include "platform/BlowfishCipher.h"
#include "platform/PasswordHash.h"
#include "store/LibraryFile.h"
#include "store/TextPieces.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

const BlowfishCipher& cipher()
{
    // One cipher for every case, built on first use, so whatever one call writes the next can
    // read.
    static const BlowfishCipher c("ZQKTRW7BNHLPY2G5");
    return c;
}

// Every field compareData checks gets a value other than its default, including non-ASCII texts, a
// negative sort order and a second group.
LibraryData fullData()
{
    LibraryData d;
    d.checkForUpdate = true;
    d.autoGetWhoIs = true;
    d.timeOutWait = 12.5;
    d.iCalSync = true;
    d.theCalendar = QStringLiteral("Work calendar");
    d.alarmType = QStringLiteral("None");
    d.alarmDays = QStringLiteral("5");
    d.alarmSound = QStringLiteral("Glass");
    d.alarmEmail = QStringLiteral("me@example.com");
    d.restrictAccess = true;
    d.restrictPassword = QStringLiteral("pbkdf2-sha256$1000$c2FsdHNhbHQ=$") + QString(43, u'A') + u'=';
    qvryDomain a;
    a.name = QStringLiteral("example.com");
    a.notes = QStringLiteral("Ünïcödé notes");
    a.active = true;
    a.id = QStringLiteral("123");
    a.group = QStringLiteral("55");
    a.sortOrder = -3;
    // The entry becomes domains[1]: a default LibraryData already holds an entry at index 0, as
    // the cases below index it.
    d.domains.append(a);
    d.DNS = QStringList{QString(), QStringLiteral("ns1.host.com"), QStringLiteral("ns2.host.com")};
    d.requireReLogin = true;
    d.reLoginInterval = QStringLiteral("30 Minutes");
    d.sortBy = QStringLiteral("Registrar");
    d.logins = QStringList{QString(), QStringLiteral("WordPress"), QStringLiteral("cPanel")};
    d.groupNames = QStringList{QStringLiteral("Work"), QStringLiteral("Privat – äö")};
    d.groupIDs = QStringList{QStringLiteral("55"), QStringLiteral("66")};
    d.showGroupSidebar = true;
    d.selectedGroup = QStringLiteral("66");
    d.playSounds = true;
    d.autoScan = true;
    d.autoScanMinutes = 15;
    d.autoScanText = true;
    d.autoScanTextNumber = QStringLiteral("5551234");
    d.autoScanTextCarrier = QStringLiteral("Carrier");
    d.autoScanEmail = true;
    d.autoScanEmailAddress = QStringLiteral("alerts@example.com");
    d.alertMail = {"smtp.example.com", "587", "starttls", "me@example.com", "pa|ss[MAIL]word", ""};
    return d;
}

// Compares field by field so a failure names the field; the version number is left to versionText
// and alertMailProblem is not compared. A field not listed here goes unchecked by the round trip.
void compareData(const LibraryData& a, const LibraryData& b)
{
    QCOMPARE(a.versionText, b.versionText);
    QCOMPARE(a.checkForUpdate, b.checkForUpdate);
    QCOMPARE(a.autoGetWhoIs, b.autoGetWhoIs);
    QCOMPARE(a.timeOutWait, b.timeOutWait);
    QCOMPARE(a.iCalSync, b.iCalSync);
    QCOMPARE(a.theCalendar, b.theCalendar);
    QCOMPARE(a.alarmType, b.alarmType);
    QCOMPARE(a.alarmDays, b.alarmDays);
    QCOMPARE(a.alarmSound, b.alarmSound);
    QCOMPARE(a.alarmEmail, b.alarmEmail);
    QCOMPARE(a.restrictAccess, b.restrictAccess);
    QCOMPARE(a.restrictPassword, b.restrictPassword);
    QCOMPARE(a.domains, b.domains);
    QCOMPARE(a.DNS, b.DNS);
    QCOMPARE(a.requireReLogin, b.requireReLogin);
    QCOMPARE(a.reLoginInterval, b.reLoginInterval);
    QCOMPARE(a.sortBy, b.sortBy);
    QCOMPARE(a.logins, b.logins);
    QCOMPARE(a.groupNames, b.groupNames);
    QCOMPARE(a.groupIDs, b.groupIDs);
    QCOMPARE(a.showGroupSidebar, b.showGroupSidebar);
    QCOMPARE(a.selectedGroup, b.selectedGroup);
    QCOMPARE(a.playSounds, b.playSounds);
    QCOMPARE(a.autoScan, b.autoScan);
    QCOMPARE(a.autoScanMinutes, b.autoScanMinutes);
    QCOMPARE(a.autoScanText, b.autoScanText);
    QCOMPARE(a.autoScanTextNumber, b.autoScanTextNumber);
    QCOMPARE(a.autoScanTextCarrier, b.autoScanTextCarrier);
    QCOMPARE(a.autoScanEmail, b.autoScanEmail);
    QCOMPARE(a.autoScanEmailAddress, b.autoScanEmailAddress);
    QCOMPARE(a.alertMail, b.alertMail);
}

QByteArray storedFixture()
{
    // Written by a build that had no alert mail account yet: its last field is the scanner's
    // e-mail address.
    QFile file(QStringLiteral(QUILLORY_FIXTURES "/store/library-v3.db"));
    // An empty array on failure makes the cases that use it fail at their first check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The size of the alert mail account's block at the end of a current file.
qsizetype mailBlockSize(const LibraryData& d)
{
    // The block is a 4-byte size followed by the enciphered UTF-8 of the account's texts joined by
    // the account separator.
    const QString text = TextPieces::join(d.alertMail, LibraryFile::AlertMailSeparator);
    return 4 + BlowfishCipher::encryptedSize(text.toUtf8().size());
}

// Where the enciphered records of a current file begin (after their size) and how long they are.
std::pair<qsizetype, qsizetype> recordsBlock(const QByteArray& bytes)
{
    // Reads the version, two bools, the double, a bool, the calendar and four alarm texts, the
    // access lock, the password and the five numbers of fields 13 to 17, then the records' size;
    // the file's size minus what remains is the offset just past that size.
    BinaryStream in(bytes);
    (void)in.readShortString();
    in.readBool();
    in.readBool();
    in.readDouble();
    in.readBool();
    for (int i = 0; i < 5; ++i)
        (void)in.readShortString();
    in.readBool();
    (void)in.readShortString();
    for (int i = 13; i <= 17; ++i)
        in.readInt32();
    const qsizetype size = in.readInt32();
    return {bytes.size() - in.remaining(), size};
}

} // namespace

class TestLibraryFile : public QObject
{
    Q_OBJECT

private slots:
    void testRoundTrip_data();
    void testRoundTrip();
    void testGoldenPlainFields();
    void testOverlongShortStringsAreCutNotShifted();
    void testShortcutListKeepsEmptyElementZero_data();
    void testShortcutListKeepsEmptyElementZero();
    void testGroupText_data();
    void testGroupText();
    void testEveryPrefixLoadsWithoutCrash();
    void testRandomBytesLoadWithoutCrash();
    void testBlockCountPastTheEndIsClamped();
    void testWrongKeyIsReported();
    void testVersionTwoReadsFullLayoutAndOlderStopsAfterRecords();
    void testStoredFixtureStillReads();
    void testStrayBytesAtTheEndCostNoRecords_data();
    void testStrayBytesAtTheEndCostNoRecords();
    void testDamagedRecordsAreRefused_data();
    void testDamagedRecordsAreRefused();
};

void TestLibraryFile::testRoundTrip_data()
{
    QTest::addColumn<LibraryData>("data");
    QTest::newRow("every field set") << fullData();
    QTest::newRow("empty library") << LibraryData{};
    LibraryData emptyGroups = fullData();
    emptyGroups.groupNames = QStringList{QString(), QStringLiteral("Work")};
    emptyGroups.groupIDs = QStringList{QStringLiteral("1"), QString()};
    QTest::newRow("empty group name and ID") << emptyGroups;
    LibraryData oneEmptyName = fullData();
    oneEmptyName.groupNames = QStringList{QString()};
    oneEmptyName.groupIDs = QStringList{QStringLiteral("4321")};
    QTest::newRow("only group has an empty name") << oneEmptyName;
    // Separator texts placed inside group names, IDs, DNS and login entries and a domain's notes
    // must all come back unchanged.
    LibraryData hostile = fullData();
    hostile.groupNames = QStringList{QStringLiteral("A [[=]] B"), QStringLiteral("[qvryGROUP]"), QStringLiteral("[[=")};
    hostile.groupIDs = QStringList{QStringLiteral("[qvryGROUPID]"), QStringLiteral("2"), QStringLiteral("[[=]]")};
    hostile.DNS = QStringList{QString(), QStringLiteral("a[DNS]b"), QStringLiteral("[DNS")};
    hostile.logins = QStringList{QString(), QStringLiteral("[LOGIN]")};
    hostile.domains[1].notes = QStringLiteral("+=+=+= and \\-.-1z\\");
    QTest::newRow("separators inside texts") << hostile;
    LibraryData negative = fullData();
    negative.domains[1].sortOrder = -42;
    negative.autoScanMinutes = -1;
    QTest::newRow("negative numbers") << negative;
}

void TestLibraryFile::testRoundTrip()
{
    QFETCH(LibraryData, data);
    QString error;
    const auto back = LibraryFile::read(LibraryFile::write(data, cipher()), cipher(), &error);
    QVERIFY2(back.has_value(), qPrintable(error));
    compareData(*back, data);
}

void TestLibraryFile::testGoldenPlainFields()
{
    LibraryData d;
    d.checkForUpdate = true;
    d.autoGetWhoIs = false;
    d.timeOutWait = 12.0;
    d.iCalSync = true;
    d.theCalendar = QStringLiteral("Cal");
    d.restrictAccess = false;
    const QByteArray bytes = LibraryFile::write(d, cipher());
    // 2 + 1 + 1 + 8 + 1 = 13 bytes: the version as length and text, two bools, the double and one
    // bool.
    QCOMPARE(bytes.left(13).toHex(),
             QByteArray("0133"               // "3"
                        "01" "00"            // check for update, automatic WHOIS
                        "0000000000002840"   // 12.0, little-endian
                        "01"));              // calendar sync
    // Bytes 13 to 16 are the calendar as a short string; the five bytes after it end at offset 22.
    QCOMPARE(bytes.mid(13, 4), QByteArray("\x03" "Cal"));
    QCOMPARE(bytes.mid(17, 5), QByteArray(5, '\0')); // four empty alarm texts, access lock off
    BinaryStream in(bytes.mid(22));
    QCOMPARE(in.readShortString().size(), 16); // the empty password: IV + one block
    for (int i = 13; i <= 17; ++i)
        QCOMPARE(in.readInt32(), 0);
    // Like the empty password, an empty record text still enciphers to 16 bytes.
    QCOMPARE(in.readBlock().size(), 16);       // no records
    in.readBlock();                            // DNS
    QCOMPARE(in.readBool(), false);
    in.readBlock();
    in.readBlock();
    in.readBlock();
    // Field 24 with no groups: the count 5 and "[[=]]", in plain.
    const QByteArray tail = bytes.mid(22 + in.position());
    QCOMPARE(tail.left(9), QByteArray("\x05\x00\x00\x00[[=]]", 9));
    // Bytes 9 to 25 of the tail: 1 + 1 + 4 + 1 + 1 + 4 + 5 = 17 bytes.
    QCOMPARE(tail.mid(9, 17).toHex(),
             QByteArray("00"          // sidebar hidden
                        "00"          // no selected group
                        "00000000"    // field 27
                        "00" "00"     // sounds, interval scan
                        "00000000"    // scan minutes
                        "00" "00" "00" "00" "00")); // text alert, number, carrier, e-mail alert, address
    // After the fields older versions read: the alert mail account, enciphered (IV and one block).
    QCOMPARE(tail.mid(26, 4), QByteArray("\x10\x00\x00\x00", 4));
    // Nothing follows the account block: the tail is 26 + 4 + 16 = 46 bytes long.
    QCOMPARE(tail.size(), 26 + 4 + 16);
}

// A short string's single length byte allows at most 255 bytes. 400 bytes of 'ä' would be split
// mid-character at 255, so 254 bytes, 127 characters, remain; 300 'y' become 255. The password is
// enciphered before it becomes a short string: 239 bytes pad to 240 and with the 8-byte IV make
// 248, while 240 would pad to 248 and need 256.
void TestLibraryFile::testOverlongShortStringsAreCutNotShifted()
{
    LibraryData d = fullData();
    d.theCalendar = QString(200, u'ä'); // 400 bytes of UTF-8
    d.restrictPassword = QString(300, u'x');
    d.autoScanEmailAddress = QString(300, u'y');
    const auto back = LibraryFile::read(LibraryFile::write(d, cipher()), cipher());
    QVERIFY(back.has_value());
    QCOMPARE(back->theCalendar, QString(127, u'ä')); // cut at a character boundary
    QCOMPARE(back->restrictPassword, QString(239, u'x'));
    QCOMPARE(back->autoScanEmailAddress, QString(255, u'y'));
    // The fields after them are still in place.
    QCOMPARE(back->alarmType, d.alarmType);
    QCOMPARE(back->domains, d.domains);
    QCOMPARE(back->autoScanTextCarrier, d.autoScanTextCarrier);
}

// splitShortcuts always gives an empty element 0: empty text yields only that, text starting with
// the separator has it before the first separator, and text without one gets it put in front.
// Joining and splitting again returns the same list.
void TestLibraryFile::testShortcutListKeepsEmptyElementZero_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("only element 0") << QString() << QStringList{QString()};
    QTest::newRow("two shortcuts") << QStringLiteral("[DNS]A[DNS]B") << QStringList{QString(), "A", "B"};
    QTest::newRow("stored without element 0") << QStringLiteral("A") << QStringList{QString(), "A"};
}

void TestLibraryFile::testShortcutListKeepsEmptyElementZero()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, list);
    QCOMPARE(LibraryFile::splitShortcuts(stored, LibraryFile::DnsSeparator), list);
    QCOMPARE(LibraryFile::splitShortcuts(LibraryFile::joinShortcuts(list, LibraryFile::DnsSeparator),
                                         LibraryFile::DnsSeparator),
             list);
}

void TestLibraryFile::testGroupText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ids");
    // "[[=]]" divides names from IDs, and each side has its own separator. IDs are padded with
    // empty texts or cut to the number of names, and a second marker ends the IDs. With nothing
    // before the marker there is a group only if IDs follow it: "[[=]]" gives none, "[[=]]1234"
    // one with an empty name.
    QTest::newRow("none") << QStringLiteral("[[=]]") << QStringList{} << QStringList{};
    QTest::newRow("one") << QStringLiteral("Work[[=]]1234") << QStringList{"Work"} << QStringList{"1234"};
    QTest::newRow("two") << QStringLiteral("A[qvryGROUP]B[[=]]1[qvryGROUPID]2") << QStringList{"A", "B"}
                         << QStringList{"1", "2"};
    QTest::newRow("fewer IDs than names") << QStringLiteral("A[qvryGROUP]B[[=]]1") << QStringList{"A", "B"}
                                          << QStringList{"1", ""};
    QTest::newRow("more IDs than names") << QStringLiteral("A[[=]]1[qvryGROUPID]2") << QStringList{"A"}
                                         << QStringList{"1"};
    QTest::newRow("second marker ends the IDs") << QStringLiteral("A[[=]]1[[=]]junk") << QStringList{"A"}
                                                << QStringList{"1"};
    QTest::newRow("empty text") << QString() << QStringList{} << QStringList{};
    QTest::newRow("one group with an empty name") << QStringLiteral("[[=]]1234") << QStringList{""}
                                                  << QStringList{"1234"};
}

void TestLibraryFile::testGroupText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QStringList, ids);
    QStringList gotNames, gotIds;
    LibraryFile::splitGroups(text, gotNames, gotIds);
    QCOMPARE(gotNames, names);
    QCOMPARE(gotIds, ids);
}

void TestLibraryFile::testEveryPrefixLoadsWithoutCrash()
{
    const QByteArray bytes = LibraryFile::write(fullData(), cipher());
    int readable = 0;
    // Every prefix shorter than the whole file is read; a refused one must come with an error
    // text.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        QString error;
        const auto data = LibraryFile::read(bytes.left(n), cipher(), &error);
        if (data)
            ++readable;
        else
            QVERIFY(!error.isEmpty());
    }
    // A current file cut anywhere before its alert mail account is damaged and refused. Cut
    // inside that last, optional block, it still gives every record and setting, without the
    // account.
    const qsizetype mailBlock = mailBlockSize(fullData());
    // The readable prefixes run from the end of the fields before the account to one byte short of
    // the whole file, mailBlock of them. Cut exactly at the account's start, nothing is reported
    // missing; any longer cut reports a problem.
    QCOMPARE(readable, mailBlock);
    for (qsizetype n = bytes.size() - mailBlock; n < bytes.size(); ++n) {
        const auto data = LibraryFile::read(bytes.left(n), cipher());
        QVERIFY(data.has_value());
        QCOMPARE(data->domains, fullData().domains);
        QCOMPARE(data->autoScanEmailAddress, fullData().autoScanEmailAddress);
        QCOMPARE(data->alertMail, QStringList());
        QCOMPARE(data->alertMailProblem.isEmpty(), n == bytes.size() - mailBlock);
    }
    QVERIFY(LibraryFile::read(bytes, cipher()).has_value());
}

void TestLibraryFile::testRandomBytesLoadWithoutCrash()
{
    auto* random = QRandomGenerator::global();
    const QByteArray valid = LibraryFile::write(fullData(), cipher());
    // Odd rounds are up to 599 random bytes, every other one starting with the one-byte version
    // "3" so the reader gets past the version; even rounds are the real file with four bytes
    // overwritten. The result is ignored: the case passes as long as each read returns.
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        if (round % 2) {
            bytes.resize(random->bounded(600));
            for (char& c : bytes)
                c = char(random->bounded(256));
            if (round % 4 == 1 && bytes.size() > 2) {
                bytes[0] = 1;
                bytes[1] = '3'; // a plausible version, then garbage
            }
        } else {
            bytes = valid; // the real file with a few bytes flipped
            for (int k = 0; k < 4; ++k)
                bytes[random->bounded(int(bytes.size()))] = char(random->bounded(256));
        }
        (void)LibraryFile::read(bytes, cipher());
    }
}

void TestLibraryFile::testBlockCountPastTheEndIsClamped()
{
    BinaryStream out;
    (void)out.writeShortString("3");
    // The three bools and the double are all zero, so their order here makes no difference to the
    // bytes.
    for (int i = 0; i < 3; ++i)
        out.writeBool(false);
    out.writeDouble(0);
    for (int i = 0; i < 5; ++i)
        (void)out.writeShortString("");
    out.writeBool(false);
    (void)out.writeShortString("");
    for (int i = 0; i < 5; ++i)
        out.writeInt32(0);
    // The size claims far more bytes than follow it, and the read must refuse with "ends too
    // early".
    out.writeInt32(0x7fffffff); // the records block claims 2 GB
    out.writeRaw(cipher().encrypt("x"));
    QString error;
    QVERIFY(!LibraryFile::read(out.data(), cipher(), &error).has_value());
    QVERIFY(error.contains(QLatin1String("ends too early")));
}

void TestLibraryFile::testWrongKeyIsReported()
{
    const QByteArray bytes = LibraryFile::write(fullData(), cipher());
    QString error;
    // The same bytes with another key: the error names deciphering as the cause.
    QVERIFY(!LibraryFile::read(bytes, BlowfishCipher("SOMEOTHERKEY0000"), &error).has_value());
    QVERIFY(error.contains(QLatin1String("deciphered")));
}

void TestLibraryFile::testVersionTwoReadsFullLayoutAndOlderStopsAfterRecords()
{
    LibraryData d = fullData();
    d.versionText = QStringLiteral("2");
    d.version = 2.0;
    // Version 2 reads as the full layout, below both 2.1 and 3.0, and keeps its groups.
    auto back = LibraryFile::read(LibraryFile::write(d, cipher()), cipher());
    QVERIFY(back.has_value());
    QVERIFY(back->hasFullLayout() && back->below21() && back->below30());
    QCOMPARE(back->groupNames, d.groupNames);

    // "1.8": fields 1 to 17, then the enciphered records to the end of the file.
    BinaryStream out;
    (void)out.writeShortString("1.8");
    out.writeBool(true);
    out.writeBool(true);
    out.writeDouble(4.5);
    out.writeBool(false);
    for (int i = 0; i < 5; ++i)
        (void)out.writeShortString("x");
    out.writeBool(false);
    (void)out.writeShortString(cipher().encrypt("pw"));
    for (int i = 0; i < 5; ++i)
        out.writeInt32(7);
    // writeRaw adds no size: in this layout the records simply run to the end of the file.
    out.writeRaw(cipher().encrypt("a.com\\-.-1z\\ftp.a.com+=+=+=b.com"));
    back = LibraryFile::read(out.data(), cipher());
    QVERIFY(back.has_value());
    QVERIFY(!back->hasFullLayout());
    // Index 0 plus the two records joined by the record separator; the password comes back
    // deciphered as "pw", and fields after the records keep their defaults.
    QCOMPARE(back->domains.size(), 3);
    QCOMPARE(back->domains[2].name, QStringLiteral("b.com"));
    QCOMPARE(back->restrictPassword, QStringLiteral("pw"));
    QCOMPARE(back->playSounds, false); // read past the end
    QCOMPARE(back->autoScanEmailAddress, QString());
}

void TestLibraryFile::testStoredFixtureStillReads()
{
    // A library written by an earlier build: its bytes must stay readable.
    QFile file(QStringLiteral(QUILLORY_FIXTURES "/store/library-v3.db"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const auto d = LibraryFile::read(file.readAll(), cipher(), &error);
    QVERIFY2(d.has_value(), qPrintable(error));
    QCOMPARE(d->versionText, QStringLiteral("3"));
    QCOMPARE(d->domains.size(), 3);
    QCOMPARE(d->domains[1].name, QStringLiteral("example.com"));
    QCOMPARE(d->domains[1].ftpServer, QStringLiteral("ftp.example.com"));
    QCOMPARE(d->domains[1].ftpLogin, QStringLiteral("web"));
    // The notes keep "<CR>" where the line breaks were, and the restrict password verifies as a
    // hash of "fixture".
    QCOMPARE(d->domains[1].notes, QStringLiteral("Grüße<CR>line two"));
    QCOMPARE(d->domains[1].sortOrder, -3);
    QCOMPARE(d->domains[1].autoUpdate, true);
    QCOMPARE(d->domains[2].id, QStringLiteral("456"));
    QCOMPARE(d->DNS, (QStringList{"", "ns1.example.com"}));
    QCOMPARE(d->logins, (QStringList{"", "WordPress", "Blog"}));
    QCOMPARE(d->sortBy, QStringLiteral("Expiration"));
    QCOMPARE(d->groupNames, QStringList{"Work"});
    QCOMPARE(d->selectedGroup, QStringLiteral("55"));
    QCOMPARE(d->timeOutWait, 12.0);
    QCOMPARE(d->autoScanMinutes, 10);
    QVERIFY(PasswordHash::verify(QStringLiteral("fixture"), d->restrictPassword));
}

void TestLibraryFile::testStrayBytesAtTheEndCostNoRecords_data()
{
    QTest::addColumn<QByteArray>("clean"); // a whole file
    QTest::addColumn<QByteArray>("bytes"); // what is read: that file with a changed end
    QTest::addColumn<QString>("problem");  // empty: the end is read as an alert mail account

    const QByteArray old = storedFixture();
    const QByteArray current = LibraryFile::write(fullData(), cipher());
    // Builds the expected message for a number of end bytes: "the last byte" for one, "the last n
    // bytes" for more.
    const auto unreadable = [](qsizetype bytes, const char* why) {
        const QString where =
            bytes == 1 ? QStringLiteral("the last byte") : QStringLiteral("the last %1 bytes").arg(bytes);
        return QStringLiteral("the alert mail settings in %1 of the file cannot be read: they %2")
            .arg(where, QLatin1String(why));
    };
    // The older fixture ends with the scanner's e-mail address, so appended bytes are taken as an
    // account block. One to eight bytes end too early: too short for a size, or a size larger than
    // the bytes after it.
    QTest::newRow("1 byte") << old << old + QByteArray("\x0a", 1) << unreadable(1, "end too early");
    QTest::newRow("7 bytes") << old << old + QByteArray("\x01\x02\x03\x04\x05\x06\x07")
                             << unreadable(7, "end too early");
    QTest::newRow("8 bytes") << old << old + QByteArray(8, '\xff') << unreadable(8, "end too early");
    // A size of 8 fits the 8 bytes after it, but 8 bytes cannot be deciphered; twelve 'A' make a
    // size far beyond the 8 bytes left.
    QTest::newRow("12 bytes, a size that fits") << old << old + QByteArray("\x08\0\0\0abcdefgh", 12)
                                                << unreadable(12, "cannot be deciphered");
    QTest::newRow("12 bytes, a size too large") << old << old + QByteArray(12, 'A')
                                                << unreadable(12, "end too early");
    // A size of 16 and 16 bytes has the right shape, but those bytes do not decipher.
    QTest::newRow("a whole block of the wrong kind")
        << old << old + QByteArray("\x10\0\0\0", 4) + QByteArray(16, '\x5a') << unreadable(20, "cannot be deciphered");
    // Cutting 3 bytes off a current file leaves its account block 3 bytes short; a stray byte
    // after a whole account is ignored and the account still read.
    QTest::newRow("a newer file cut inside its alert mail account")
        << current << current.chopped(3) << unreadable(mailBlockSize(fullData()) - 3, "end too early");
    QTest::newRow("a whole alert mail account, then a stray byte")
        << current << current + QByteArray("\x0a", 1) << QString();
}

void TestLibraryFile::testStrayBytesAtTheEndCostNoRecords()
{
    QFETCH(QByteArray, clean);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    // The clean file must read with no account problem, so any problem below comes from the
    // changed end.
    const auto whole = LibraryFile::read(clean, cipher());
    QVERIFY(whole.has_value());
    QCOMPARE(whole->alertMailProblem, QString());

    QString error;
    const auto d = LibraryFile::read(bytes, cipher(), &error);
    QVERIFY2(d.has_value(), qPrintable(error));
    // Every record and every setting before the end is read as from the whole file.
    QCOMPARE(d->domains, whole->domains);
    QCOMPARE(d->DNS, whole->DNS);
    QCOMPARE(d->logins, whole->logins);
    QCOMPARE(d->groupNames, whole->groupNames);
    QCOMPARE(d->restrictPassword, whole->restrictPassword);
    QCOMPARE(d->autoScanEmailAddress, whole->autoScanEmailAddress);
    QCOMPARE(d->alertMailProblem, problem);
    // With a problem the whole account is dropped; without one it matches the clean file.
    QCOMPARE(d->alertMail, problem.isEmpty() ? whole->alertMail : QStringList());
}

void TestLibraryFile::testDamagedRecordsAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QByteArray old = storedFixture();
    // recordsBlock locates the records in the older fixture; the check ensures a block of at least
    // 16 bytes with more of the file after it.
    const auto [at, size] = recordsBlock(old);
    QVERIFY(at > 0 && size >= 16 && at + size < old.size());

    // A records block cut halfway is refused as too short, also when other bytes follow the cut.
    QTest::newRow("cut inside the records") << old.left(at + size / 2) << "it ends too early";
    QTest::newRow("cut inside the records, stray bytes after") << old.left(at + size / 2) + QByteArray(12, 'A')
                                                               << "it ends too early";
    // Flipping the top bit of the second last block's last byte turns the padding length into
    // one no padding has.
    QByteArray flipped = old;
    // The last byte of the second last block: one block size back from the end of the records,
    // then one byte more.
    const qsizetype padByte = at + size - BlowfishCipher::BlockSize - 1;
    flipped[padByte] = char(flipped[padByte] ^ 0x80);
    const QString undecipherable = QStringLiteral("its domain records are damaged (they cannot be deciphered");
    QTest::newRow("a records byte changed") << flipped << undecipherable;
    QTest::newRow("a records byte changed, stray bytes after") << flipped + QByteArray("\x0a", 1) << undecipherable;
    // The oldest layout runs its records to the end of the file: a stray byte lands in them.
    BinaryStream oldest;
    (void)oldest.writeShortString("1.8");
    for (int i = 0; i < 3; ++i)
        oldest.writeBool(false);
    oldest.writeDouble(0);
    for (int i = 0; i < 5; ++i)
        (void)oldest.writeShortString("");
    oldest.writeBool(false);
    (void)oldest.writeShortString(cipher().encrypt(""));
    for (int i = 0; i < 5; ++i)
        oldest.writeInt32(0);
    oldest.writeRaw(cipher().encrypt("a.com"));
    QVERIFY(LibraryFile::read(oldest.data(), cipher()).has_value());
    // The stray byte leaves records whose length is no multiple of the block size, so the whole
    // file is refused instead of reporting an account problem.
    QTest::newRow("oldest layout with a stray byte")
        << oldest.data() + QByteArray("\x0a", 1) << "its domain records are damaged (they are not whole cipher blocks)";
    QTest::newRow("another key") << old << "it cannot be deciphered with this program's library key";
}

void TestLibraryFile::testDamagedRecordsAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The rows carry only bytes and a reason, so the other key is chosen by the row's tag.
    const bool otherKey = QByteArray(QTest::currentDataTag()) == "another key";
    QString error;
    const BlowfishCipher otherCipher("SOMEOTHERKEY0000");
    QVERIFY(!LibraryFile::read(bytes, otherKey ? otherCipher : cipher(), &error).has_value());
    // The reason is a prefix; the message may go on with more detail after it.
    QVERIFY2(error.startsWith(reason), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestLibraryFile)
#include "TestLibraryFile.moc"
