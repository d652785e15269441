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
    void testLinkFailureKeepsLocalLibrary_data();
    void testLinkFailureKeepsLocalLibrary();
    void testExistingLibraryAskedFirst_data();
    void testExistingLibraryAskedFirst();
    void testUnlinkKeepsChangesMadeWhileLinked();
    void testUnlinkAfterAStartThatFoundNoLibraryReadsTheLocalOne_data();
    void testUnlinkAfterAStartThatFoundNoLibraryReadsTheLocalOne();
    void testUnlinkKeepsTheLibraryOnThisComputer_data();
    void testUnlinkKeepsTheLibraryOnThisComputer();
    void testReadOnlyStateStaysWithTheUnreadableFile_data();
    void testReadOnlyStateStaysWithTheUnreadableFile();
    void testLoginHasNoPreferencesBehindIt_data();
    void testLoginHasNoPreferencesBehindIt();
    void testUnlinkComparesWhatTheRecordsHold_data();
    void testUnlinkComparesWhatTheRecordsHold();
    void testUnlinkSaysWhatHappened_data();
    void testUnlinkSaysWhatHappened();
    void testHomeEditsBetweenTwoLinksAreKept();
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

void TestDropboxLink::testLinkFailureKeepsLocalLibrary_data()
{
    QTest::addColumn<bool>("makeDropbox");
    QTest::addColumn<bool>("blockFolder");
    QTest::addColumn<QString>("because");
    QTest::newRow("no Dropbox folder") << false << false << "There is no Dropbox folder";
    // A file where the library folder should go: the folder cannot be made (even for root).
    QTest::newRow("library folder blocked") << true << true << "could not be made";
}

void TestDropboxLink::testLinkFailureKeepsLocalLibrary()
{
    QFETCH(bool, makeDropbox);
    QFETCH(bool, blockFolder);
    QFETCH(QString, because);
    const QString dropbox = m_home->filePath(QStringLiteral("Dropbox"));
    if (makeDropbox)
        QVERIFY(QDir().mkpath(dropbox));
    if (blockFolder)
        m_home->writeFile(QStringLiteral("Dropbox/Quillory Library"), "not a folder");
    winMain* w = openWith(QStringLiteral("home.example"));
    closePrefsLinked(true);

    const UserMessages::Shown shown = UserMessages::lastShown();
    QCOMPARE(shown.title, DropboxLink::failureTitle());
    QVERIFY2(shown.explanation.contains(because), qPrintable(shown.explanation));
    QVERIFY(!w->useDropbox);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    // The library goes on being saved at home.
    addDomain(w, QStringLiteral("after.example"));
    w->writePrefs();
    QVERIFY(!w->changed);
    QVERIFY(!QFileInfo::exists(dropboxFile()));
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
        QCOMPARE(UserMessages::lastShown().title, DropboxLink::keptTitle());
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

void TestDropboxLink::testReadOnlyStateStaysWithTheUnreadableFile_data()
{
    QTest::addColumn<bool>("dropboxUnreadable"); // the start could not read the Dropbox library either
    QTest::addColumn<QString>("how");
    QTest::newRow("no library in Dropbox, Save command") << false << "Save command";
    QTest::newRow("no library in Dropbox, quit") << false << "quit";
    QTest::newRow("Dropbox library unreadable too, Save command") << true << "Save command";
}

void TestDropboxLink::testReadOnlyStateStaysWithTheUnreadableFile()
{
    // The unlink reads the library on this computer, which cannot be read, and the user keeps
    // working read-only: the library stays linked. Nothing is saved over either file that could not
    // be read, and the library in Dropbox is saved as before when nothing there stops it.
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
    UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    closePrefsLinked(false);
    QCOMPARE(UserMessages::lastShown().title, DropboxLink::failureTitle());
    QVERIFY(w->useDropbox);
    QVERIFY(QFileInfo::exists(Paths::dropboxMarkerFile()));
    addDomain(w, QStringLiteral("mine.example"));
    UserMessages::clearShown();

    if (how == QLatin1String("quit"))
        QVERIFY(!w->Event_CancelClose(true));
    else
        w->_fileSave_Action();

    QCOMPARE(fileBytes(localFile), QByteArray("\x05not a library"));
    if (dropboxUnreadable) {
        QCOMPARE(fileBytes(dropboxFile()), dropboxBefore);
        QVERIFY(UserMessages::lastShown().explanation.contains(QDir::toNativeSeparators(dropboxFile())));
    } else {
        QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(UserMessages::lastShown().explanation));
        const auto saved = libraryOnDisk(dropboxFile());
        QVERIFY(saved);
        QVERIFY(domainNames(saved->domains).contains(QStringLiteral("mine.example")));
    }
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

namespace {

const QString HomeEdit = QStringLiteral("HOME EDIT typed here");

// The two domains of the library in Dropbox, as another computer saved them.
QList<qvryDomain> alphaAndBravo()
{
    QList<qvryDomain> domains;
    for (const char* name : {"d-alpha.com", "d-bravo.com"}) {
        qvryDomain d;
        d.name = QString::fromLatin1(name);
        d.id = QStringLiteral("7%1").arg(domains.size() + 1);
        d.active = true;
        d.registrar = QStringLiteral("Registrar of ") + d.name;
        d.notes = QStringLiteral("notes of ") + d.name;
        domains.append(d);
    }
    return domains;
}

QByteArray libraryOf(const QList<qvryDomain>& domains, const QStringList& groups = {})
{
    LibraryData data;
    data.timeOutWait = 12.0; // a scanner time-out the preferences accept
    data.domains.append(domains);
    for (const QString& group : groups) {
        data.groupNames << group;
        data.groupIDs << QStringLiteral("g-") + group;
    }
    return LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()));
}

