/*
 * Tests the keeper that saves unsaved library bytes to a side file before a re-read replaces them.
 * keep writes the bytes to a new file in the given folder, named from the clock's time, and never
 * writes over or through what is already at that name. reloadKeepingChanges ties this to a
 * re-read. With no unsaved changes it just calls the re-read; with changes it keeps them first,
 * then calls the re-read with the side file's path and shows one message saying where they are. If
 * no side file can be written, the re-read is never called and the call returns false.
 */
#include "platform/UserMessages.h"
#include "prefs/DropboxLink.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

// A re-read caused by another computer must never silently drop this computer's unsaved
// changes: they land in a side file first, or nothing is read.
class TestUnsavedChangesKeeper : public QObject
{
    Q_OBJECT

private:
    // Empty when the file is missing or cannot be opened, so a missing side file fails the byte
    // comparison.
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void testKeepWritesAPrivateSideFileNeverOverAnother()
    {
        TempHome home;
        // The fake clock fixes the time, to the second, that goes into the side file's name.
        FakeClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 34, 56)));
        const UnsavedChangesKeeper keeper(home.configDir());

        QString error;
        const QString first = keeper.keep("library one", &error);
        QCOMPARE(first,
                 QDir(home.configDir()).filePath(QStringLiteral("com.fernwick.qvry.db.unsaved-20260615-123456")));
        QCOMPARE(readAll(first), QByteArray("library one"));
        // The side file holds unsaved library data, so neither group nor others may read it.
        QCOMPARE(QFileInfo(first).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        // Same second, same name: the second keep takes the name with -2 added and leaves the
        // first file as it was.
        const QString second = keeper.keep("library two");
        QCOMPARE(second, first + QStringLiteral("-2"));
        QCOMPARE(readAll(first), QByteArray("library one"));
        QCOMPARE(readAll(second), QByteArray("library two"));
    }

    void testNeverWritesThroughALinkAtItsName_data()
    {
        // What is at the side file's name: a link that leads nowhere (yet), into another folder.
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("throughALink"); // a link to a link that leads nowhere
        QTest::newRow("link to a file not there") << false << false;
        QTest::newRow("relative link to a file not there") << true << false;
        QTest::newRow("link to a link to a file not there") << false << true;
    }

    void testNeverWritesThroughALinkAtItsName()
    {
        // Nothing lands where the link points: the side file goes under the next name, in its own
        // folder, and the link stays as it was.
        QFETCH(bool, relative);
        QFETCH(bool, throughALink);
        TempHome home;
        FakeClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 34, 56)));
        QVERIFY(QDir().mkpath(home.configDir()));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("elsewhere"))));
        const QString outside = home.filePath(QStringLiteral("elsewhere/taken"));
        // In the relative case the link text is a relative path, and it is checked back word for
        // word at the end.
        QString pointsTo = relative ? QStringLiteral("../../elsewhere/taken") : outside;
        if (throughALink) {
            pointsTo = home.filePath(QStringLiteral("elsewhere/hop"));
            // The hop is a second link, and the last check expects it alone in elsewhere.
            QVERIFY(QFile::link(outside, pointsTo));
        }
        const QString named =
            QDir(home.configDir()).filePath(QStringLiteral("com.fernwick.qvry.db.unsaved-20260615-123456"));
        QVERIFY(QFile::link(pointsTo, named));
        // The link leads nowhere before keep runs, so opening that name to write by following the
        // link would create the outside file.
        QVERIFY(!QFileInfo::exists(outside));

        QString error;
        const QString side = UnsavedChangesKeeper(home.configDir()).keep("library", &error);
        // The name held by a link is treated as taken, so the side file goes to -2 beside the
        // link.
        QCOMPARE(side, named + QStringLiteral("-2"));
        QCOMPARE(readAll(side), QByteArray("library"));
        QVERIFY(!QFileInfo(side).isSymLink());
        QVERIFY(!QFileInfo::exists(outside));
        QByteArray link(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(QFile::encodeName(named).constData(), link.data(), size_t(link.size()));
        // A failed readlink gives -1. Clamped to 0, it gives empty text, which fails the
        // comparison instead of misreading the buffer.
        QCOMPARE(QFile::decodeName(link.left(qMax<ssize_t>(n, 0))), pointsTo);
        QCOMPARE(QDir(home.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 throughALink ? QStringList{QStringLiteral("hop")} : QStringList{});
    }

    void testReloadWithoutUnsavedChangesJustReads()
    {
        TempHome home;
        const UnsavedChangesKeeper keeper(home.configDir());
        int reads = 0;
        int serialised = 0;
        // With no unsaved changes the serialiser must not be called, and nothing is written or
        // shown. The re-read still runs once, and the call returns true.
        QVERIFY(keeper.reloadKeepingChanges(
            false,
            [&] {
                ++serialised;
                return QByteArray("x");
            },
            [&](const QString&) {
                ++reads;
                return UnsavedChangesKeeper::Reread::Read;
            },
            nullptr));
        QCOMPARE(reads, 1);
        QCOMPARE(serialised, 0);
        QVERIFY(UserMessages::shown().isEmpty());
        // The config folder may not exist at all, since nothing was written.
        QVERIFY(!QDir(home.configDir()).exists() || QDir(home.configDir()).isEmpty());
    }

    void testReloadKeepsUnsavedChangesAndTellsWhere()
    {
        TempHome home;
        FakeClock clock(QDateTime(QDate(2026, 6, 15), QTime(8, 0)));
        const UnsavedChangesKeeper keeper(home.configDir());
        bool keptBeforeRead = false;
        const QString side =
            QDir(home.configDir()).filePath(QStringLiteral("com.fernwick.qvry.db.unsaved-20260615-080000"));
        QVERIFY(keeper.reloadKeepingChanges(
            true, [] { return QByteArray("local edits"); }, [&](const QString& kept) {
                // Checked inside the re-read: by the time it starts, the side file must already
                // exist and must be the path passed in.
                keptBeforeRead = QFile::exists(side) && kept == side;
                return UnsavedChangesKeeper::Reread::Read;
            }, nullptr));
        QVERIFY(keptBeforeRead);
        QCOMPARE(readAll(side), QByteArray("local edits"));
        // One message, with the notice title, and its words name the side file so the user can
        // find the kept changes.
        QCOMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title, UnsavedChangesKeeper::noticeTitle());
        QVERIFY(UserMessages::lastShown().explanation.contains(side));
    }

    void testTitleSaysWhetherTheLibraryWasRead_data()
    {
        // What the read did once the changes were kept: its title and words say so, whichever
        // read it was.
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("title");
        // Another computer's save keeps the same title whether it was read or not. The other two
        // wordings change their title with the result.
        QTest::newRow("another computer's save, read") << "another computer's save" << true
                                                       << UnsavedChangesKeeper::noticeTitle();
        QTest::newRow("another computer's save, not read") << "another computer's save" << false
                                                           << UnsavedChangesKeeper::noticeTitle();
        QTest::newRow("the library on this computer at the unlink, read")
            << "this computer's" << true << "The Library on This Computer Was Opened";
        QTest::newRow("the library on this computer at the unlink, not read")
            << "this computer's" << false << "The Library on This Computer Could Not Be Read";
        QTest::newRow("the library in its new place, read") << "new place" << true
                                                            << "The Library Was Read from Its New Place";
        QTest::newRow("the library in its new place, not read")
            << "new place" << false << "The Library Could Not Be Read from Its New Place";
    }

    void testTitleSaysWhetherTheLibraryWasRead()
    {
        QFETCH(QString, which);
        QFETCH(bool, read);
        QFETCH(QString, title);
        TempHome home;
        UserMessages::clearShown();
        // Picks one of three wordings by the row's which. Each wording gives one title for a read
        // and one for a failed read, as the rows show.
        const UnsavedChangesKeeper::Wording wording = which == QLatin1String("this computer's")
                                                          ? DropboxLink::localLibraryOpened()
                                                      : which == QLatin1String("new place")
                                                          ? DropboxLink::libraryReadFromItsNewPlace()
                                                          : UnsavedChangesKeeper::anotherComputersSave();
        QVERIFY(UnsavedChangesKeeper(home.configDir())
                    .reloadKeepingChanges(
                        true, [] { return QByteArray("local edits"); },
                        [read](const QString&) {
                            return read ? UnsavedChangesKeeper::Reread::Read : UnsavedChangesKeeper::Reread::NotRead;
                        },
                        nullptr, wording));
        QCOMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title, title);
        const QString said = UserMessages::lastShown().explanation;
        // The words say could not be read exactly when the re-read reported NotRead.
        QVERIFY2(said.contains(QStringLiteral("could not be read")) != read, qPrintable(said));
    }

    void testNoSideFileMeansNoRead_data()
    {
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("folder cannot be made") << true << QByteArray("local edits");
        // Empty bytes from the serialiser make no side file, so this case fails the same way as
        // the blocked folder.
        QTest::newRow("nothing to write") << false << QByteArray();
    }

    void testNoSideFileMeansNoRead()
    {
        QFETCH(bool, folderIsAFile);
        QFETCH(QByteArray, bytes);
        TempHome home;
        // A plain file where the folder should be means no side file can be created there.
        const QString folder = folderIsAFile ? home.writeFile(QStringLiteral("blocked"), "a file") : home.configDir();
        const UnsavedChangesKeeper keeper(folder);
        int reads = 0;
        QVERIFY(!keeper.reloadKeepingChanges(
            true, [&] { return bytes; }, [&](const QString&) {
                ++reads;
                return UnsavedChangesKeeper::Reread::Read;
            }, nullptr));
        // No side file, no re-read: reading would drop the unsaved changes with no copy left.
        QCOMPARE(reads, 0);
        QCOMPARE(UserMessages::shown().size(), 1);
        QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("save was not read")));
        // Nothing is promised that a save would write over the other computer's copy.
        QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("nothing is saved over that save")));
    }
};

QTEST_MAIN(TestUnsavedChangesKeeper)
#include "TestUnsavedChangesKeeper.moc"
