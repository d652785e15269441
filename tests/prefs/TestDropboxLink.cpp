#include "mainwindow/TestwinMainRunFixture.h"
#include "mainwindow/winMain.h"
#include "platform/ALCalendarKit.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "prefs/DropboxLink.h"
#include "prefs/winPrefs.h"
#include "store/Globals.h"
#include "store/LegacyConverter.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/TempHome.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>
#include <QTest>

#include <memory>

// "Link to Dropbox" as the preferences' close applies it, in a temporary HOME, through the real
// main window: what is copied, what is asked, what a failure leaves, and that unlinking loses nothing.
class TestDropboxLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testLinkCopiesLibrary();
    void testBoxLeftAloneLeavesTheLink();
    void testLinkFailureKeepsLocalLibrary_data();
    void testLinkFailureKeepsLocalLibrary();
    void testExistingLibraryAskedFirst_data();
    void testExistingLibraryAskedFirst();
    void testUnlinkKeepsChangesMadeWhileLinked();
    void testUnlinkAfterAStartThatFoundNoLibraryReadsTheLocalOne_data();
    void testUnlinkAfterAStartThatFoundNoLibraryReadsTheLocalOne();
    void testUnlinkKeepsTheLibraryOnThisComputer_data();
    void testUnlinkKeepsTheLibraryOnThisComputer();
    void testUnreadableFileAtHomeKeptAsideAfterAStartThatReadNone_data();
    void testUnreadableFileAtHomeKeptAsideAfterAStartThatReadNone();
    void testLoginHasNoPreferencesBehindIt_data();
    void testLoginHasNoPreferencesBehindIt();
    void testOlderDataWithTheDropboxFolderGoneConvertsAtTheUnlink_data();
    void testOlderDataWithTheDropboxFolderGoneConvertsAtTheUnlink();

private:
    std::unique_ptr<TempHome> m_home;
    RunStart m_start;
    QPointer<winMain> m_window;

    QString dropboxFile() const { return Paths::libraryFileIn(Paths::dropboxLibraryDir()); }
    winMain* openWith(const QString& domain)
    {
        m_window = m_start.open();
        addDomain(m_window, domain);
        m_window->writePrefs();
        return m_window;
    }
    // A run that saved these domains in the library on this computer, then quit.
    void saveOnThisComputer(const QStringList& names)
    {
        winMain* w = openWith(names.first());
        for (qsizetype i = 1; i < names.size(); ++i)
            addDomain(w, names[i]);
        QVERIFY(!w->Event_CancelClose(true));
        delete w;
    }
    void writeMarker() const
    {
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::dropboxMarkerFile()), "True\n");
    }
    // Opens the preferences, sets "Link to Dropbox" and closes them.
    static void closePrefsLinked(bool linked)
    {
        winPrefs* prefs = winPrefs::instance();
        prefs->btnDropbox()->setChecked(linked);
        QVERIFY(prefs->close());
    }
};

void TestDropboxLink::init()
{
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
}

void TestDropboxLink::cleanup()
{
    delete m_window.data();
    if (winPrefs* prefs = winPrefs::current())
        delete prefs;
    m_home.reset();
}

void TestDropboxLink::testLinkCopiesLibrary()
{
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Dropbox"))));
    m_home->writeFile(QStringLiteral(".config/Quillory/") + DropboxLink::CompanionFileName, "companion bytes");
    winMain* w = openWith(QStringLiteral("linked.example"));
    addDomain(w, QStringLiteral("unsaved.example")); // saved by the link before copying
    closePrefsLinked(true);

    QVERIFY(UserMessages::shown().isEmpty());
    QVERIFY(w->useDropbox);
    QCOMPARE(fileBytes(Paths::dropboxMarkerFile()), QByteArray("True\n"));
    QCOMPARE(fileBytes(dropboxFile()), fileBytes(Paths::libraryFileIn(Paths::prefsDir())));
    QCOMPARE(fileBytes(QDir(Paths::dropboxLibraryDir()).filePath(DropboxLink::CompanionFileName)),
             QByteArray("companion bytes"));
    // From now on the library is saved in Dropbox, and the copy at home stays as it was.
    const QByteArray home = fileBytes(Paths::libraryFileIn(Paths::prefsDir()));
    addDomain(w, QStringLiteral("later.example"));
    w->writePrefs();
    QCOMPARE(fileBytes(Paths::libraryFileIn(Paths::prefsDir())), home);
    QVERIFY(fileBytes(dropboxFile()) != home);

    // A new run reads it from there.
    QVERIFY(!w->Event_CancelClose(true));
    delete w;
    winMain* again = m_start.open();
    m_window = again;
    QVERIFY(again->useDropbox);
    QCOMPARE(domainNames(again),
             (QStringList{"linked.example", "unsaved.example", "later.example"}));
}