// The marker present, the library on this computer holding local and, unless dropbox holds no
// domain, the library in Dropbox holding those; returns the bytes of the one on this computer.
QByteArray linkedWith(TempHome& home, const QList<qvryDomain>& local, const QList<qvryDomain>& dropbox,
                      const QStringList& localGroups = {}, const QStringList& dropboxGroups = {})
{
    const auto write = [&home](const QString& path, const QByteArray& bytes) {
        home.writeFile(QDir(home.path()).relativeFilePath(path), bytes);
    };
    write(Paths::libraryFileIn(Paths::prefsDir()), libraryOf(local, localGroups));
    write(Paths::dropboxMarkerFile(), "True\n");
    QDir().mkpath(Paths::dropboxLibraryDir());
    if (!dropbox.isEmpty())
        write(Paths::libraryFileIn(Paths::dropboxLibraryDir()), libraryOf(dropbox, dropboxGroups));
    return fileBytes(Paths::libraryFileIn(Paths::prefsDir()));
}

void addOneMore(QList<qvryDomain>& domains, const QString& name, const QString& id)
{
    qvryDomain d = domains.last();
    d.name = name;
    d.id = id;
    domains.append(d);
}

qvryDomain* named(QList<qvryDomain>& domains, const QString& name)
{
    for (qvryDomain& d : domains)
        if (d.name == name)
            return &d;
    return nullptr;
}

// The files the unlink kept beside the library on this computer.
QStringList keptFiles()
{
    return QDir(Paths::prefsDir()).entryList({QStringLiteral("com.fernwick.qvry kept *")}, QDir::Files);
}

} // namespace

void TestDropboxLink::testUnlinkComparesWhatTheRecordsHold_data()
{
    // How the library on this computer differs from the one in Dropbox (the same two domains, by
    // ID), and which domain the message names when it is kept.
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("named"); // empty: replaced, nothing kept, nothing said
    QTest::newRow("the same records") << "same" << QString();
    QTest::newRow("notes typed at home") << "notes" << "d-alpha.com";
    QTest::newRow("another place in the custom order") << "order" << "d-bravo.com";
    QTest::newRow("renamed at home") << "renamed" << "d-alpha.org";
    QTest::newRow("made inactive at home") << "inactive" << "d-bravo.com";
    QTest::newRow("stored without IDs, the same records") << "no IDs" << QString();
    QTest::newRow("stored without IDs, notes typed at home") << "no IDs, notes" << "d-alpha.com";
    QTest::newRow("a domain more at home") << "more at home" << "d-charlie.com";
    QTest::newRow("a domain more in Dropbox") << "more in Dropbox" << QString();
    QTest::newRow("the same groups") << "groups" << QString();
    QTest::newRow("a group more at home") << "group more at home" << "Clients";
    QTest::newRow("a group renamed at home") << "group renamed" << "Clients Old";
}

