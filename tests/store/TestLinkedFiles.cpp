#include "csv/CsvExport.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryStore.h"
#include "store/LibraryWatcher.h"
#include "store/WindowFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

enum class Writer { LibrarySave, WindowFile, CsvExport };
// How the file the writer writes is there before: a plain file, or a symbolic link to a file in
// another folder (the user's synced folder).
enum class Shape { PlainFile, AbsoluteLink, RelativeLink, LinkToALink, LinkToAFileNotThere };

// What is there before the write: another computer's library file, which can be read as one (no
// save goes over one that cannot), or another program's file.
QByteArray oldBytes(Writer writer)
{
    if (writer != Writer::LibrarySave)
        return "as another computer saved it";
    LibraryData theirs;
    theirs.version = 3.0;
    theirs.domains.append(qvryDomain{});
    return LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey()));
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a link says, as it was made; empty for a file that is no link.
QString linkText(const QString& path)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    return n < 0 ? QString() : QFile::decodeName(text.left(n));
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The path the writer is given, in the program's own folders (or the user's, for an export).
QString writtenPath(Writer writer)
{
    switch (writer) {
    case Writer::LibrarySave:
        return Paths::libraryFile();
    case Writer::WindowFile:
        return Paths::windowFile();
    case Writer::CsvExport:
        return QDir(Paths::homeDir()).filePath(QStringLiteral("Documents/domains.csv"));
    }
    return {};
}

// Writes what the writer writes; false and why when it could not.
bool write(Writer writer, QString* error)
{
    switch (writer) {
    case Writer::LibrarySave: {
        DomainLibrary library;
        qvryDomain domain;
        domain.name = QStringLiteral("linked.example");
        library.myDomains.append(domain);
        library.changed = true;
        return LibraryStore(library).writePrefs(error);
    }
    case Writer::WindowFile: {
        DomainLibrary library;
        Globals::mainX = 150;
        Globals::mainY = 40;
        Globals::mainWidth = 825;
        Globals::mainHeight = 526;
        Globals::splitterOffset = 170;
        library.groupSplitterOffset = 129;
        library.changedLocal = true;
        return WindowFile::writeLocalPrefs(library, error);
    }
    case Writer::CsvExport:
        return CsvExport::writePrivateFile(writtenPath(writer), "Domain\nlinked.example\n", error);
    }
    return false;
}

// Whether bytes are what the writer wrote (not the file that was there before).
bool isNewlyWritten(Writer writer, const QByteArray& bytes)
{
    switch (writer) {
    case Writer::LibrarySave: {
        const std::optional<LibraryData> data = LibraryFile::read(bytes, BlowfishCipher(AppConfig::libraryKey()));
        return data && data->domains.size() == 2 && data->domains[1].name == QLatin1String("linked.example");
    }
    case Writer::WindowFile:
        return bytes.toHex() == "96000000" "28000000" "39030000" "0e020000" "aa000000" "81000000";
    case Writer::CsvExport:
        return bytes == "Domain\nlinked.example\n";
    }
    return false;
}

const QList<std::pair<const char*, Writer>> Writers{{"library save", Writer::LibrarySave},
                                                    {"window file", Writer::WindowFile},
                                                    {"CSV export", Writer::CsvExport}};

// A home with the writer's file as shape says, the linked one in ~/Sync.
struct LinkedHome
{
    TempHome home;
    QString path;   // what the writer is given
    QString target; // the file written to in the end
    QString link;   // what the link says, as made
    QByteArray old; // what is there before the write

    LinkedHome(Writer writer, Shape shape)
    {
        Globals::resetToStartValues();
        AppConfig::libraryKey(); // made on first use, beside the library
        path = writtenPath(writer);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QString sync = home.filePath(QStringLiteral("Sync"));
        QDir().mkpath(sync);
        target = QDir(sync).filePath(QStringLiteral("kept here"));
        old = oldBytes(writer);
        if (shape == Shape::PlainFile) {
            target = path;
            home.writeFile(QDir(home.path()).relativeFilePath(path), old);
            return;
        }
        if (shape != Shape::LinkToAFileNotThere)
            home.writeFile(QStringLiteral("Sync/kept here"), old);
        link = shape == Shape::RelativeLink ? QDir(QFileInfo(path).absolutePath()).relativeFilePath(target) : target;
        if (shape == Shape::LinkToALink) {
            link = QDir(sync).filePath(QStringLiteral("hop"));
            QFile::link(QStringLiteral("kept here"), link);
        }
        QFile::link(link, path);
        QVERIFY(QFileInfo(path).isSymLink());
    }
};

} // namespace

Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Shape)

// A file the program writes may be a symbolic link into another folder (a library kept in a synced
// folder and linked into the program's own). Writing it writes the file linked to, whole or not at
// all, and the link stays, so everything reading that file sees the save.
class TestLinkedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testWriteGoesThroughTheLink_data();
    void testWriteGoesThroughTheLink();
    void testFailedWriteLeavesLinkAndFile_data();
    void testFailedWriteLeavesLinkAndFile();
    void testLinkedLibraryIsReadAndWatched();
    void testOnlyAFileIsReplaced_data();
    void testOnlyAFileIsReplaced();
};

void TestLinkedFiles::testWriteGoesThroughTheLink_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Shape>("shape");
    const QList<std::pair<const char*, Shape>> shapes{{"plain file", Shape::PlainFile},
                                                      {"link into another folder", Shape::AbsoluteLink},
                                                      {"relative link", Shape::RelativeLink},
                                                      {"link to a link", Shape::LinkToALink},
                                                      {"link to a file not there yet", Shape::LinkToAFileNotThere}};
    for (const auto& [writerName, writer] : Writers)
        for (const auto& [shapeName, shape] : shapes)
            QTest::addRow("%s, %s", writerName, shapeName) << writer << shape;
}

