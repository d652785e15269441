// Every reader of a file on disk, given what is no file to read at its place: each must refuse it
// at once, say which file and what it is, and leave it as it is.
#include "controls/ListStateFile.h"
#include "controls/dclistbox.h"
#include "csv/CSVParser.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/FileReader.h"
#include "platform/FileStamp.h"
#include "platform/Paths.h"
#include "platform/Sounds.h"
#include "prefs/DropboxLink.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryStore.h"
#include "store/LibraryWatcher.h"
#include "store/WindowFile.h"
#include "support/EndlessDevice.h"
#include "support/FileShape.h"
#include "support/NamedPipe.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Shape
{
    NamedPipe,
    LinkToNamedPipe,
    LinkToDevice,
    Folder,
    PastLimit
};

// What a reader made of the file: whether it refused it in the way its caller sees, and what it
// said (its message and the log lines written meanwhile).
struct Outcome
{
    bool refused = false;
    QString said;
};

struct Reader
{
    const char* name;
    std::function<QString()> path;
    qint64 limit;
    // The start of a file the reader would take, so that only the size keeps it from being read.
    std::function<QByteArray()> validHead;
    std::function<Outcome()> read;
    // A reader that only looks, for a read that follows and speaks, says nothing itself.
    bool speaks = true;
};

QStringList s_log;

void keepLog(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        s_log << text;
}

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUILLORY_FIXTURES "/store/legacy/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray libraryBytes()
{
    DomainLibrary lib;
    qvryDomain d;
    d.name = QStringLiteral("kept.com");
    lib.myDomains.append(d);
    return LibraryFile::write(LibraryData::fromCurrent(lib), BlowfishCipher(AppConfig::DefaultLibraryKey));
}

QByteArray waveHead()
{
    return QByteArrayLiteral("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58"
                             "\x01\x00\x02\x00\x10\x00data\x00\x00\x00\x00");
}

Outcome libraryAtStart()
{
    DomainLibrary lib;
    LibraryStore store(lib);
    const LoadResult result = store.readPrefs();
    lib.changed = true;
    QString saveError;
    const bool saved = store.writePrefs(&saveError);
    return {result.status == LoadStatus::Unreadable && !saved, result.error};
}

Outcome libraryComparedByWatcher()
{
    // The library as last read, and a file of the same size and time under another number: the
    // watcher compares the contents before it calls it another computer's save.
    FileStamp known;
    known.state = FileStamp::State::Present;
    known.device = 1;
    known.inode = 1;
    known.size = 10;
    known.modifiedNs = 5;
    LibraryWatcher::knowFile(known, QByteArrayLiteral("as read"));
    FileStamp renumbered = known;
    renumbered.inode = 2;
    return {LibraryWatcher::needsReread(Paths::libraryFile(), renumbered), QString()};
}

Outcome olderData()
{
    DomainLibrary lib;
    LibraryStore store(lib);
    const LoadResult result = store.readPrefs();
    return {result.status == LoadStatus::Unreadable && !QFileInfo::exists(Paths::libraryFile()), result.error};
}

Outcome windowFile()
{
    return {!WindowFile::read(Paths::windowFile()).has_value(), QString()};
}

Outcome listState()
{
    dclistbox list;
    list.setObjectName(QStringLiteral("boxTest"));
    list.AddRow(QStringList{QStringLiteral("keep")});
    const QString said = list.Read(QDir(Paths::prefsDir()).filePath(QStringLiteral("list.dcbin")));
    return {!said.isEmpty() && list.ListCount() == 1 && list.Cell(0, 0) == QLatin1String("keep"), said};
}

Outcome settingsFile()
{
    return {AppConfig::libraryKey() == AppConfig::DefaultLibraryKey, QString()};
}

Outcome dropboxCopy()
{
    QDir(Paths::homeDir()).mkpath(QStringLiteral("Dropbox"));
    bool linked = false;
    DropboxLink::Hooks hooks;
    hooks.useDropbox = [&linked] {
        return linked;
    };
    hooks.setUseDropbox = [&linked](bool on) {
        linked = on;
    };
    hooks.writePrefs = [](QString*) {
        return true;
    };
    const DropboxLink::Result result = DropboxLink::apply(true, hooks);
    return {result.outcome == DropboxLink::Outcome::Failed && !linked &&
                !QFileInfo::exists(Paths::libraryFileIn(Paths::dropboxLibraryDir())) && !Paths::dropboxMarkerExists(),
            result.error};
}