void TestDropboxLink::testBoxLeftAloneLeavesTheLink()
{
    // Linked, then Preferences opened; meanwhile the link file is removed from outside and the
    // library read again from this computer. Closed with "Link to Dropbox" as it was shown, the
    // window links nothing again.
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Dropbox"))));
    winMain* w = openWith(QStringLiteral("linked.example"));
    closePrefsLinked(true);
    QVERIFY(w->useDropbox);
    winPrefs* prefs = winPrefs::instance();
    QVERIFY(prefs->btnDropbox()->isChecked());
    QVERIFY(QFile::remove(Paths::dropboxMarkerFile()));
    w->readPrefs();
    QVERIFY(!w->useDropbox);
    UserMessages::clearShown();

    QVERIFY(prefs->close());
    QVERIFY(UserMessages::shown().isEmpty());
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    QVERIFY(!w->useDropbox);
}

void TestDropboxLink::testLinkFailureKeepsLocalLibrary_data()
{
    QTest::addColumn<QString>("there"); // what stands where the library would go in the Dropbox folder
    QTest::addColumn<QString>("because");
    QTest::newRow("no Dropbox folder") << "no Dropbox folder" << "There is no Dropbox folder";
    // A file where the library folder should go: the folder cannot be made (even for root).
    QTest::newRow("library folder blocked") << "file for the folder" << "could not be made";
    // Only a library that can be read is offered for use; anything else is left as it is.
    QTest::newRow("bytes in the library file's place") << "bytes" << "is no domain library that can be read";
    QTest::newRow("an empty file in the library file's place") << "empty" << "is no domain library that can be read";
    QTest::newRow("a folder in the library file's place") << "folder" << "is no domain library that can be read";
    // The library's save on this computer, which the link makes first, is refused: told once, by
    // the link, not by the preferences' own save before it too.
    QTest::newRow("the save before it refused") << "save refused" << "could not be saved before linking";
}

void TestDropboxLink::testLinkFailureKeepsLocalLibrary()
{
    QFETCH(QString, there);
    QFETCH(QString, because);
    if (there != QLatin1String("no Dropbox folder"))
        QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Dropbox"))));
    const QString inDropbox = QDir(m_home->path()).relativeFilePath(dropboxFile());
    if (there == QLatin1String("file for the folder"))
        m_home->writeFile(QStringLiteral("Dropbox/Quillory Library"), "not a folder");
    else if (there == QLatin1String("bytes"))
        m_home->writeFile(inDropbox, QByteArray(300, '\x9c'));
    else if (there == QLatin1String("empty"))
        m_home->writeFile(inDropbox, QByteArray());
    else if (there == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(dropboxFile()));
    const QByteArray before = fileBytes(dropboxFile());
    const bool wasFile = QFileInfo(dropboxFile()).isFile();
    winMain* w = openWith(QStringLiteral("home.example"));
    // A folder where the save's temporary file goes: nothing can be saved in the preferences folder.
    const QString noSave = Paths::libraryTmpFileIn(Paths::prefsDir());
    if (there == QLatin1String("save refused"))
        QVERIFY(QDir().mkpath(noSave));
    closePrefsLinked(true);

    // Nothing offers what is there as a library to use.
    QCOMPARE(titlesShown(), QStringList{DropboxLink::failureTitle()});
    const UserMessages::Shown shown = UserMessages::lastShown();
    QVERIFY2(shown.explanation.contains(because), qPrintable(shown.explanation));
    QVERIFY(!w->useDropbox);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    // The library goes on being saved at home, and what is in Dropbox is left as it was.
    if (there == QLatin1String("save refused"))
        QVERIFY(QDir().rmdir(noSave));
    addDomain(w, QStringLiteral("after.example"));
    w->writePrefs();
    QVERIFY(!w->changed);
    QCOMPARE(domainNames(libraryOnDisk(Paths::libraryFileIn(Paths::prefsDir()))->domains),
             (QStringList{"home.example", "after.example"}));
    QCOMPARE(QFileInfo(dropboxFile()).isFile(), wasFile);
    QCOMPARE(fileBytes(dropboxFile()), before);
    QCOMPARE(QFileInfo(dropboxFile()).isDir(), there == QLatin1String("folder"));
    // The next open shows the box unchecked again.
    QVERIFY(!winPrefs::instance()->btnDropbox()->isChecked());
}

