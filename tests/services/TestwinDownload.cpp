/*
 * Tests the update download window and the UpdateDownload behind it against a local server that
 * answers, per path, with the archive and its published SHA-256 line. Each test starts a fresh
 * server fixture with its own home and points TMPDIR at a scratch folder inside it. It then opens
 * the window through startDownload, which queues the save-dialog answer so no real dialog is
 * needed. The checks look at the single message shown, the beep count, the bytes at the target
 * path, what is left in Downloads and scratch, and the order of requests. The digest is fetched
 * first, and the archive only if the digest was served.
 */
#include "platform/FileDialogs.h"
#include "platform/OpenUrl.h"
#include "platform/SafeFileWriter.h"
#include "platform/UserMessages.h"
#include "services/UpdateDownload.h"
#include "services/winDownload.h"
#include "support/MakerServerFixture.h"
#include "support/SmallDisk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;

namespace {
// The two server paths the download requests; each test sets the reply for each path.
const QString ArchivePath = QStringLiteral("/pub/bin/files/qvry_1.zip");
const QString DigestPath = QStringLiteral("/software/qvry/qvry_1.zip.sha256");

QByteArray sha256Line(const QByteArray& bytes)
{
    // Same form as sha256sum output: the hex digest, two blanks, the file name and a line end.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  qvry_1.zip\n";
}

QByteArray archiveBytes(int size)
{
    // Bytes cycle through A to Z, so 28 bytes give A to Z then AB; a partial or shifted file
    // differs from the archive.
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char('A' + i % 26));
    return bytes;
}
} // namespace