Outcome sound()
{
    return {SoundCache::open(QDir(Paths::homeDir()).filePath(QStringLiteral("alarm.wav"))) == nullptr, QString()};
}

Outcome csvImport()
{
    CSVParser parser;
    QString error;
    return {!parser.parse(QDir(Paths::homeDir()).filePath(QStringLiteral("list.csv")), &error), error};
}

const QList<Reader>& readers()
{
    static const QList<Reader> all = {
        {"library at start", &Paths::libraryFile, LibraryFile::MaxFileSize, libraryBytes, libraryAtStart},
        {"library compared by the watcher",
         &Paths::libraryFile,
         LibraryFile::MaxFileSize,
         libraryBytes,
         libraryComparedByWatcher,
         false},
        {"older settings file",
         &Paths::legacySettingsFile,
         LibraryFile::MaxFileSize,
         [] { return fixture(".data"); },
         olderData},
        {"older domains file",
         &Paths::legacyDomainsFile,
         LibraryFile::MaxFileSize,
         [] { return fixture(".vxdma"); },
         olderData},
        {"window file", &Paths::windowFile, WindowFile::MaxFileSize, [] { return QByteArray(24, 'x'); }, windowFile},
        {"list state file",
         [] { return QDir(Paths::prefsDir()).filePath(QStringLiteral("list.dcbin")); },
         ListStateFile::MaxFileSize,
         [] { return QByteArray(); },
         listState},
        {"settings file",
         &Paths::configFile,
         qint64(1) << 20,
         [] { return QByteArrayLiteral("[General]\nlibraryKey=THEIRKEY12345678\n"); },
         settingsFile},
        {"Dropbox copy", &Paths::libraryFile, LibraryFile::MaxFileSize, libraryBytes, dropboxCopy},
        {"sound",
         [] { return QDir(Paths::homeDir()).filePath(QStringLiteral("alarm.wav")); },
         qint64(64) << 20,
         waveHead,
         sound},
        {"CSV import",
         [] { return QDir(Paths::homeDir()).filePath(QStringLiteral("list.csv")); },
         CSVParser::MaxFileSize,
         [] { return QByteArrayLiteral("name\nkept.com\n"); },
         csvImport},
    };
    return all;
}

// What is at path, as lstat and stat see it, with a regular file's size and first bytes.
} // namespace

class TestFileReader : public QObject
{
    Q_OBJECT

private slots:
    void testEveryReaderRefusesWhatIsNoFile_data();
    void testEveryReaderRefusesWhatIsNoFile();
    void testFileOfNoGivenSizeIsReadToItsEnd_data();
    void testFileOfNoGivenSizeIsReadToItsEnd();
};

void TestFileReader::testEveryReaderRefusesWhatIsNoFile_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<Shape>("shape");
    const QList<QPair<const char*, Shape>> shapes = {{"named pipe", Shape::NamedPipe},
                                                     {"link to a named pipe", Shape::LinkToNamedPipe},
                                                     {"link to a device", Shape::LinkToDevice},
                                                     {"folder", Shape::Folder},
                                                     {"file past the limit", Shape::PastLimit}};
    for (int r = 0; r < readers().size(); ++r)
        for (const auto& [shapeName, shape] : shapes)
            QTest::addRow("%s: %s", readers().at(r).name, shapeName) << r << shape;
}