void TestDropboxLink::testUnlinkComparesWhatTheRecordsHold()
{
    // The marker is there and Dropbox holds d-alpha.com and d-bravo.com; the library on this
    // computer holds the same IDs. Unticking "Link to Dropbox" saves the library from Dropbox at
    // home: over the file there only when every record of it is in that library as it stands;
    // otherwise its bytes are kept beside it, and the message names the file and the domain.
    QFETCH(QString, home);
    QFETCH(QString, named);
    QList<qvryDomain> dropbox = alphaAndBravo();
    if (home == QLatin1String("more in Dropbox"))
        addOneMore(dropbox, QStringLiteral("d-delta.com"), QStringLiteral("79"));
    QList<qvryDomain> local = alphaAndBravo();
    if (home.contains(QLatin1String("notes")))
        ::named(local, QStringLiteral("d-alpha.com"))->notes = HomeEdit;
    if (home == QLatin1String("order"))
        ::named(local, QStringLiteral("d-bravo.com"))->sortOrder = 5;
    if (home == QLatin1String("renamed"))
        ::named(local, QStringLiteral("d-alpha.com"))->name = QStringLiteral("d-alpha.org");
    if (home == QLatin1String("inactive"))
        ::named(local, QStringLiteral("d-bravo.com"))->active = false;
    if (home.startsWith(QLatin1String("no IDs")))
        for (qvryDomain& d : local)
            d.id.clear();
    if (home == QLatin1String("more at home"))
        addOneMore(local, QStringLiteral("d-charlie.com"), QStringLiteral("78"));
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    QStringList localGroups, dropboxGroups;
    if (home.contains(QLatin1String("group")))
        localGroups = dropboxGroups = QStringList{QStringLiteral("Friends"), QStringLiteral("Clients")};
    if (home == QLatin1String("group more at home"))
        dropboxGroups.removeLast();
    if (home == QLatin1String("group renamed"))
        localGroups.last() = QStringLiteral("Clients Old");
    const QByteArray localBefore = linkedWith(*m_home, local, dropbox, localGroups, dropboxGroups);
    winMain* w = m_start.open();
    m_window = w;
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Loaded);

    closePrefsLinked(false);

    QVERIFY(!w->useDropbox);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    QCOMPARE(domainNames(w), domainNames(dropbox));
    const auto saved = libraryOnDisk(localFile);
    QVERIFY(saved);
    QCOMPARE(domainNames(saved->domains), domainNames(dropbox));
    const QStringList kept = keptFiles();
    if (named.isEmpty()) {
        QVERIFY2(kept.isEmpty(), qPrintable(kept.join(QLatin1Char(' '))));
        QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(UserMessages::lastShown().explanation));
        return;
    }
    QCOMPARE(kept.size(), 1);
    QCOMPARE(fileBytes(QDir(Paths::prefsDir()).filePath(kept.first())), localBefore);
    QCOMPARE(UserMessages::lastShown().title, DropboxLink::keptTitle());
    const QString said = UserMessages::lastShown().explanation;
    QVERIFY2(said.contains(kept.first()), qPrintable(said));
    QVERIFY2(said.contains(named), qPrintable(said));
}

void TestDropboxLink::testUnlinkSaysWhatHappened_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("saysNot");
    QTest::newRow("kept, then saved in its place")
        << "notes typed at home" << DropboxLink::keptTitle()
        << QStringList{"held a domain whose details differ in the library from Dropbox (d-alpha.com)",
                       "A copy of it is kept as", "The library from Dropbox was then saved in its place."}
        << QStringList{"The library file on this computer was not changed"};
    QTest::newRow("kept, then the save at home failed")
        << "notes typed at home, save fails" << DropboxLink::failureTitle()
        << QStringList{"so it stays in Dropbox", "A copy of it is kept as",
                       "The library file on this computer was not changed."}
        << QStringList{"took its place", "saved in its place"};
    QTest::newRow("kept: a domain more, and one other")
        << "a domain more at home, notes typed at home" << DropboxLink::keptTitle()
        << QStringList{"held a domain that the library from Dropbox does not have (d-charlie.com), and a domain "
                       "whose details differ in the library from Dropbox (d-alpha.com)."}
        << QStringList{};
    QTest::newRow("a first run in Dropbox, a domain made and saved there")
        << "first run in Dropbox" << DropboxLink::localLibraryOpened().title
        << QStringList{"No library was read from Dropbox in this run", "kept in the file"}
        << QStringList{"another computer", "Another Computer"};
}

