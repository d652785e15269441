/*
 * Checks that the configuration values are read the way QSettings reads an INI file, that reading
 * opens the file once and again only after it changes, and that reading creates no file in the
 * preferences folder. FolderEvents wraps a Linux inotify descriptor on the preferences folder so a
 * test can see every file opened, created or moved in there between two calls of taken(). Each
 * test builds a TempHome, writes the configuration text into it through writeConfig, and then asks
 * AppConfig for values. The watcher is set up after the text is written, so writing the file is
 * not among the events counted.
 */
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "store/DomainLibrary.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryStore.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What happens in a folder while it is watched: files made or moved in, files opened.
class FolderEvents
{
public:
    // Opens a non-blocking inotify instance, so taken() returns once the queue is empty instead of
    // waiting; if inotify_init1 fails the descriptor stays negative, no watch is added, and
    // watching() reports false.
    explicit FolderEvents(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO | IN_OPEN);
    }
    ~FolderEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_fd >= 0; }

    // Each event since the last call, as "made NAME" or "opened NAME".
    QStringList taken()
    {
        QStringList events;
        // The buffer is aligned for inotify_event because records are read by casting pointers
        // into it; the outer loop keeps reading until read returns 0 or -1, and with IN_NONBLOCK
        // that is -1 once no events are queued.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            // Records vary in length: each is the fixed header followed by len bytes of name, so
            // the pointer moves past both.
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // len is 0 for an event on the watched folder itself, which then gives an empty
                // name.
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                // Any mask with IN_OPEN reads as opened; creation and moving in both read as made,
                // so they cannot be told apart here.
                events << (event->mask & IN_OPEN ? QStringLiteral("opened ") : QStringLiteral("made ")) + name;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

private:
    int m_fd;
};

// A key written into the configuration so the tests can tell it apart from
// AppConfig::DefaultLibraryKey.
const QByteArray CustomKey = QByteArrayLiteral("MYOWNKEY7QWE3RTY");

void writeConfig(const TempHome& home, const QByteArray& text)
{
    // writeFile takes a path relative to the temporary home, so Paths::configFile() is made
    // relative to it first.
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::configFile()), text);
}

// Every value of the file, as the program asks for them.
void readEveryValue()
{
    // Results are dropped: only the file accesses these calls cause matter to the tests.
    AppConfig::libraryKey();
    AppConfig::makerServer();
    AppConfig::downloadServer();
    AppConfig::connectionHost();
    AppConfig::redirectAddress();
}

} // namespace

// quillory.conf, the few settings of this computer: read as QSettings wrote them, read once and
// again only when it changed, and read without writing anything anywhere.
class TestAppConfig : public QObject
{
    Q_OBJECT

private slots:
    void testKeyIsReadFromAFolderThatCannotBeWritten();
    void testReadingMakesNoFileAndReadsOnce();
    void testWrittenValuesReadBack_data();
    void testWrittenValuesReadBack();
    void testTextWrittenByHandReadsAsQSettingsReadsIt_data();
    void testTextWrittenByHandReadsAsQSettingsReadsIt();
};

void TestAppConfig::testKeyIsReadFromAFolderThatCannotBeWritten()
{
    // The library is enciphered with a key of the user's own, named in quillory.conf, and the
    // preferences folder cannot be written (a read-only mount, a full disk): the key is read all
    // the same, and so is the library.
    TempHome home;
    // The library file is written before the folder is made read-only, and enciphered under the
    // same key, so it loads only if that key rather than the default is used.
    writeConfig(home, "[General]\nlibraryKey=" + CustomKey + "\n");
    LibraryData data;
    qvryDomain domain;
    domain.name = QStringLiteral("under-my-key.example");
    domain.id = QStringLiteral("1");
    data.domains.append(domain);
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()),
                   LibraryFile::write(data, BlowfishCipher(CustomKey)));
    // ReadOnlyFolder makes the preferences folder read-only while it lives; where it cannot, the
    // test is skipped with the error instead of failing.
    const ReadOnlyFolder folder(Paths::prefsDir());
    if (!folder.mounted())
        QSKIP(qPrintable(folder.error()));

    QCOMPARE(AppConfig::libraryKey(), CustomKey);
    DomainLibrary library;
    LibraryStore store(library);
    // readPrefs must open the library with the key from the configuration; Loaded and one domain
    // show both files were read from the read-only folder.
    const LoadResult result = store.readPrefs();
    QCOMPARE(result.status, LoadStatus::Loaded);
    QCOMPARE(library.count(), 1);
    QCOMPARE(library.myDomains.at(1).name, QStringLiteral("under-my-key.example"));
}

