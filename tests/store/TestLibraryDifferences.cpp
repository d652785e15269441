/*
 * Checks LibraryDifferences::of, which compares two libraries, against the field table
 * LibraryFields. For each field that is not Reserved, one library differs from the base in that
 * field alone, both sides go through a LibraryFile write and read, and the difference must be
 * found unless the field is one of the four named as the list's own state. homeLibrary gives the
 * base values, changedIn makes the single change and throughTheFile does the round trip.
 */
#include "platform/BlowfishCipher.h"
#include "store/LibraryDifferences.h"
#include "store/LibraryFile.h"

#include <QTest>

#include <variant>

namespace {

LibraryData homeLibrary()
{
    LibraryData d;
    d.checkForUpdate = true;
    d.timeOutWait = 4.5;
    d.theCalendar = QStringLiteral("Domains");
    d.alarmType = QStringLiteral("None");
    d.alarmDays = QStringLiteral("1");
    d.alarmEmail = QStringLiteral("me@example.com");
    d.restrictPassword = QStringLiteral("pbkdf2-sha256$1000$c2FsdA==$aGFzaA==");
    qvryDomain a;
    a.name = QStringLiteral("example.com");
    a.id = QStringLiteral("123");
    a.group = QStringLiteral("55");
    a.active = true;
    d.domains.append(a);
    // The lists each hold at least one element, since changedIn edits the last element of a list.
    d.DNS = QStringList{QString(), QStringLiteral("ns1.host.com")};
    d.reLoginInterval = QStringLiteral("30 Minutes");
    d.sortBy = QStringLiteral("Registrar");
    d.logins = QStringList{QString(), QStringLiteral("cPanel")};
    d.groupNames = QStringList{QStringLiteral("Work")};
    d.groupIDs = QStringList{QStringLiteral("55")};
    d.selectedGroup = QStringLiteral("55");
    d.autoScanMinutes = 15;
    d.autoScanTextNumber = QStringLiteral("5551234");
    d.autoScanEmailAddress = QStringLiteral("alerts@example.com");
    d.alertMail = {"smtp.example.com", "587", "starttls", "me@example.com", "secret", "me@example.com"};
    return d;
}

// The library as a file holds it: written, then read back.
LibraryData throughTheFile(const LibraryData& d)
{
    // Writing and reading use one cipher, built once; its key only has to be the same on both
    // sides.
    static const BlowfishCipher cipher("ZQKTRW7BNHLPY2G5");
    QString error;
    const std::optional<LibraryData> back = LibraryFile::read(LibraryFile::write(d, cipher), cipher, &error);
    // qFatal ends the whole run, since a library that does not survive the file leaves nothing to
    // compare.
    if (!back)
        qFatal("the library could not be read back: %s", qPrintable(error));
    return *back;
}

// Differs from the base library's entry in both name and id.
qvryDomain otherDomain()
{
    qvryDomain d;
    d.name = QStringLiteral("other.example");
    d.id = QStringLiteral("456");
    return d;
}

// The library with one field holding something else.
LibraryData changedIn(const LibraryField& field, LibraryData d)
{
    // The version text and its number change together, and groups change by one more name and ID
    // pair, so the two lists keep the same length.
    if (field.form == LibraryField::Form::VersionText) {
        d.versionText = QStringLiteral("3.5");
        d.version = 3.5;
        return d;
    }
    if (field.form == LibraryField::Form::Groups) {
        d.groupNames.append(QStringLiteral("Home"));
        d.groupIDs.append(QStringLiteral("66"));
        return d;
    }
    // Every other field is reached through its member pointer: a bool is flipped, a double or
    // qint64 raised by 1, a text and a list's last element get an 'x', and the domain list gets
    // one more entry.
    std::visit(
        [&d](auto member) {
            using Member = decltype(member);
            if constexpr (std::is_same_v<Member, bool LibraryData::*>)
                d.*member = !(d.*member);
            else if constexpr (std::is_same_v<Member, double LibraryData::*> ||
                               std::is_same_v<Member, qint64 LibraryData::*>)
                d.*member += 1;
            else if constexpr (std::is_same_v<Member, QString LibraryData::*>)
                d.*member += QLatin1Char('x');
            else if constexpr (std::is_same_v<Member, QStringList LibraryData::*>)
                (d.*member).last() += QLatin1Char('x');
            else if constexpr (std::is_same_v<Member, QList<qvryDomain> LibraryData::*>)
                (d.*member).append(otherDomain());
        },
        field.member);
    return d;
}

} // namespace

// What the unlink counts when it compares the library on this computer with another: every field
// the library file holds, except the list's own state and the file's version mark.
class TestLibraryDifferences : public QObject
{
    Q_OBJECT

private slots:
    void testEveryFieldButTheListsOwnStateCounts_data();
    void testEveryFieldButTheListsOwnStateCounts();
    void testTheSameLibraryHasNoDifference();
};

void TestLibraryDifferences::testEveryFieldButTheListsOwnStateCounts_data()
{
    QTest::addColumn<int>("index"); // in LibraryFields
    QTest::addColumn<bool>("counts");
    // Named here, not taken from the list: only these may differ without a copy being kept.
    const QList<LibraryField::Member> notCounted{&LibraryData::versionText,
                                                 &LibraryData::sortBy,
                                                 &LibraryData::showGroupSidebar,
                                                 &LibraryData::selectedGroup};
    // One row per entry of the field table, named by its index and name; a field without a name
    // gets an empty one.
    for (int i = 0; i < int(LibraryFields.size()); ++i) {
        const LibraryField& field = LibraryFields[i];
        if (field.form == LibraryField::Form::Reserved)
            continue; // always 0: nothing to differ
        QTest::addRow("field %d %s", i, field.name ? field.name : "") << i << !notCounted.contains(field.member);
    }
}

void TestLibraryDifferences::testEveryFieldButTheListsOwnStateCounts()
{
    QFETCH(int, index);
    QFETCH(bool, counts);
    const LibraryField& field = LibraryFields[index];
    // Ours goes through the file as well, so both sides carry whatever reading back does to a
    // value.
    const LibraryData ours = throughTheFile(homeLibrary());
    // Theirs went through the file too: a field that were not written or read would come back
    // as it was, and differ in nothing.
    const LibraryData theirs = throughTheFile(changedIn(field, homeLibrary()));
    const LibraryDifferences found = LibraryDifferences::of(theirs, ours);
    QCOMPARE(found.any(), counts);
    // Whenever the field has a name, that name must appear in the keptBecause text.
    if (field.name)
        QVERIFY2(found.keptBecause().contains(QLatin1String(field.name)), qPrintable(found.keptBecause()));
}

// Two separate passes of the same library compare equal, and a library compares equal to itself:
// nothing the write and read add shows up as a difference.
void TestLibraryDifferences::testTheSameLibraryHasNoDifference()
{
    const LibraryData ours = throughTheFile(homeLibrary());
    QVERIFY(!LibraryDifferences::of(throughTheFile(homeLibrary()), ours).any());
    QVERIFY(!LibraryDifferences::of(ours, ours).any());
}

QTEST_GUILESS_MAIN(TestLibraryDifferences)
#include "TestLibraryDifferences.moc"
