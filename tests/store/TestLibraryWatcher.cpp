#include "store/Globals.h"
#include "platform/FileStamp.h"
#include "platform/Paths.h"
#include "store/LibraryWatcher.h"
#include "support/RenumberedFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

// The watcher must notice a library replaced from outside at the next tick, stay quiet after
// our own reads and writes, and follow the library when the Dropbox marker comes and goes.
class TestLibraryWatcher : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    const QDateTime m_base = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);

    static QString prefsDir() { return Paths::prefsDir(); }
    static QString dropboxDir() { return Paths::dropboxLibraryDir(); }

    // Replaces folder's library the way a sync client does: a new file renamed over the old one.
    static QString replaceFromOutside(const QString& folder, const QByteArray& bytes, const QDateTime& mtime)
    {
        QDir().mkpath(folder);
        const QString target = QDir(folder).filePath(QStringLiteral("com.fernwick.qvry.db"));
        const QString incoming = target + QStringLiteral(".sync-incoming");
        QFile file(incoming);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        file.flush(); // a later flush would move the time again
        file.setFileTime(mtime, QFileDevice::FileModificationTime);
        file.close();
        if (std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(target).constData()) != 0)
            return QString();
        return target;
    }

    // Knows the file at path as our own read or save leaves it: by the bytes it holds.
    static void knowAsOurs(const QString& path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        LibraryWatcher::knowFile(FileStamp::of(path), file.readAll());
    }

    static QDateTime mtimeOf(const QString& path)
    {
        return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    }