void TestAppConfig::testReadingMakesNoFileAndReadsOnce()
{
    TempHome home;
    writeConfig(home, "[General]\nlibraryKey=" + CustomKey + "\nmakerServer=http://127.0.0.1:9\n");
    FolderEvents events(Paths::prefsDir());
    QVERIFY(events.watching());

    // Three rounds of every value must together open the file only once, so values are kept after
    // the first read.
    for (int i = 0; i < 3; ++i)
        readEveryValue();
    QCOMPARE(AppConfig::libraryKey(), CustomKey);
    QCOMPARE(AppConfig::makerServer(), QUrl(QStringLiteral("http://127.0.0.1:9")));
    // Exactly one open is allowed; a lock or temporary file made next to the configuration would
    // show up as made.
    QCOMPARE(events.taken(), QStringList{QStringLiteral("opened quillory.conf")});

    // Another program changes the file: it is read again, once.
    QFile file(Paths::configFile());
    // Appending through QFile opens the file itself, which is the single event taken at the next
    // check, so later checks count only AppConfig's opens.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    QVERIFY(file.write("connectionHost=ping.example\n") > 0);
    file.close();
    QCOMPARE(events.taken(), (QStringList{QStringLiteral("opened quillory.conf")}));
    // Once the change is noticed, three more rounds must read the file exactly once more and give
    // the appended value alongside the earlier ones.
    for (int i = 0; i < 3; ++i)
        readEveryValue();
    QCOMPARE(AppConfig::connectionHost(), QStringLiteral("ping.example"));
    QCOMPARE(AppConfig::libraryKey(), CustomKey);
    QCOMPARE(events.taken(), QStringList{QStringLiteral("opened quillory.conf")});
}

void TestAppConfig::testWrittenValuesReadBack_data()
{
    QTest::addColumn<QString>("value");
    // Each row is a value that INI text has to quote or escape, or that QSettings treats
    // specially, such as a leading at sign.
    QTest::newRow("letters and digits") << QStringLiteral("ZQKTRW7BNHLPY2G5");
    QTest::newRow("comma") << QStringLiteral("a,b");
    QTest::newRow("semicolon") << QStringLiteral("x;y");
    QTest::newRow("equals sign") << QStringLiteral("a=b");
    QTest::newRow("blanks around") << QStringLiteral("  padded  ");
    QTest::newRow("quote and backslash") << QStringLiteral("q\"uo\\te");
    QTest::newRow("at sign first") << QStringLiteral("@ByteArray(x)");
    QTest::newRow("tab and line break") << QStringLiteral("a\tb\nc");
    QTest::newRow("beyond ASCII") << QStringLiteral("clé-ключ-鍵");
    QTest::newRow("hash and brackets") << QStringLiteral("#[General]");
}

void TestAppConfig::testWrittenValuesReadBack()
{
    QFETCH(QString, value);
    TempHome home;
    writeConfig(home, "[General]\nmakerServer=http://127.0.0.1:9\n");
    // setLibraryKey reports success; reading back must give the same UTF-8 bytes, and the
    // makerServer line already in the file must survive the write.
    QVERIFY(AppConfig::setLibraryKey(value.toUtf8()));
    QCOMPARE(QString::fromUtf8(AppConfig::libraryKey()), value);
    QCOMPARE(AppConfig::makerServer(), QUrl(QStringLiteral("http://127.0.0.1:9")));
}

void TestAppConfig::testTextWrittenByHandReadsAsQSettingsReadsIt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("no part named") << QByteArray("libraryKey=KEY1\n");
    QTest::newRow("blanks around") << QByteArray("[General]\n  libraryKey =  KEY2  \n");
    QTest::newRow("part in small letters") << QByteArray("[general]\nlibraryKey=KEY3\n");
    QTest::newRow("in another part") << QByteArray("[Other]\nlibraryKey=KEY4\n");
    QTest::newRow("back in the general part") << QByteArray("[Other]\nx=1\n[General]\nlibraryKey=KEY5\n");
    QTest::newRow("comments") << QByteArray("; mine\n# also mine\nlibraryKey=KEY6 ; the key\n");
    QTest::newRow("Windows line ends") << QByteArray("[General]\r\nlibraryKey=KEY7\r\nx=2\r\n");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFlibraryKey=KEY8\n");
    QTest::newRow("quoted") << QByteArray("libraryKey=\" KEY 9 \"\n");
    QTest::newRow("escapes") << QByteArray("libraryKey=K\\x45Y\\\\10\\t\n");
    QTest::newRow("the last line counts") << QByteArray("libraryKey=KEY11\nlibraryKey=KEY12\n");
    QTest::newRow("a list is no key") << QByteArray("libraryKey=KEY,13\n");
    QTest::newRow("empty") << QByteArray("libraryKey=\n");
    QTest::newRow("at signs") << QByteArray("libraryKey=@@KEY14\n");
    QTest::newRow("byte array") << QByteArray("libraryKey=@ByteArray(KEY15)\n");
    QTest::newRow("no equals sign") << QByteArray("libraryKey\n");
}

void TestAppConfig::testTextWrittenByHandReadsAsQSettingsReadsIt()
{
    QFETCH(QByteArray, text);
    // QSettings reads its own copy of the text, outside the preferences folder.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/quillory-conf-XXXXXX.ini"));
    QVERIFY(copy.open());
    copy.write(text);
    copy.close();
    // The same text parsed by QSettings itself is the reference each row is measured against.
    const QString asQSettingsReads = QSettings(copy.fileName(), QSettings::IniFormat).value("libraryKey").toString();

    TempHome home;
    writeConfig(home, text);
    const QByteArray read = AppConfig::libraryKey();
    // An empty QSettings result, as in the empty row's libraryKey=, must make AppConfig fall back
    // to DefaultLibraryKey; otherwise both must agree byte for byte in UTF-8.
    QCOMPARE(read, asQSettingsReads.isEmpty() ? AppConfig::DefaultLibraryKey : asQSettingsReads.toUtf8());
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "TestAppConfig.moc"