void TestDropboxLink::testExistingLibraryAskedFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QStringList>("domains");
    QTest::newRow("use it") << DropboxLink::useExistingCaption() << true << QStringList{"other.example"};
    QTest::newRow("keep ours") << DropboxLink::keepLocalCaption() << false << QStringList{"ours.example"};
}

void TestDropboxLink::testExistingLibraryAskedFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, linked);
    QFETCH(QStringList, domains);
    // Another computer's library, already in Dropbox.
    {
        winMain* other = openWith(QStringLiteral("other.example"));
        QVERIFY(!other->Event_CancelClose(true));
        delete other;
        QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
        QVERIFY(QFile::rename(Paths::libraryFile(), dropboxFile()));
    }
    const QByteArray theirs = fileBytes(dropboxFile());
    winMain* w = openWith(QStringLiteral("ours.example"));
    QCOMPARE(domainNames(w), QStringList{QStringLiteral("ours.example")});
    UserMessages::queueAnswer(answer);
    closePrefsLinked(true);

    QCOMPARE(UserMessages::lastShown().title, DropboxLink::existingQuestion());
    QCOMPARE(w->useDropbox, linked);
    QCOMPARE(QFileInfo::exists(Paths::dropboxMarkerFile()), linked);
    QCOMPARE(domainNames(w), domains);
    // Neither library was overwritten by the other.
    QCOMPARE(fileBytes(dropboxFile()), theirs);
    QVERIFY(!w->Event_CancelClose(true));
    delete w;
    // Our own library is still at home, whichever was chosen.
    QFile::remove(Paths::dropboxMarkerFile());
    winMain* local = m_start.open();
    m_window = local;
    QCOMPARE(domainNames(local), QStringList{QStringLiteral("ours.example")});
}

void TestDropboxLink::testUnlinkKeepsChangesMadeWhileLinked()
{
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Dropbox"))));
    winMain* w = openWith(QStringLiteral("first.example"));
    closePrefsLinked(true);
    QVERIFY(w->useDropbox);
    addDomain(w, QStringLiteral("while-linked.example"));
    w->writePrefs();

    closePrefsLinked(false);
    QVERIFY(UserMessages::shown().isEmpty());
    QVERIFY(!w->useDropbox);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    // Read again after the change, with nothing lost, and nothing in Dropbox touched.
    QCOMPARE(domainNames(w), (QStringList{"first.example", "while-linked.example"}));
    QVERIFY(QFileInfo(dropboxFile()).size() > 0);
    QVERIFY(!w->Event_CancelClose(true));
    delete w;
    winMain* again = m_start.open();
    m_window = again;
    QVERIFY(!again->useDropbox);
    QCOMPARE(domainNames(again), (QStringList{"first.example", "while-linked.example"}));
}

void TestDropboxLink::testUnlinkAfterAStartThatFoundNoLibraryReadsTheLocalOne_data()
{
    QTest::addColumn<bool>("dropboxFolder"); // ~/Dropbox is there, its library folder empty
    QTest::addColumn<bool>("edited");        // a domain added here before the unlink
    QTest::newRow("library folder empty") << true << false;
    QTest::newRow("library folder empty, after an edit") << true << true;
    QTest::newRow("no Dropbox folder") << false << false;
    QTest::newRow("no Dropbox folder, after an edit") << false << true;
}

void TestDropboxLink::testUnlinkAfterAStartThatFoundNoLibraryReadsTheLocalOne()
{
    // The library is linked, but the Dropbox folder holds none (not synced yet, or Dropbox gone):
    // the start runs on the first-run library. Unlinking reads the library left in the preferences
    // folder rather than saving the first-run one over it.
    QFETCH(bool, dropboxFolder);
    QFETCH(bool, edited);
    const QStringList local{"one.example", "two.example", "three.example"};
    saveOnThisComputer(local);
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    writeMarker();
    if (dropboxFolder)
        QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
    winMain* w = m_start.open();
    m_window = w;
    QCOMPARE(w->run().lastLoad().status, LoadStatus::FirstRun);
    QVERIFY(w->useDropbox);
    if (edited)
        addDomain(w, QStringLiteral("mine.example"));

    closePrefsLinked(false);

    QVERIFY(!w->useDropbox);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    QCOMPARE(domainNames(w), local);
    const auto saved = libraryOnDisk(localFile);
    QVERIFY(saved);
    QCOMPARE(domainNames(saved->domains), local);
    QVERIFY(!titlesShown().contains(DropboxLink::failureTitle()));
    // What was added here is kept beside it, and the user is told.
    const QString side = sideFileIn(Paths::prefsDir());
    if (edited) {
        QVERIFY(!side.isEmpty());
        QCOMPARE(domainNames(libraryOnDisk(side)->domains), QStringList{QStringLiteral("mine.example")});
        QVERIFY(titlesShown().contains(DropboxLink::localLibraryOpened().title));
    } else if (dropboxFolder) {
        // Nothing was changed here: nothing to keep, nothing to say.
        QVERIFY(side.isEmpty());
        QVERIFY(UserMessages::shown().isEmpty());
    }
}