private Q_SLOTS:
    void init()
    {
        Globals::resetToStartValues();
        m_home = std::make_unique<TempHome>();
        QDir().mkpath(prefsDir());
        QCOMPARE(prefsDir(), m_home->configDir());
    }

    void cleanup() { m_home.reset(); }

    void testStartMakesTheProgramsRepeatingWatcher()
    {
        {
            LibraryWatcher watcher;
            watcher.start();
            QCOMPARE(Globals::tmrSendUpdate, watcher.timer());
            QCOMPARE(watcher.timer()->interval(), 6000);
            QVERIFY(!watcher.timer()->isSingleShot());
            QVERIFY(watcher.timer()->isActive());
        }
        QCOMPARE(Globals::tmrSendUpdate, nullptr);
    }

    void testOutsideReplacementIsReportedOnceAtTheNextTick()
    {
        LibraryWatcher watcher;
        QSignalSpy changed(&watcher, &LibraryWatcher::libraryChangedOnDisk);
        const QString path = replaceFromOutside(prefsDir(), "ours", m_base);
        QVERIFY(!path.isEmpty());
        knowAsOurs(path); // as our own save leaves it

        watcher.check();
        QCOMPARE(changed.count(), 0);

        QVERIFY(!replaceFromOutside(prefsDir(), "theirs", m_base.addSecs(30)).isEmpty());
        watcher.check();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), path);

        // Until the reader moves the known file, the same file is not announced again.
        watcher.check();
        watcher.check();
        QCOMPARE(changed.count(), 1);

        // The reader has taken the file in: quiet until the next outside change.
        knowAsOurs(path);
        watcher.check();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!replaceFromOutside(prefsDir(), "theirs again", m_base.addSecs(60)).isEmpty());
        watcher.check();
        QCOMPARE(changed.count(), 2);
    }

    void testHeldWatcherReportsAfterTheLastRelease_data()
    {
        QTest::addColumn<bool>("readMeanwhile"); // the held read took the newest file itself
        QTest::newRow("change still unread") << false;
        QTest::newRow("read took the newest file") << true;
    }

    void testHeldWatcherReportsAfterTheLastRelease()
    {
        QFETCH(bool, readMeanwhile);
        LibraryWatcher watcher;
        QSignalSpy changed(&watcher, &LibraryWatcher::libraryChangedOnDisk);
        knowAsOurs(replaceFromOutside(prefsDir(), "ours", m_base));
        watcher.hold();
        watcher.hold(); // a read inside a read
        const QString path = replaceFromOutside(prefsDir(), "theirs", m_base.addSecs(30));
        watcher.check();
        watcher.release();
        watcher.check();
        QCOMPARE(changed.count(), 0);
        if (readMeanwhile)
            knowAsOurs(path);
        watcher.release();
        QVERIFY(!watcher.isHeld());
        watcher.check();
        QCOMPARE(changed.count(), readMeanwhile ? 0 : 1);
        watcher.release(); // one too many changes nothing
        watcher.check();
        QCOMPARE(changed.count(), readMeanwhile ? 0 : 1);
    }

    // Any file other than the one last read or written is another's save, whatever its date: a
    // clock that runs behind, or a sync client that keeps the sender's time, must not decide.
    void testAnotherFileIsReportedWhateverItsDate_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("offsetMs"); // of the new file's date from ours
        QTest::addColumn<bool>("reported");
        QTest::newRow("untouched") << "none" << qint64(0) << false;
        QTest::newRow("renamed over, same date and size") << "rename" << qint64(0) << true;
        QTest::newRow("renamed over, a millisecond later") << "rename" << qint64(1) << true;
        QTest::newRow("renamed over, an hour later") << "rename" << qint64(3600000) << true;
        QTest::newRow("renamed over, a minute earlier") << "rename" << qint64(-60000) << true;
        QTest::newRow("renamed over, an hour earlier") << "rename" << qint64(-3600000) << true;
        QTest::newRow("written in place, same date") << "in place" << qint64(0) << true;
        QTest::newRow("written in place, a day earlier") << "in place" << qint64(-86400000) << true;
    }

    void testAnotherFileIsReportedWhateverItsDate()
    {
        QFETCH(QString, change);
        QFETCH(qint64, offsetMs);
        QFETCH(bool, reported);
        LibraryWatcher watcher;
        QSignalSpy changed(&watcher, &LibraryWatcher::libraryChangedOnDisk);
        const QString path = replaceFromOutside(prefsDir(), "ours", m_base);
        knowAsOurs(path);
        const QDateTime when = m_base.addMSecs(offsetMs);
        if (change == QLatin1String("rename")) {
            QVERIFY(!replaceFromOutside(prefsDir(), "ouch", when).isEmpty()); // same size
        } else if (change == QLatin1String("in place")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
            QCOMPARE(file.write("s"), qint64(1));
            file.flush();
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
        QCOMPARE(mtimeOf(path), when);
        watcher.check();
        QCOMPARE(changed.count(), reported ? 1 : 0);
    }

    // A mount that numbers its files anew (or a disk mounted again) shows the file read or written
    // here under another inode at every drop of its cache: the same bytes, size and time are no
    // other computer's save. Other bytes of that size and time are, and so is any file while the
    // contents are not known (a file only looked at).
    void testRenumberedFileIsReportedOnlyWithOtherContents_data()
    {
        QTest::addColumn<bool>("contentsKnown");
        QTest::addColumn<QByteArray>("incoming"); // what each new inode holds
        QTest::addColumn<bool>("reported");
        QTest::newRow("same bytes") << true << QByteArray("ours") << false;
        QTest::newRow("other bytes of that size and time") << true << QByteArray("ouch") << true;
        QTest::newRow("same bytes, contents not known") << false << QByteArray("ours") << true;
    }

    void testRenumberedFileIsReportedOnlyWithOtherContents()
    {
        QFETCH(bool, contentsKnown);
        QFETCH(QByteArray, incoming);
        QFETCH(bool, reported);
        LibraryWatcher watcher;
        QSignalSpy changed(&watcher, &LibraryWatcher::libraryChangedOnDisk);
        const QString path = replaceFromOutside(prefsDir(), "ours", m_base);
        if (contentsKnown)
            LibraryWatcher::knowFile(FileStamp::of(path), "ours");
        else
            LibraryWatcher::knowUnreadableFile(FileStamp::of(path));
        // Each file replaced stays open, so that the next one does not get its inode again.
        std::vector<std::unique_ptr<QFile>> replaced;
        for (int drop = 1; drop <= 2; ++drop) {
            const FileStamp before = FileStamp::of(path);
            replaced.push_back(std::make_unique<QFile>(path));
            QVERIFY(replaced.back()->open(QIODevice::ReadOnly));
            if (incoming == "ours")
                QVERIFY(renumberFile(path));
            else
                QVERIFY(!replaceFromOutside(prefsDir(), incoming, m_base).isEmpty());
            const FileStamp now = FileStamp::of(path);
            QVERIFY(now.inode != before.inode);
            QCOMPARE(now.size, before.size);
            QCOMPARE(now.modifiedNs, before.modifiedNs);
            watcher.check();
            QCOMPARE(changed.count(), reported ? drop : 0);
            // Ours under its new numbers is the file known from now on.
            QCOMPARE(Globals::prefFileStamp == now, !reported);
        }
    }

    // Where the start found no library, a file that turns up later is read, however old; so is a
    // folder in its place, once, for the read to say that it cannot be read.
    void testFileFoundLateIsReported()
    {
        LibraryWatcher watcher;
        QSignalSpy changed(&watcher, &LibraryWatcher::libraryChangedOnDisk);
        LibraryWatcher::knowNoFile();
        watcher.check();
        QCOMPARE(changed.count(), 0);
        const QString folder = QDir(prefsDir()).filePath(QStringLiteral("com.fernwick.qvry.db"));
        QDir().mkpath(folder);
        watcher.check();
        QCOMPARE(changed.count(), 1);
        // The read found it unreadable, and knows it so: not reported again.
        LibraryWatcher::knowUnreadableFile(FileStamp::of(folder));
        watcher.check();
        QCOMPARE(changed.count(), 1);
        QVERIFY(QDir().rmdir(folder));
        watcher.check(); // gone: nothing to read
        QCOMPARE(changed.count(), 1);
        replaceFromOutside(prefsDir(), "found late", m_base.addSecs(-3600));
        watcher.check();
        QCOMPARE(changed.count(), 2);
    }

    void testUnknownKnownDateReadsNothing()
    {
        LibraryWatcher watcher;
        QSignalSpy changed(&watcher, &LibraryWatcher::libraryChangedOnDisk);
        replaceFromOutside(prefsDir(), "x", m_base);
        watcher.check();
        QCOMPARE(changed.count(), 0);
    }

    void testFolderFollowsTheDropboxMarkerAtEveryTick()
    {
        LibraryWatcher watcher;
        QSignalSpy changed(&watcher, &LibraryWatcher::libraryChangedOnDisk);
        LibraryWatcher::knowNoFile();
        const QString local = replaceFromOutside(prefsDir(), "local", m_base.addSecs(10));

        // Marker present, no library in the Dropbox folder yet: nothing, although there is a
        // local file.
        m_home->writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.netreg"), "True");
        QCOMPARE(watcher.watchedFile(), QDir(dropboxDir()).filePath(QStringLiteral("com.fernwick.qvry.db")));
        watcher.check();
        QCOMPARE(changed.count(), 0);

        const QString synced = replaceFromOutside(dropboxDir(), "synced", m_base.addSecs(20));
        watcher.check();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().first().toString(), synced);

        // Unlinked again: back to the preferences folder's file.
        QVERIFY(QFile::remove(QDir(prefsDir()).filePath(QStringLiteral("com.fernwick.qvry.netreg"))));
        watcher.check();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toString(), local);
    }

    void testTimerDrivesTheTick()
    {
        LibraryWatcher watcher;
        QSignalSpy changed(&watcher, &LibraryWatcher::libraryChangedOnDisk);
        LibraryWatcher::knowNoFile();
        replaceFromOutside(prefsDir(), "x", m_base.addSecs(1));
        watcher.start();
        watcher.timer()->setInterval(10); // the real period is six seconds
        QVERIFY(changed.wait(5000));
    }
};

QTEST_MAIN(TestLibraryWatcher)
#include "TestLibraryWatcher.moc"
