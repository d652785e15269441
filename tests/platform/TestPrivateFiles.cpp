#include "platform/ALCalendar.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALCalendarKit.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/AppConfig.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "prefs/DropboxLink.h"
#include "store/DomainLibrary.h"
#include "store/LibraryStore.h"
#include "store/UnsavedChangesKeeper.h"
#include "store/WindowFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

int modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString octal(int mode)
{
    return QString::number(mode, 8).rightJustified(4, u'0');
}

// "relative path mode" of everything below root, so a failure names every offending entry.
QStringList modesBelow(const QString& root)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        lines << QDir(root).relativeFilePath(path) + u' ' + octal(modeOf(path));
    }
    lines.sort();
    return lines;
}

QStringList expectedOwnerOnly(const QString& root)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        lines << QDir(root).relativeFilePath(path) + u' ' + (QFileInfo(path).isDir() ? "0700" : "0600");
    }
    lines.sort();
    return lines;
}

} // namespace

// Everything the program writes is its user's alone, whatever the umask: the library key in
// quillory.conf, the library, its side files, the calendar files. Folders that were there already
// keep their mode.
class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void testEverythingWrittenIsOwnerOnly();
    void testReadableConfigOfAnOlderRunIsClosed();
    void testFoldersThatExistKeepTheirMode();

private:
    mode_t m_oldMask = 0;
    std::unique_ptr<TempHome> m_home;
};

void TestPrivateFiles::initTestCase()
{
    // The common default, under which a file made with Qt's defaults is readable by everyone.
    m_oldMask = ::umask(022);
}

void TestPrivateFiles::cleanupTestCase()
{
    ::umask(m_oldMask);
}

void TestPrivateFiles::init()
{
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
}

void TestPrivateFiles::cleanup()
{
    ALCalendarKit::resetForTests();
    m_home.reset();
}

void TestPrivateFiles::testEverythingWrittenIsOwnerOnly()
{
    // The library and its key, the window file, a side file of unsaved changes.
    DomainLibrary library;
    LibraryStore store(library);
    QString error;
    QVERIFY2(store.writePrefs(&error), qPrintable(error));
    QVERIFY(!AppConfig::libraryKey().isEmpty());
    AppConfig::setConnectionHost(QStringLiteral("example.org"));
    QVERIFY(WindowFile::write(Paths::windowFile(), {10, 20, 800, 600, 300, 150}));
    QVERIFY(!UnsavedChangesKeeper(QDir(Paths::prefsDir()).filePath(QStringLiteral("Unsaved")))
                 .keep(QByteArrayLiteral("library bytes"))
                 .isEmpty());

    // The calendar folder, a calendar and an event in it.
    ALCalendarKit::Initialize();
    const std::shared_ptr<ALCalendarStore> calendars = ALCalendarKit::systemStore();
    QVERIFY(calendars);
    const ALCalendarEventPtr event = calendars->Calendars()->first()->CreateEvent();
    event->setTitle(QStringLiteral("example.com Expires"));
    event->setStartDate(QDateTime(QDate(2027, 1, 5), QTime(0, 0)));
    event->setIsAllDay(true);
    event->Save();

    // The library moved into the user's own Dropbox folder, with the marker beside the preferences.
    const QString dropbox = QDir(m_home->path()).filePath(QStringLiteral("Dropbox"));
    QVERIFY(QDir().mkdir(dropbox));
    const DropboxLink::Hooks hooks{[] { return false; },
                                   [](bool) {},
                                   [](QString*) { return true; },
                                   [] {},
                                   [](const QString&) { return false; },
                                   {}};
    const DropboxLink::Result linked = DropboxLink::apply(true, hooks);
    QVERIFY2(linked.outcome == DropboxLink::Outcome::Linked, qPrintable(linked.error));

    QVERIFY(QFileInfo::exists(Paths::configFile()));
    QVERIFY(QFileInfo::exists(QDir(Paths::dropboxLibraryDir()).filePath(QFileInfo(Paths::libraryFile()).fileName())));
    QVERIFY(!QDir(Paths::calendarsDir()).entryList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Everything below the temporary HOME but the Dropbox folder was made by the program.
    QStringList expected = expectedOwnerOnly(m_home->path());
    expected.replace(expected.indexOf(QStringLiteral("Dropbox 0700")), QStringLiteral("Dropbox 0755"));
    QCOMPARE(modesBelow(m_home->path()), expected);
}

void TestPrivateFiles::testReadableConfigOfAnOlderRunIsClosed()
{
    const QString path =
        m_home->writeFile(QStringLiteral(".config/Quillory/quillory.conf"), "[General]\nlibraryKey=OLDKEY1234567890\n");
    QVERIFY(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    AppConfig::setConnectionHost(QStringLiteral("example.org"));
    QCOMPARE(octal(modeOf(path)), QStringLiteral("0600"));
    QCOMPARE(AppConfig::libraryKey(), QByteArray("OLDKEY1234567890"));
}

void TestPrivateFiles::testFoldersThatExistKeepTheirMode()
{
    const QString dropbox = m_home->filePath(QStringLiteral("Dropbox"));
    QVERIFY(QDir().mkpath(dropbox));
    QVERIFY(QFile::setPermissions(dropbox,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther));
    const QString inside = QDir(dropbox).filePath(QStringLiteral("Quillory Library/deeper"));
    QVERIFY(PrivateFiles::makeFolder(inside));
    QVERIFY(PrivateFiles::makeFolder(inside)); // there already: still a success
    QCOMPARE(octal(modeOf(dropbox)), QStringLiteral("0755"));
    QCOMPARE(octal(modeOf(QFileInfo(inside).path())), QStringLiteral("0700"));
    QCOMPARE(octal(modeOf(inside)), QStringLiteral("0700"));

    // A file in the way is no folder.
    const QString file = m_home->writeFile(QStringLiteral("plain"), "x");
    QVERIFY(!PrivateFiles::makeFolder(file));
    QVERIFY(!PrivateFiles::makeFolder(QDir(file).filePath(QStringLiteral("below"))));
}

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "TestPrivateFiles.moc"