namespace {

const QStringList Local{"one.example", "two.example", "three.example"};

// Another computer's library, as it lands in a synced folder.
QByteArray libraryHolding(const QStringList& names)
{
    LibraryData data;
    data.timeOutWait = 12.0; // a scanner time-out the preferences accept
    for (const QString& name : names) {
        qvryDomain d;
        d.name = name;
        d.id = QStringLiteral("7%1").arg(data.domains.size());
        d.active = true;
        data.domains.append(d);
    }
    return LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()));
}

} // namespace

void TestDropboxLink::testUnlinkKeepsTheLibraryOnThisComputer_data()
{
    QTest::addColumn<QString>("before"); // what happened before the unlink
    QTest::addColumn<bool>("edited");    // a domain added here before the unlink
    QTest::newRow("next start after a start that found no library saved its own in Dropbox")
        << "saved by an empty start" << false;
    QTest::newRow("Dropbox library read after a start that found none") << "arrived" << false;
    QTest::newRow("Dropbox library read after a start that found none, after an edit") << "arrived" << true;
    QTest::newRow("unreadable Dropbox library moved away") << "unreadable moved away" << false;
    QTest::newRow("unreadable Dropbox library moved away, after an edit") << "unreadable moved away" << true;
    QTest::newRow("library on this computer unreadable") << "local unreadable" << false;
}

void TestDropboxLink::testUnlinkKeepsTheLibraryOnThisComputer()
{
    // The library on this computer was not written from the library open now: unlinking keeps
    // every byte of it, in its place or beside it under another name that a message gives, and
    // loses nothing made here either.
    QFETCH(QString, before);
    QFETCH(bool, edited);
    saveOnThisComputer(Local);
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    if (before == QLatin1String("local unreadable")) {
        QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
        QVERIFY(QFile::copy(localFile, dropboxFile()));
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(localFile), "\x05not a library");
    }
    const QByteArray local = fileBytes(localFile);
    writeMarker();
    QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
    if (before == QLatin1String("unreadable moved away")) {
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(dropboxFile()), "\x05not a library");
        UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    }
    m_window = m_start.open();
    if (before == QLatin1String("saved by an empty start")) {
        QCOMPARE(m_window->run().lastLoad().status, LoadStatus::FirstRun);
        QVERIFY(!m_window->Event_CancelClose(true)); // Ctrl+Q
        delete m_window.data();
        m_window = m_start.open();
        QCOMPARE(m_window->run().lastLoad().status, LoadStatus::Loaded);
    } else if (before == QLatin1String("arrived")) {
        LibraryWatcher watcher([] { return Paths::libraryDir(); });
        m_window->run().watch(&watcher);
        replaceLibraryFile(libraryHolding({QStringLiteral("other.example")}), Clock::instance().now());
        watcher.check();
        QCOMPARE(domainNames(m_window), QStringList{QStringLiteral("other.example")});
    } else if (before == QLatin1String("unreadable moved away")) {
        QCOMPARE(m_window->run().lastLoad().status, LoadStatus::Unreadable);
        QVERIFY(QFile::rename(dropboxFile(), dropboxFile() + QStringLiteral(" (damaged)")));
    }
    winMain* w = m_window;
    // The preferences close only with a usable scanner time-out, which a start that read no
    // library does not set.
    Globals::timeOutWait = 12.0;
    if (edited)
        addDomain(w, QStringLiteral("mine.example"));
    UserMessages::clearShown();

    closePrefsLinked(false);

    QVERIFY2(!titlesShown().contains(DropboxLink::failureTitle()), qPrintable(UserMessages::lastShown().explanation));
    QVERIFY(!w->useDropbox);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    // The library open now is the one saved on this computer.
    const auto saved = libraryOnDisk(localFile);
    QVERIFY(saved);
    QCOMPARE(domainNames(saved->domains), domainNames(w));
    // The library that was there is there still (read and saved again, perhaps), or its file is
    // kept beside it as the message says.
    const auto localBefore = LibraryFile::read(local, BlowfishCipher(AppConfig::libraryKey()));
    const auto holdsItAll = [&](const QStringList& names) {
        for (const QString& name : domainNames(localBefore->domains))
            if (!names.contains(name))
                return false;
        return true;
    };
    if (!localBefore || !holdsItAll(domainNames(saved->domains))) {
        QString keptAs;
        for (const QString& name : QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName.section('.', 0, -2)
                                                                      + QStringLiteral(" *")}))
            if (fileBytes(QDir(Paths::prefsDir()).filePath(name)) == local)
                keptAs = name;
        QVERIFY2(!keptAs.isEmpty(), "the library on this computer is lost");
        // Bytes nobody could read are not called a library.
        QCOMPARE(UserMessages::lastShown().title, DropboxLink::keptTitle(!localBefore));
        QVERIFY2(UserMessages::lastShown().explanation.contains(keptAs),
                 qPrintable(UserMessages::lastShown().explanation));
    }
    // What was added here is in the library saved, or kept in a side file the user is told of.
    if (edited && !domainNames(saved->domains).contains(QStringLiteral("mine.example"))) {
        const QString side = sideFileIn(Paths::prefsDir());
        QVERIFY(!side.isEmpty());
        QVERIFY(domainNames(libraryOnDisk(side)->domains).contains(QStringLiteral("mine.example")));
        QVERIFY(titlesShown().contains(DropboxLink::localLibraryOpened().title));
    }
}