void TestDropboxLink::testUnlinkSaysWhatHappened()
{
    // What the unlink says is what it did: why the library on this computer was kept, whether the
    // library from Dropbox took its place, and what was read when no library had been read there.
    QFETCH(QString, setUp);
    QFETCH(QString, title);
    QFETCH(QStringList, says);
    QFETCH(QStringList, saysNot);
    QList<qvryDomain> local = alphaAndBravo();
    if (setUp.contains(QLatin1String("notes typed at home")))
        ::named(local, QStringLiteral("d-alpha.com"))->notes = HomeEdit;
    if (setUp.contains(QLatin1String("a domain more at home")))
        addOneMore(local, QStringLiteral("d-charlie.com"), QStringLiteral("78"));
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    const bool firstRun = setUp == QLatin1String("first run in Dropbox");
    const QByteArray localBefore = linkedWith(*m_home, local, firstRun ? QList<qvryDomain>() : alphaAndBravo());
    winMain* w = m_start.open();
    m_window = w;
    if (firstRun) {
        QCOMPARE(w->run().lastLoad().status, LoadStatus::FirstRun);
        Globals::timeOutWait = 12.0; // as the first run's preferences would close with
        addDomain(w, QStringLiteral("made-there.com"));
        w->writePrefs();
        QVERIFY(!w->changed);
        QCOMPARE(domainNames(libraryOnDisk(dropboxFile())->domains), QStringList{"made-there.com"});
    }
    // A folder where the save's temporary file goes: the save at home fails after the copy is kept.
    const bool saveFails = setUp.endsWith(QLatin1String("save fails"));
    if (saveFails)
        QVERIFY(QDir().mkpath(Paths::libraryTmpFileIn(Paths::prefsDir())));
    UserMessages::clearShown();

    closePrefsLinked(false);

    const UserMessages::Shown shown = UserMessages::lastShown();
    QCOMPARE(shown.title, title);
    for (const QString& text : says)
        QVERIFY2(shown.explanation.contains(text), qPrintable(shown.explanation));
    for (const QString& text : saysNot)
        QVERIFY2(!shown.explanation.contains(text), qPrintable(shown.explanation));
    QVERIFY(!titlesShown().contains(UnsavedChangesKeeper::noticeTitle()));
    if (saveFails) {
        // The file at home is as it was, and the library is still linked.
        QCOMPARE(fileBytes(localFile), localBefore);
        QVERIFY(w->useDropbox);
        QVERIFY(QFileInfo::exists(Paths::dropboxMarkerFile()));
    }
    if (!firstRun) {
        const QStringList kept = keptFiles();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fileBytes(QDir(Paths::prefsDir()).filePath(kept.first())), localBefore);
        QVERIFY2(shown.explanation.contains(kept.first()), qPrintable(shown.explanation));
        return;
    }
    // The library on this computer is open; what was made in Dropbox is in the side file named.
    QCOMPARE(domainNames(w), domainNames(local));
    const QString side = sideFileIn(Paths::prefsDir());
    QVERIFY(!side.isEmpty());
    QVERIFY(shown.explanation.contains(QDir::toNativeSeparators(side)));
    QCOMPARE(domainNames(libraryOnDisk(side)->domains), QStringList{"made-there.com"});
    QCOMPARE(domainNames(libraryOnDisk(dropboxFile())->domains), QStringList{"made-there.com"});
}

void TestDropboxLink::testHomeEditsBetweenTwoLinksAreKept()
{
    // Through the window: link, unlink, type into Notes and save at home, link again choosing the
    // library already in Dropbox (whose question says the library here "stays as it is"), unlink:
    // the notes typed at home are kept in a file the message names.
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Dropbox"))));
    saveOnThisComputer({QStringLiteral("d-alpha.com"), QStringLiteral("d-bravo.com")});
    winMain* w = m_start.open();
    m_window = w;
    closePrefsLinked(true);
    QVERIFY(w->useDropbox);
    closePrefsLinked(false);
    QVERIFY(!w->useDropbox);
    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(UserMessages::lastShown().explanation));

    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->domainList()->refilter();
    const ListBox* list = w->boxDomains();
    int alpha = -1;
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Cell(row, 0) == QLatin1String("d-alpha.com"))
            alpha = row;
    QVERIFY(alpha >= 0);
    w->boxDomains()->setListIndex(alpha);
    w->fldNotes()->setFocus();
    QTest::keyClicks(w->fldNotes(), HomeEdit);
    QVERIFY(w->_fileSave_Action());
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    QCOMPARE(::named(libraryOnDisk(localFile)->domains, QStringLiteral("d-alpha.com"))->notes, HomeEdit);

    UserMessages::queueAnswer(DropboxLink::useExistingCaption());
    closePrefsLinked(true);
    QCOMPARE(UserMessages::lastShown().title, DropboxLink::existingQuestion());
    QVERIFY(w->useDropbox);
    QVERIFY(::named(w->library().myDomains, QStringLiteral("d-alpha.com"))->notes.isEmpty());
    // "stays as it is" (saved once more before the link, with the same contents)
    const QByteArray withTheEdit = fileBytes(localFile);
    QCOMPARE(::named(libraryOnDisk(localFile)->domains, QStringLiteral("d-alpha.com"))->notes, HomeEdit);
    UserMessages::clearShown();
    closePrefsLinked(false);

    QVERIFY(!w->useDropbox);
    const QStringList kept = keptFiles();
    QCOMPARE(kept.size(), 1);
    const QString keptFile = QDir(Paths::prefsDir()).filePath(kept.first());
    QCOMPARE(fileBytes(keptFile), withTheEdit);
    QCOMPARE(::named(libraryOnDisk(keptFile)->domains, QStringLiteral("d-alpha.com"))->notes, HomeEdit);
    QCOMPARE(UserMessages::lastShown().title, DropboxLink::keptTitle());
    QVERIFY2(UserMessages::lastShown().explanation.contains(kept.first()),
             qPrintable(UserMessages::lastShown().explanation));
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