// Downloading the new version: the file reaches the chosen place only whole and with the
// published checksum; every failure says so and leaves the user's folder as it was.
class TestwinDownload : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MakerServerFixture> m_maker;
    // TMPDIR as it was before init, put back in cleanup.
    QByteArray m_oldTmp;

    HttpTestServer& server() { return m_maker->server(); }
    QDir downloads() const { return QDir(m_maker->home().filePath(QStringLiteral("Downloads"))); }
    QString target() const { return downloads().filePath(QStringLiteral("Quillory.zip")); }
    QDir scratch() const { return QDir(m_maker->home().filePath(QStringLiteral("tmp"))); }

    // The window as "Download Now" shows it, saving to the suggested place.
    QPointer<winDownload> startDownload(std::chrono::milliseconds stall = 5s)
    {
        // Queued before show(), so the answer is waiting when the window asks where to save.
        FileDialogs::queueAnswer(winDownload::suggestedPath());
        QPointer<winDownload> window = winDownload::instance();
        // How long the transfer may go without data before it gives up; the silent-server tests
        // pass 300 ms.
        window->download()->setStallTimeout(stall);
        window->show();
        return window;
    }

    QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        // A missing or unreadable file gives empty bytes, which matches an empty expected content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        m_maker = std::make_unique<MakerServerFixture>();
        QVERIFY(m_maker->listening());
        QVERIFY(QDir().mkpath(scratch().path()));
        // The download's temporary file goes here, where the test can see it is gone afterwards.
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", scratch().path().toUtf8());
    }

    void cleanup()
    {
        if (winDownload* window = winDownload::current())
            window->close();
        // The window may go a little after close(); waiting keeps one test's window out of the
        // next.
        QTRY_VERIFY(!winDownload::current());
        qputenv("TMPDIR", m_oldTmp);
        m_maker.reset();
    }

    void testProgressText_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("quarter") << qint64(1) << qint64(4) << "Downloading. . . 25%";
        // Shares show at most two decimals and drop trailing zeros. 2/3 is 66.666… and shows as
        // 66.67, and 1/200 is 0.5 and shows as ".5" with no leading zero.
        QTest::newRow("two decimals") << qint64(1) << qint64(3) << "Downloading. . . 33.33%";
        QTest::newRow("rounded") << qint64(2) << qint64(3) << "Downloading. . . 66.67%";
        QTest::newRow("no leading zero") << qint64(1) << qint64(200) << "Downloading. . . .5%";
        QTest::newRow("nothing yet") << qint64(0) << qint64(10) << "Downloading. . . 0%";
        QTest::newRow("all") << qint64(4) << qint64(4) << "Downloading. . . 100%";
        // A total of -1 or 0 gives the text with no share at all, so nothing is divided by zero.
        QTest::newRow("size unknown") << qint64(5) << qint64(-1) << "Downloading. . . ";
        QTest::newRow("size zero") << qint64(0) << qint64(0) << "Downloading. . . ";
    }

    void testProgressText()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(winDownload::progressText(received, total), text);
    }

    void testParseDigest_data()
    {
        // The digest of "x" is the value every valid row must yield.
        const QByteArray hex = QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex();
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::newRow("digits only") << hex << true;
        QTest::newRow("sha256sum line") << hex + "  qvry_1.zip\n" << true;
        // A '*' before the name and upper-case hex are accepted. 63 digits, non-hex letters and
        // two lines are refused.
        QTest::newRow("binary mark") << hex + " *qvry_1.zip" << true;
        QTest::newRow("upper case") << hex.toUpper() << true;
        QTest::newRow("too short") << hex.left(63) << false;
        QTest::newRow("not hex") << QByteArray(64, 'g') << false;
        QTest::newRow("error page") << QByteArray("<html>404 Not Found</html>") << false;
        QTest::newRow("two lines") << hex + "  a.zip\n" + hex + "  b.zip\n" << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void testParseDigest()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        const std::optional<QByteArray> digest = UpdateDownload::parseDigest(body);
        QCOMPARE(digest.has_value(), valid);
        if (valid)
            QCOMPARE(*digest, QCryptographicHash::hash("x", QCryptographicHash::Sha256));
    }

    void testOutcomes_data()
    {
        QTest::addColumn<int>("archiveStatus");
        QTest::addColumn<int>("digestStatus");
        QTest::addColumn<bool>("digestMatches");
        QTest::addColumn<QByteArray>("before"); // a file the user chose to replace, or empty
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("explains");
        QTest::newRow("good file") << 200 << 200 << true << QByteArray() << "Download Complete!"
                                   << "Quillory.zip";
        QTest::newRow("replaces the old file") << 200 << 200 << true << QByteArray("old") << "Download Complete!"
                                               << "launch the new version";
        QTest::newRow("wrong digest") << 200 << 200 << false << QByteArray() << "Download Failed"
                                      << "checksum";
        QTest::newRow("wrong digest keeps the old file")
            << 200 << 200 << false << QByteArray("old") << "Download Failed"
            << "checksum";
        QTest::newRow("archive not found") << 404 << 200 << true << QByteArray("old") << "Download Failed"
                                           << "error 404";
        QTest::newRow("server error") << 500 << 200 << true << QByteArray() << "Download Failed"
                                      << "error 500";
        QTest::newRow("no digest published") << 200 << 404 << true << QByteArray() << "Download Failed"
                                             << "checksum";
    }

    void testOutcomes()
    {
        QFETCH(int, archiveStatus);
        QFETCH(int, digestStatus);
        QFETCH(bool, digestMatches);
        QFETCH(QByteArray, before);
        QFETCH(QString, title);
        QFETCH(QString, explains);
        const QByteArray archive = archiveBytes(5000);
        // A failing archive gets an HTML body, so its bytes could never match the digest.
        server().byPath[ArchivePath] = {archiveStatus, archiveStatus == 200 ? archive : "<html>Oops</html>"};
        // When digestMatches is false, the published digest is of the archive with one byte added,
        // so the check fails although the transfer itself succeeds.
        server().byPath[DigestPath] = {digestStatus, sha256Line(digestMatches ? archive : archive + "!")};
        if (!before.isEmpty())
            m_maker->home().writeFile(QStringLiteral("Downloads/Quillory.zip"), before);

        QPointer<winDownload> window = startDownload();
        QCOMPARE(window->windowTitle(), QStringLiteral("Downloading Quillory"));
        QCOMPARE(window->size(), QSize(370, 75));
        // Right after show(), before any data, the header reads with a plain ellipsis; later
        // updates use progressText's spaced form.
        QCOMPARE(window->fldHeader->text(), QStringLiteral("Downloading... 0%"));
        // The QPointer turns null once the window is deleted, which is how every outcome ends.
        QTRY_VERIFY_WITH_TIMEOUT(!window, 5000);

        QCOMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title, title);
        QVERIFY2(UserMessages::lastShown().explanation.contains(explains),
                 qPrintable(UserMessages::lastShown().explanation));
        const bool landed = title == QLatin1String("Download Complete!");
        // Only a failure beeps.
        QCOMPARE(UserMessages::beepCount(), landed ? 0 : 1);
        // Success leaves exactly the archive. Failure leaves the earlier file, or nothing (empty
        // bytes) when there was none.
        QCOMPARE(fileBytes(target()), landed ? archive : before);
        // Nothing else is left in the folder, nor in the temporary folder.
        QCOMPARE(downloads().entryList(QDir::Files | QDir::Hidden).size(), landed || !before.isEmpty() ? 1 : 0);
        QVERIFY(scratch().isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(OpenUrl::opened().isEmpty()); // never opened
        // No digest, no download.
        QCOMPARE(server().requestedPaths.contains(ArchivePath), digestStatus == 200);
        // The digest is always the first request, before the archive.
        QCOMPARE(server().requestedPaths.first(), DigestPath);
    }

    void testFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("step"); // of the writer that fails; -1: a full tmpfs under Downloads
        QTest::newRow("write fails") << int(SafeFileWriter::Step::Write);
        QTest::newRow("flush fails") << int(SafeFileWriter::Step::Flush);
        QTest::newRow("close fails") << int(SafeFileWriter::Step::Close);
        QTest::newRow("full tmpfs") << -1;
    }

    void testFullDiskKeepsTheOldFile()
    {
        QFETCH(int, step);
        const QByteArray archive = archiveBytes(50000);
        server().byPath[ArchivePath] = {200, archive};
        server().byPath[DigestPath] = {200, sha256Line(archive)};
        QVERIFY(downloads().mkpath(QStringLiteral(".")));
        std::unique_ptr<SmallDisk> disk;
        if (step < 0) {
            // A 64 KiB tmpfs over Downloads, too small for the 50000-byte archive; where it cannot
            // be mounted, the row is skipped.
            disk = std::make_unique<SmallDisk>(downloads().path(), 64 * 1024);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->error()));
        }
        // The old file is written before the disk is filled, so it exists and must survive the
        // failed download.
        const QByteArray before = archiveBytes(3000) + "old";
        m_maker->home().writeFile(QStringLiteral("Downloads/Quillory.zip"), before);
        // Either the small disk is filled, or the writer fails once at the chosen step with
        // ENOSPC.
        if (disk)
            QVERIFY(disk->fill());
        else
            SafeFileWriter::failNextForTests(SafeFileWriter::Step(step), ENOSPC);

        QPointer<winDownload> window = startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(!window, 5000);
        SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, 0);

        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Download Failed"));
        // The explanation must contain the system's own text for ENOSPC, taken from strerror.
        QVERIFY2(UserMessages::lastShown().explanation.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(UserMessages::lastShown().explanation));
        QCOMPARE(fileBytes(target()), before);
        // Sorted case-insensitively; on the tmpfs the "filler" file left by fill() stays beside
        // the old archive.
        QCOMPARE(downloads().entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
                 disk ? QStringList({"filler", "Quillory.zip"}) : QStringList{"Quillory.zip"});
        QVERIFY(scratch().isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(OpenUrl::opened().isEmpty());
    }

    void testProgressIsShown_data()
    {
        QTest::addColumn<bool>("sizeKnown");
        QTest::newRow("size known") << true;
        QTest::newRow("size unknown") << false;
    }

    void testProgressIsShown()
    {
        QFETCH(bool, sizeKnown);
        const QByteArray archive = archiveBytes(4000);
        // What the window showed at each step of the download: the bytes come, the bar's range and
        // the header line.
        struct Shown
        {
            QList<qint64> received;
            QStringList labels;
            QList<int> maxima;
        };
        // Shared because the server's gate and the progress slot each capture it by value and must
        // see the same record.
        const auto shown = std::make_shared<Shown>();
        server().byPath[DigestPath] = {200, sha256Line(archive)};
        // Each piece goes once the window has shown what came before it, and a while after that
        // (the network layer tells no more often than every 100 ms): no two pieces arrive in one
        // read, however busy the machine.
        server().byPath[ArchivePath] = {200, archive, 4, 150, false, sizeKnown, [shown](int partsSent) {
                                            // Piece n goes out only once at least n*1000 bytes
                                            // have been recorded. For example, the third piece
                                            // (partsSent 2) waits until 2000 bytes were shown;
                                            // 4000 bytes in four pieces makes 1000 each.
                                            return partsSent == 0
                                                   || (!shown->received.isEmpty()
                                                       && shown->received.last() >= partsSent * 1000);
                                        }};

        QPointer<winDownload> window = startDownload();
        // Connected after show(); the label and maximum read in the slot are what the window
        // displayed for that byte count.
        connect(window->download(), &UpdateDownload::progress, this, [window, shown](qint64 received) {
            shown->received << received;
            shown->labels << window->fldHeader->text();
            shown->maxima << window->pBar->maximum();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!window, 10000);
        // The header lines one after another, each once; and, for a failure's message, each with
        // the bytes that had come as it was shown.
        QStringList steps;
        QStringList seen;
        // Repeated labels collapse into steps, and every entry goes into the trace printed on
        // failure.
        for (qsizetype i = 0; i < shown->labels.size(); ++i) {
            const QString& label = shown->labels.at(i);
            if (steps.isEmpty() || steps.last() != label)
                steps << label;
            seen << QStringLiteral("%1 bytes: \"%2\" (bar up to %3)")
                        .arg(shown->received.at(i))
                        .arg(label)
                        .arg(shown->maxima.at(i));
        }
        const QString what = seen.join(QStringLiteral(" | "));
        if (sizeKnown) {
            QVERIFY2(steps == QStringList({QStringLiteral("Downloading. . . 25%"), QStringLiteral("Downloading. . . 50%"),
                                           QStringLiteral("Downloading. . . 75%"),
                                           QStringLiteral("Downloading. . . 100%")}),
                     qPrintable(what));
            // With the size given, every recorded maximum is the full 4000.
            QVERIFY2(shown->maxima.count(4000) == shown->maxima.size(), qPrintable(what));
        } else {
            // Until the end shows how big it was, the bar runs and no share is shown.
            QVERIFY2(shown->received.size() >= 4, qPrintable(what)); // one for each piece
            QVERIFY2(steps == QStringList({QStringLiteral("Downloading. . . "), QStringLiteral("Downloading. . . 100%")}),
                     qPrintable(what));
            // A maximum of 0 means the bar has no known end while the size is unknown.
            QCOMPARE(shown->maxima.first(), 0);
        }
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Download Complete!"));
        QCOMPARE(fileBytes(target()), archive);
    }

    void testCancelMidway()
    {
        const QByteArray archive = archiveBytes(4000);
        server().byPath[DigestPath] = {200, sha256Line(archive)};
        // The archive comes in four pieces, spaced out so the cancel lands midway.
        server().byPath[ArchivePath] = {200, archive, 4, 300};
        m_maker->home().writeFile(QStringLiteral("Downloads/Quillory.zip"), "old");

        QPointer<winDownload> window = startDownload();
        // Cancel is not the default button, and Escape does not cancel, so neither key aborts;
        // only the click does.
        QVERIFY(!window->PushButton1->isDefault());
        QTest::keyClick(window, Qt::Key_Escape); // not Cancel
        QTest::keyClick(window, Qt::Key_Return);
        // Halfway is 2000 of the 4000 bytes.
        QTRY_COMPARE_WITH_TIMEOUT(window->fldHeader->text(), QStringLiteral("Downloading. . . 50%"), 3000);
        QTest::mouseClick(window->PushButton1, Qt::LeftButton);
        QTRY_VERIFY(!window);
        QTRY_COMPARE(server().openConnections(), 0); // the transfer is over: nothing more can come
        QVERIFY(UserMessages::shown().isEmpty());
        QCOMPARE(fileBytes(target()), QByteArray("old"));
        // Only the old file remains in Downloads.
        QCOMPARE(downloads().entryList(QDir::Files | QDir::Hidden).size(), 1);
        QVERIFY(scratch().isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void testSilentServerGivesUp_data()
    {
        QTest::addColumn<QString>("silentPath");
        QTest::newRow("archive") << ArchivePath;
        QTest::newRow("digest") << DigestPath;
    }

    void testSilentServerGivesUp()
    {
        QFETCH(QString, silentPath);
        const QByteArray archive = archiveBytes(100);
        server().byPath[DigestPath] = {200, sha256Line(archive)};
        server().byPath[ArchivePath] = {200, archive};
        // Only the chosen path stays silent; with a 300 ms stall, the download gives up on
        // whichever request hangs.
        server().byPath[silentPath].silent = true;

        QPointer<winDownload> window = startDownload(300ms);
        QTRY_VERIFY_WITH_TIMEOUT(!window, 5000);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Download Failed"));
        QVERIFY(UserMessages::lastShown().explanation.contains(QLatin1String("Fernwick Server")));
        // No file was there before, and none is made.
        QVERIFY(!QFile::exists(target()));
        QVERIFY(scratch().isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void testDeclinedSaveDialogFetchesNothing()
    {
        // An empty answer is a declined save dialog, so the window closes without fetching
        // anything.
        FileDialogs::queueAnswer(QString());
        QPointer<winDownload> window = winDownload::instance();
        window->show();
        QTRY_VERIFY(!window);
        // A request sent before the window went would still be on its way; nothing marks that
        // none was sent, so it is given a moment to arrive.
        QTest::qWait(100);
        QVERIFY(server().requestedPaths.isEmpty());
        QVERIFY(UserMessages::shown().isEmpty());
    }
};

QTEST_MAIN(TestwinDownload)
#include "TestwinDownload.moc"