void TestDropboxLink::testUnreadableFileAtHomeKeptAsideAfterAStartThatReadNone_data()
{
    QTest::addColumn<bool>("dropboxUnreadable"); // the start could not read the Dropbox library either
    QTest::addColumn<QString>("how");
    QTest::newRow("no library in Dropbox, Save command") << false << "Save command";
    QTest::newRow("no library in Dropbox, quit") << false << "quit";
    QTest::newRow("Dropbox library unreadable too, Save command") << true << "Save command";
}

void TestDropboxLink::testUnreadableFileAtHomeKeptAsideAfterAStartThatReadNone()
{
    // The start read no library from Dropbox, and the library on this computer cannot be read: the
    // unlink takes those bytes for no library, as after any other start. They are kept beside under
    // a name of their own, the library open here is saved in their place and the link is off, with
    // no question about reading them. Nothing is saved over either file that could not be read, and
    // the library goes on being saved on this computer.
    QFETCH(bool, dropboxUnreadable);
    QFETCH(QString, how);
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(localFile), "\x05not a library");
    writeMarker();
    QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
    if (dropboxUnreadable) {
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(dropboxFile()), "\x05not a library either");
        UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    }
    const QByteArray dropboxBefore = fileBytes(dropboxFile());
    winMain* w = m_start.open();
    m_window = w;
    Globals::timeOutWait = 12.0; // as above
    QVERIFY(questionsAnswered());
    UserMessages::clearShown();
    closePrefsLinked(false);
    QVERIFY(questionsAnswered());
    QCOMPARE(titlesShown(), QStringList{DropboxLink::keptTitle(true)});
    QCOMPARE(UserMessages::questionsWaiting(), 0);
    QVERIFY(!w->useDropbox);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    const QStringList kept =
        QDir(Paths::prefsDir()).entryList({QStringLiteral("com.fernwick.qvry unreadable *")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(fileBytes(QDir(Paths::prefsDir()).filePath(kept.first())), QByteArray("\x05not a library"));
    QVERIFY2(UserMessages::lastShown().explanation.contains(kept.first()), qPrintable(UserMessages::lastShown().explanation));
    addDomain(w, QStringLiteral("mine.example"));
    UserMessages::clearShown();

    if (how == QLatin1String("quit"))
        QVERIFY(!w->Event_CancelClose(true));
    else
        w->_fileSave_Action();

    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(UserMessages::lastShown().explanation));
    if (dropboxUnreadable)
        QCOMPARE(fileBytes(dropboxFile()), dropboxBefore);
    const auto saved = libraryOnDisk(localFile);
    QVERIFY(saved);
    QVERIFY(domainNames(saved->domains).contains(QStringLiteral("mine.example")));
}