void TestFileReader::testEveryReaderRefusesWhatIsNoFile()
{
    QFETCH(int, reader);
    QFETCH(Shape, shape);
    const Reader& r = readers().at(reader);
    TempHome home;
    Globals::resetToStartValues();
    const QString path = r.path();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The other older data file is there as the older version left it.
    if (path == Paths::legacySettingsFile())
        home.writeFile(QDir(home.path()).relativeFilePath(Paths::legacyDomainsFile()), fixture(".vxdma"));
    if (path == Paths::legacyDomainsFile())
        home.writeFile(QDir(home.path()).relativeFilePath(Paths::legacySettingsFile()), fixture(".data"));

    // A reader that waits on a pipe is let go after a while, so that a fault shows as a failure.
    std::unique_ptr<NamedPipe> pipe;
    std::unique_ptr<EndlessDevice> device;
    const QByteArray name = QFile::encodeName(path);
    switch (shape) {
    case Shape::NamedPipe:
        pipe = std::make_unique<NamedPipe>(path, 2000);
        QVERIFY(pipe->made());
        break;
    case Shape::LinkToNamedPipe:
        pipe = std::make_unique<NamedPipe>(home.filePath(QStringLiteral("elsewhere.pipe")), 2000);
        QVERIFY(pipe->made());
        QVERIFY(QFile::link(pipe->path(), path));
        break;
    case Shape::LinkToDevice:
        device = std::make_unique<EndlessDevice>(home.filePath(QStringLiteral("zero")));
        if (!device->made())
            QSKIP(qPrintable(device->error()));
        QVERIFY(QFile::link(device->path(), path));
        break;
    case Shape::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case Shape::PastLimit: {
        // Sparse: it takes no room on disk.
        home.writeFile(QDir(home.path()).relativeFilePath(path), r.validHead());
        QCOMPARE(::truncate(name.constData(), r.limit + 1), 0);
        break;
    }
    }
    const QString before = describeFile(path);

    s_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    const Outcome outcome = r.read();
    qInstallMessageHandler(previous);

    if (pipe)
        QVERIFY2(!pipe->stuck(), "the reader waited for a writer to the named pipe");
    QVERIFY(outcome.refused);
    QCOMPARE(describeFile(path), before);
    if (r.speaks) {
        const QString said = (QStringList{outcome.said} + s_log).join(u'\n');
        const QString what = shape == Shape::PastLimit ? QStringLiteral("it is larger than %1 MB").arg(r.limit >> 20)
                                                       : QStringLiteral("it is not a regular file");
        QVERIFY2(said.contains(QFileInfo(path).fileName()) && said.contains(what), qPrintable(said));
    }
}

void TestFileReader::testFileOfNoGivenSizeIsReadToItsEnd_data()
{
    // The kernel gives the size of its /proc files as 0; their bytes are made as they are read.
    // This program's command line reads the same each time.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("slack"); // the limit, in bytes more than the file holds
    QTest::newRow("command line, well within the limit") << QStringLiteral("/proc/self/cmdline") << 4096;
    QTest::newRow("command line, exactly at the limit") << QStringLiteral("/proc/self/cmdline") << 0;
    QTest::newRow("command line, one byte past the limit") << QStringLiteral("/proc/self/cmdline") << -1;
    QTest::newRow("status, within the limit") << QStringLiteral("/proc/self/status") << 4096;
    QTest::newRow("status, past the limit") << QStringLiteral("/proc/self/status") << -64;
}

void TestFileReader::testFileOfNoGivenSizeIsReadToItsEnd()
{
    QFETCH(QString, path);
    QFETCH(int, slack);
    QCOMPARE(QFileInfo(path).size(), 0);
    QFile plain(path);
    QVERIFY(plain.open(QIODevice::ReadOnly));
    const QByteArray whole = plain.readAll();
    QVERIFY(whole.size() > qMax(0, -slack));
    const qint64 limit = whole.size() + slack;

    QByteArray bytes;
    QString why;
    FileStamp stamp;
    const FileReader::Result result = FileReader::read(path, limit, &bytes, &why, &stamp);
    if (slack < 0) {
        QCOMPARE(result, FileReader::Result::NotRead);
        QCOMPARE(why, FileReader::largerThan(limit));
        QVERIFY(bytes.isEmpty());
        QVERIFY(!stamp.isKnown());
        return;
    }
    QCOMPARE(result, FileReader::Result::Read);
    QVERIFY(stamp.exists());
    if (path.endsWith(QLatin1String("cmdline")))
        QCOMPARE(bytes, whole);
    else
        QVERIFY2(bytes.startsWith("Name:") && bytes.contains("\nPid:\t" + QByteArray::number(::getpid()) + '\n'),
                 bytes.constData());
}

QTEST_MAIN(TestFileReader)
#include "TestFileReader.moc"