void TestLinkedFiles::testWriteGoesThroughTheLink()
{
    QFETCH(Writer, writer);
    QFETCH(Shape, shape);
    LinkedHome at(writer, shape);
    const QString folder = QFileInfo(at.path).absolutePath();
    const QString targetFolder = QFileInfo(at.target).absolutePath();
    const QStringList before = entries(folder);
    QStringList targetsAfter = entries(targetFolder);
    if (!targetsAfter.contains(QFileInfo(at.target).fileName())) {
        targetsAfter << QFileInfo(at.target).fileName();
        targetsAfter.sort();
    }

    QString error;
    QVERIFY2(write(writer, &error), qPrintable(error));

    QVERIFY2(isNewlyWritten(writer, contents(at.target)), contents(at.target).constData());
    QCOMPARE(linkText(at.path), at.link);
    QCOMPARE(QFileInfo(at.target).isSymLink(), false);
    // No temporary file left in either folder.
    QCOMPARE(entries(folder), before);
    QCOMPARE(entries(targetFolder), targetsAfter);
}

void TestLinkedFiles::testFailedWriteLeavesLinkAndFile_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<bool>("folderGone"); // else the disk fails at the write
    for (const auto& [writerName, writer] : Writers) {
        QTest::addRow("%s, disk full", writerName) << writer << false;
        QTest::addRow("%s, linked folder not there", writerName) << writer << true;
    }
}

void TestLinkedFiles::testFailedWriteLeavesLinkAndFile()
{
    // The synced folder unmounted, or its disk full: nothing is written anywhere else, and the
    // link is not replaced by a file of its own.
    QFETCH(Writer, writer);
    QFETCH(bool, folderGone);
    LinkedHome at(writer, Shape::AbsoluteLink);
    const QString sync = QFileInfo(at.target).absolutePath();
    if (folderGone)
        QVERIFY(QDir(sync).removeRecursively());
    const QStringList before = entries(QFileInfo(at.path).absolutePath());

    QString error;
    if (!folderGone)
        SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, ENOSPC);
    QVERIFY(!write(writer, &error));
    SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, 0);

    const QString cause = QString::fromLocal8Bit(std::strerror(folderGone ? ENOENT : ENOSPC));
    QVERIFY2(error.contains(cause), qPrintable(error));
    QCOMPARE(linkText(at.path), at.link);
    QCOMPARE(entries(QFileInfo(at.path).absolutePath()), before);
    if (folderGone) {
        QVERIFY(!QFileInfo::exists(sync));
    } else {
        QCOMPARE(contents(at.target), at.old);
        QCOMPARE(entries(sync), QStringList{"kept here"});
    }
}

void TestLinkedFiles::testLinkedLibraryIsReadAndWatched()
{
    // Saved through the link, read back through it, and another computer's save to the linked
    // file is noticed by its date.
    LinkedHome at(Writer::LibrarySave, Shape::RelativeLink);
    QString error;
    QVERIFY2(write(Writer::LibrarySave, &error), qPrintable(error));
    LibraryWatcher watcher(&Paths::prefsDir);
    QSignalSpy changed(&watcher, &LibraryWatcher::libraryChangedOnDisk);
    watcher.check();
    QCOMPARE(changed.count(), 0); // our own save

    DomainLibrary library;
    LibraryStore store(library);
    QCOMPARE(store.readPrefs().status, LoadStatus::Loaded);
    QCOMPARE(library.myDomains.value(1).name, QStringLiteral("linked.example"));
    watcher.check();
    QCOMPARE(changed.count(), 0);

    // Another computer's save, brought by the synced folder (other bytes: the same bytes back are
    // the library as saved here, no change).
    const QByteArray theirs = contents(at.target) + QByteArray("theirs");
    QVERIFY(QFile::remove(at.target));
    QFile file(at.target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(theirs);
    QVERIFY(file.setFileTime(Globals::prefModDate.addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    watcher.check();
    QCOMPARE(changed.count(), 1);
}

void TestLinkedFiles::testOnlyAFileIsReplaced_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("shape");
    for (const auto& [writerName, writer] : Writers)
        for (const char* shape : {"named pipe", "link to a named pipe", "link to a folder"})
            QTest::addRow("%s, %s", writerName, shape) << writer << QString::fromLatin1(shape);
}

void TestLinkedFiles::testOnlyAFileIsReplaced()
{
    // A named pipe or a folder where the file goes, or where its link points (a link to a device
    // is the same case), is not the program's file: the write is refused and it stays as it was.
    QFETCH(Writer, writer);
    QFETCH(QString, shape);
    LinkedHome at(writer, Shape::PlainFile);
    QVERIFY(QFile::remove(at.path));
    const QString elsewhere = at.home.filePath(QStringLiteral("Sync/elsewhere"));
    const QString other = shape == QLatin1String("named pipe") ? at.path : elsewhere;
    if (shape == QLatin1String("link to a folder"))
        QVERIFY(QDir().mkpath(other));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
    if (other != at.path)
        QVERIFY(QFile::link(other, at.path));
    const QStringList before = entries(QFileInfo(at.path).absolutePath());
    const QStringList beforeThere = entries(QFileInfo(other).absolutePath());

    QString error;
    QVERIFY(!write(writer, &error));
    QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
    const QFileInfo left(other);
    QVERIFY(left.exists() && !left.isFile());
    QCOMPARE(entries(QFileInfo(at.path).absolutePath()), before);
    QCOMPARE(entries(QFileInfo(other).absolutePath()), beforeThere);
}

QTEST_GUILESS_MAIN(TestLinkedFiles)
#include "TestLinkedFiles.moc"