void TestDropboxLink::testLoginHasNoPreferencesBehindIt_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("link to the library in Dropbox") << true;
    QTest::newRow("unlink") << false;
}

void TestDropboxLink::testLoginHasNoPreferencesBehindIt()
{
    // With the lock on, reading the library again as the preferences close locks the main window:
    // by the time the login window asks, the preferences are off the screen.
    QFETCH(bool, link);
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Dropbox"))));
    winMain* w = openWith(QStringLiteral("locked.example"));
    Globals::restrictAccess = true;
    Globals::restrictPassword = PasswordHash::hash(QStringLiteral("Secret"));
    w->writePrefs();
    if (link) {
        // The same library, locked as well, there already from another computer.
        QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
        QVERIFY(QFile::copy(Paths::libraryFile(), dropboxFile()));
        UserMessages::queueAnswer(DropboxLink::useExistingCaption());
    } else {
        closePrefsLinked(true); // copied: nothing is read again, nothing locks
        QVERIFY(w->useDropbox && !w->isLocked());
    }

    QPointer<winPrefs> prefs = winPrefs::instance();
    prefs->show();
    QVERIFY(QTest::qWaitForWindowExposed(prefs));
    bool prefsOnScreen = true;
    LoginDriver driver(
        {[&](winLogin*) { prefsOnScreen = prefs && prefs->isVisible(); }, LoginDriver::type(QStringLiteral("Secret"))});
    closePrefsLinked(link);
    QCOMPARE(driver.loginsSeen, 1);
    QVERIFY(!prefsOnScreen);
    QVERIFY(!w->isLocked());
    QCOMPARE(w->useDropbox, link);
}

void TestDropboxLink::testOlderDataWithTheDropboxFolderGoneConvertsAtTheUnlink_data()
{
    QTest::addColumn<QString>("present"); // below HOME; empty: no Dropbox folder at all
    QTest::newRow("no Dropbox folder") << QString();
    QTest::newRow("no library folder in it") << QStringLiteral("Dropbox");
}

void TestDropboxLink::testOlderDataWithTheDropboxFolderGoneConvertsAtTheUnlink()
{
    // Older data, the marker, and no Dropbox folder to convert it into: the start says how to go
    // on, and unticking "Link to Dropbox" converts it on this computer, where the library then lives.
    QFETCH(QString, present);
    for (const char* name : {".data", ".vxdma"}) {
        QFile in(QStringLiteral(QUILLORY_FIXTURES "/store/legacy/") + QLatin1String(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        m_home->writeFile(QStringLiteral(".config/Quillory/Quillory Data/") + QLatin1String(name), in.readAll());
    }
    writeMarker();
    if (!present.isEmpty())
        QVERIFY(QDir().mkpath(m_home->filePath(present)));
    winMain* w = m_start.open();
    m_window = w;
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Unreadable);
    // Titled by what failed: the older data's conversion, not the read of a library file.
    QCOMPARE(titlesShown(), QStringList{QStringLiteral("Your Older Data Could Not Be Converted")});
    QVERIFY2(UserMessages::lastShown().explanation.contains(QStringLiteral("untick “Link to Dropbox”")),
             qPrintable(UserMessages::lastShown().explanation));
    Globals::timeOutWait = 12.0; // as above
    // The converted library holds the lock (the older settings say so): the password it had.
    const QString password = QStringLiteral("old secret");
    LoginDriver driver({LoginDriver::type(password)});
    UserMessages::clearShown();
    UserMessages::queueAnswer(LegacyConverter::KeepButton);

    closePrefsLinked(false);

    // Nothing failed: not the unlink, nor the save in Dropbox that comes before it.
    QCOMPARE(titlesShown(), QStringList{LegacyConverter::QuestionMessage});
    QVERIFY(!w->useDropbox);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    QCOMPARE(w->library().count(), 3);
    QVERIFY(!w->run().store().savingBlocked());
    const auto saved = libraryOnDisk(Paths::libraryFileIn(Paths::prefsDir()));
    QVERIFY(saved);
    QCOMPARE(saved->domains, w->library().myDomains);
    QVERIFY(QFile::exists(Paths::legacyDomainsFile())); // "Leave It For Now"
    QCOMPARE(QFileInfo::exists(m_home->filePath(QStringLiteral("Dropbox"))), !present.isEmpty());
    QVERIFY(!QFileInfo::exists(Paths::dropboxLibraryDir()));
}

QTEST_MAIN(TestDropboxLink)
#include "TestDropboxLink.moc"
