#include "mainwindow/TestwinMainRunFixture.h"
#include "mainwindow/winMain.h"
#include "platform/ALCalendarKit.h"
#include "platform/FileReader.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "prefs/DropboxLink.h"
#include "prefs/winPrefs.h"
#include "store/Globals.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/NamedPipe.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

// Unticking "Link to Dropbox" with a library on this computer already: it is replaced by the
// library from Dropbox only when nothing of it would be lost, and kept beside it otherwise; a save
// there that fails leaves the library linked, as the message says.
class TestDropboxUnlink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testUnlinkComparesWhatTheRecordsHold_data();
    void testUnlinkComparesWhatTheRecordsHold();
    void testUnlinkComparesShortcutsAndSettings_data();
    void testUnlinkComparesShortcutsAndSettings();
    void testUnlinkSaysWhatHappened_data();
    void testUnlinkSaysWhatHappened();
    void testLibraryLandingAtHomeDuringTheSaveIsTold();
    void testHomeEditsBetweenTwoLinksAreKept();
    void testFailedUnlinkOnAFullDiskStaysLinked_data();
    void testFailedUnlinkOnAFullDiskStaysLinked();
    void testUnlinkRefusedOverWhatIsNoLibraryFileAtHome_data();
    void testUnlinkRefusedOverWhatIsNoLibraryFileAtHome();
    void testUnlinkSaysWhatIsInEachPlace_data();
    void testUnlinkSaysWhatIsInEachPlace();

private:
    std::unique_ptr<TempHome> m_home;
    RunStart m_start;
    QPointer<winMain> m_window;

    QString dropboxFile() const { return Paths::libraryFileIn(Paths::dropboxLibraryDir()); }
    // A run that saved these domains in the library on this computer, then quit.
    void saveOnThisComputer(const QStringList& names)
    {
        winMain* w = m_start.open();
        for (const QString& name : names)
            addDomain(w, name);
        QVERIFY(!w->Event_CancelClose(true));
        delete w;
    }
    // Opens the preferences, sets "Link to Dropbox" and closes them.
    static void closePrefsLinked(bool linked)
    {
        winPrefs* prefs = winPrefs::instance();
        prefs->btnDropbox()->setChecked(linked);
        QVERIFY(prefs->close());
    }
};

void TestDropboxUnlink::init()
{
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
}

void TestDropboxUnlink::cleanup()
{
    delete m_window.data();
    if (winPrefs* prefs = winPrefs::current())
        delete prefs;
    m_home.reset();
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

// Sets what else a library holds besides its domains and groups: atHome for the one on this computer.
using Settings = std::function<void(LibraryData& data, bool atHome)>;

QByteArray libraryOf(const QList<qvryDomain>& domains, const QStringList& groups, const Settings& settings, bool atHome)
{
    LibraryData data;
    // Settings the preferences keep as they are when they close (the unlink compares them): a
    // scanner time-out they accept, an alarm they offer.
    data.timeOutWait = 12.0;
    data.alarmType = QStringLiteral("None");
    data.domains.append(domains);
    for (const QString& group : groups) {
        data.groupNames << group;
        data.groupIDs << QStringLiteral("g-") + group;
    }
    if (settings)
        settings(data, atHome);
    return LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()));
}

// The marker present, the library on this computer holding local and, unless dropbox holds no
// domain, the library in Dropbox holding those; returns the bytes of the one on this computer.
QByteArray linkedWith(TempHome& home, const QList<qvryDomain>& local, const QList<qvryDomain>& dropbox,
                      const QStringList& localGroups = {}, const QStringList& dropboxGroups = {},
                      const Settings& settings = {})
{
    const auto write = [&home](const QString& path, const QByteArray& bytes) {
        home.writeFile(QDir(home.path()).relativeFilePath(path), bytes);
    };
    write(Paths::libraryFileIn(Paths::prefsDir()), libraryOf(local, localGroups, settings, true));
    write(Paths::dropboxMarkerFile(), "True\n");
    QDir().mkpath(Paths::dropboxLibraryDir());
    if (!dropbox.isEmpty())
        write(Paths::libraryFileIn(Paths::dropboxLibraryDir()), libraryOf(dropbox, dropboxGroups, settings, false));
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

// The files the unlink kept beside the library on this computer (one it could not read under its
// own word).
QStringList keptFiles()
{
    return QDir(Paths::prefsDir())
        .entryList({QStringLiteral("com.fernwick.qvry kept *"), QStringLiteral("com.fernwick.qvry unreadable *")},
                   QDir::Files);
}

// The unlink's end as the user sees it. With nothing named, the library on this computer was
// replaced: nothing was kept and nothing said. Otherwise the one file kept beside it (keptFile)
// holds its bytes as they were, and the message names that file and what was named.
void checkWhatWasKept(const QString& named, const QByteArray& localBefore, QString* keptFile)
{
    const QStringList kept = keptFiles();
    if (named.isEmpty()) {
        QVERIFY2(kept.isEmpty(), qPrintable(kept.join(QLatin1Char(' '))));
        QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(UserMessages::lastShown().explanation));
        return;
    }
    QCOMPARE(kept.size(), 1);
    *keptFile = QDir(Paths::prefsDir()).filePath(kept.first());
    QCOMPARE(fileBytes(*keptFile), localBefore);
    QCOMPARE(UserMessages::lastShown().title, DropboxLink::keptTitle());
    const QString said = UserMessages::lastShown().explanation;
    QVERIFY2(said.contains(kept.first()), qPrintable(said));
    QVERIFY2(said.contains(named), qPrintable(said));
}

} // namespace

void TestDropboxUnlink::testUnlinkComparesWhatTheRecordsHold_data()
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

void TestDropboxUnlink::testUnlinkComparesWhatTheRecordsHold()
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
    QString keptFile;
    checkWhatWasKept(named, localBefore, &keptFile);
}

void TestDropboxUnlink::testUnlinkSaysWhatHappened_data()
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
    QTest::newRow("the save at home failed, the file in Dropbox unreadable")
        << "notes typed at home, save fails, Dropbox file unreadable" << DropboxLink::failureTitle()
        << QStringList{"cannot be read", "the library is only open here, in memory, and stays linked to Dropbox",
                       "A copy of it is kept as", "The library file on this computer was not changed."}
        << QStringList{"stays in Dropbox", "saved in its place"};
    QTest::newRow("bytes at home kept, not called a library")
        << "file at home unreadable" << DropboxLink::keptTitle(true)
        << QStringList{"The library file on this computer could not be read", "A copy of it is kept as",
                       "The library from Dropbox was then saved in its place."}
        << QStringList{"held a domain"};
    QTest::newRow("kept: a domain more, and one other")
        << "a domain more at home, notes typed at home" << DropboxLink::keptTitle()
        << QStringList{"held a domain that the library from Dropbox does not have (d-charlie.com), and a domain "
                       "whose details differ in the library from Dropbox (d-alpha.com)."}
        << QStringList{};
    QTest::newRow("a first run in Dropbox, a domain made and saved there")
        << "first run in Dropbox" << DropboxLink::localLibraryOpened().title
        << QStringList{"No library was read from Dropbox in this run", "kept in the file",
                       "The library in Dropbox stays as it is."}
        << QStringList{"another computer", "Another Computer"};
    QTest::newRow("a first run in Dropbox, a domain made, its folder gone")
        << "first run in Dropbox, folder gone" << DropboxLink::localLibraryOpened().title
        << QStringList{"No library was read from Dropbox in this run", "kept in the file"}
        << QStringList{"another computer", "Another Computer", "The library in Dropbox"};
}

void TestDropboxUnlink::testUnlinkSaysWhatHappened()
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
    const bool firstRun = setUp.startsWith(QLatin1String("first run in Dropbox"));
    const bool savedThere = setUp == QLatin1String("first run in Dropbox");
    QByteArray localBefore = linkedWith(*m_home, local, firstRun ? QList<qvryDomain>() : alphaAndBravo());
    if (setUp == QLatin1String("file at home unreadable")) {
        localBefore = QByteArray(300, '\x9c');
        QFile bytes(localFile);
        QVERIFY(bytes.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(bytes.write(localBefore), localBefore.size());
    }
    winMain* w = m_start.open();
    m_window = w;
    if (firstRun) {
        QCOMPARE(w->run().lastLoad().status, LoadStatus::FirstRun);
        Globals::timeOutWait = 12.0; // as the first run's preferences would close with
        addDomain(w, QStringLiteral("made-there.com"));
        if (savedThere) {
            w->writePrefs();
            QVERIFY(!w->changed);
            QCOMPARE(domainNames(libraryOnDisk(dropboxFile())->domains), QStringList{"made-there.com"});
        } else {
            QVERIFY(QDir(Paths::dropboxLibraryDir()).removeRecursively()); // nothing of it in Dropbox
        }
    }
    // A folder where the save's temporary file goes: the save at home fails after the copy is kept.
    const bool saveFails = setUp.contains(QLatin1String("save fails"));
    if (saveFails)
        QVERIFY(QDir().mkpath(Paths::libraryTmpFileIn(Paths::prefsDir())));
    // The library in Dropbox broken meanwhile: only the window holds the library.
    if (setUp.endsWith(QLatin1String("Dropbox file unreadable"))) {
        QFile broken(dropboxFile());
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(broken.write("\x05not a library") > 0);
    }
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
    if (savedThere)
        QCOMPARE(domainNames(libraryOnDisk(dropboxFile())->domains), QStringList{"made-there.com"});
    else
        QVERIFY(!QFileInfo::exists(dropboxFile()));
}

void TestDropboxUnlink::testLibraryLandingAtHomeDuringTheSaveIsTold()
{
    // The library on this computer is kept aside; then, before the unlink's save, another program
    // saves a library there. The save reads it first and saves that one: the message says so,
    // not that the library from Dropbox took the kept one's place.
    QList<qvryDomain> local = alphaAndBravo();
    ::named(local, QStringLiteral("d-alpha.com"))->notes = HomeEdit;
    const QByteArray localBefore = linkedWith(*m_home, local, alphaAndBravo());
    const QByteArray dropboxBefore = fileBytes(dropboxFile());
    winMain* w = m_start.open();
    m_window = w;
    UserMessages::clearShown();
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    QList<qvryDomain> landed = alphaAndBravo();
    addOneMore(landed, QStringLiteral("d-landed.com"), QStringLiteral("79"));
    DropboxLink::Hooks hooks = winPrefs::dropboxHooks(w);
    const auto take = hooks.takeLocalFile;
    hooks.takeLocalFile = [&](KeptAside* kept, QString* error, bool* replaced) {
        const bool taken = take(kept, error, replaced);
        // Inside the unlink, the library file is the one at home; a stamp of its own, whatever the
        // file system's clock gives.
        replaceLibraryFile(libraryOf(landed, {}, {}, true), QDateTime::currentDateTime().addSecs(30));
        return taken;
    };

    const DropboxLink::Result result = DropboxLink::apply(false, hooks);

    QCOMPARE(result.outcome, DropboxLink::Outcome::Unlinked);
    QVERIFY2(!result.kept.told.contains(QLatin1String("The library from Dropbox was then saved in its place")),
             qPrintable(result.kept.told));
    QVERIFY2(result.kept.told.contains(QLatin1String("A library saved there meanwhile was read first")),
             qPrintable(result.kept.told));
    // Nothing is lost: the kept file holds the library that was at home, the file there the one
    // that landed, which is open, and Dropbox's is as it was.
    const QStringList kept = keptFiles();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(fileBytes(QDir(Paths::prefsDir()).filePath(kept.first())), localBefore);
    QCOMPARE(domainNames(libraryOnDisk(localFile)->domains), domainNames(landed));
    QCOMPARE(domainNames(w), domainNames(landed));
    QCOMPARE(fileBytes(dropboxFile()), dropboxBefore);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
}

void TestDropboxUnlink::testHomeEditsBetweenTwoLinksAreKept()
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

void TestDropboxUnlink::testUnlinkComparesShortcutsAndSettings_data()
{
    // The library on this computer holds the same domains and groups as the one in Dropbox, field
    // for field; it differs in one shortcut or setting kept in the library file.
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("named"); // empty: replaced, nothing kept, nothing said
    QTest::newRow("the same everything") << "same" << QString();
    QTest::newRow("a shortcut more in Dropbox") << "more in Dropbox" << QString();
    QTest::newRow("a DNS shortcut more at home") << "DNS" << "ns1.home-only.example";
    QTest::newRow("a login kind more at home") << "login" << "HomeOnlyLogin";
    QTest::newRow("another alarm e-mail at home") << "alarm e-mail" << "the alarm e-mail";
    QTest::newRow("the access lock on at home") << "lock" << "the access lock";
    QTest::newRow("another access-lock password at home") << "password" << "the access lock's password";
}

void TestDropboxUnlink::testUnlinkComparesShortcutsAndSettings()
{
    // Unticking "Link to Dropbox" saves the library from Dropbox at home over the file there only
    // when that file holds nothing else; otherwise what only it held is still in a file, the one
    // the message names, and the message says what it was.
    QFETCH(QString, home);
    QFETCH(QString, named);
    const QString homeSecret = QStringLiteral("HomeSecret");
    const QString dropboxSecret = QStringLiteral("Secret");
    const bool lockedInDropbox = home == QLatin1String("password");
    const Settings settings = [&](LibraryData& data, bool atHome) {
        data.DNS << QStringLiteral("ns1.both.example");
        data.logins << QStringLiteral("WordPress");
        data.alarmEmail = QStringLiteral("alarm@both.example");
        if (lockedInDropbox) {
            data.restrictAccess = true;
            data.restrictPassword = PasswordHash::hash(atHome ? homeSecret : dropboxSecret);
        }
        if (!atHome && home == QLatin1String("more in Dropbox"))
            data.DNS << QStringLiteral("ns1.dropbox-only.example");
        if (!atHome)
            return;
        if (home == QLatin1String("DNS"))
            data.DNS << QStringLiteral("ns1.home-only.example");
        if (home == QLatin1String("login"))
            data.logins << QStringLiteral("HomeOnlyLogin");
        if (home == QLatin1String("alarm e-mail"))
            data.alarmEmail = QStringLiteral("alarm@home-only.example");
        if (home == QLatin1String("lock")) {
            data.restrictAccess = true;
            data.restrictPassword = PasswordHash::hash(homeSecret);
        }
    };
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    const QByteArray localBefore = linkedWith(*m_home, alphaAndBravo(), alphaAndBravo(), {}, {}, settings);
    const QByteArray dropboxBefore = fileBytes(dropboxFile());
    // The library in Dropbox locked: at the start, and when the unlink reads the library saved at home.
    LoginDriver driver({LoginDriver::type(dropboxSecret), LoginDriver::type(dropboxSecret)});
    winMain* w = m_start.open();
    m_window = w;
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Loaded);
    QVERIFY(!w->isLocked());

    closePrefsLinked(false);

    QVERIFY(!w->isLocked());
    QVERIFY(!w->useDropbox);
    QVERIFY(!QFileInfo::exists(Paths::dropboxMarkerFile()));
    // The library saved at home is the one from Dropbox, whichever way.
    const auto saved = libraryOnDisk(localFile);
    QVERIFY(saved);
    const auto fromDropbox = LibraryFile::read(dropboxBefore, BlowfishCipher(AppConfig::libraryKey()));
    QCOMPARE(saved->DNS, fromDropbox->DNS);
    QCOMPARE(saved->logins, fromDropbox->logins);
    QCOMPARE(saved->alarmEmail, fromDropbox->alarmEmail);
    QCOMPARE(saved->restrictAccess, fromDropbox->restrictAccess);
    QString keptFile;
    checkWhatWasKept(named, localBefore, &keptFile);
    if (QTest::currentTestFailed() || keptFile.isEmpty())
        return;
    // What only the library at home held is in a file still: the one the message names.
    const auto there = libraryOnDisk(keptFile);
    QVERIFY(there);
    if (home == QLatin1String("DNS"))
        QVERIFY(there->DNS.contains(QStringLiteral("ns1.home-only.example")));
    if (home == QLatin1String("login"))
        QVERIFY(there->logins.contains(QStringLiteral("HomeOnlyLogin")));
    if (home == QLatin1String("alarm e-mail"))
        QCOMPARE(there->alarmEmail, QStringLiteral("alarm@home-only.example"));
    if (home == QLatin1String("lock") || home == QLatin1String("password")) {
        QVERIFY(there->restrictAccess);
        QVERIFY(PasswordHash::verify(homeSecret, there->restrictPassword));
    }
    // The message does not give the password away.
    const QString said = UserMessages::lastShown().explanation;
    QVERIFY2(!said.contains(homeSecret) && !said.contains(QStringLiteral("pbkdf2")), qPrintable(said));
}

void TestDropboxUnlink::testFailedUnlinkOnAFullDiskStaysLinked_data()
{
    QTest::addColumn<bool>("sameAtHome"); // false: the library at home is to be kept beside first
    // Larger than what removing the small marker file frees on that disk, or not.
    QTest::addColumn<bool>("large");
    QTest::newRow("a small other library at home") << false << false;
    QTest::newRow("a large other library at home: its copy cannot be kept") << false << true;
    QTest::newRow("the same large library at home: its save fails") << true << true;
}

void TestDropboxUnlink::testFailedUnlinkOnAFullDiskStaysLinked()
{
    // The preferences folder on a disk that is full when "Link to Dropbox" is unticked: the library
    // cannot be saved there, and the message says it stays in Dropbox. So it does: the marker is
    // there, the title says so, the next save goes to Dropbox once there is space again, and nothing
    // the unlink did in the preferences folder is taken for another computer's change.
    QFETCH(bool, sameAtHome);
    QFETCH(bool, large);
    QVERIFY(QDir().mkpath(Paths::prefsDir()));
    SmallDisk disk(Paths::prefsDir(), 256 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.error()));
    QList<qvryDomain> dropbox = alphaAndBravo();
    if (large)
        ::named(dropbox, QStringLiteral("d-bravo.com"))->notes = QString(3 * 4096, QLatin1Char('n'));
    QList<qvryDomain> local = dropbox;
    if (!sameAtHome)
        ::named(local, QStringLiteral("d-alpha.com"))->notes = HomeEdit;
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    const QByteArray localBefore = linkedWith(*m_home, local, dropbox);
    winMain* w = m_start.open();
    m_window = w;
    LibraryWatcher watcher;
    w->run().watch(&watcher);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(w->windowTitle(), QStringLiteral("Quillory [Dropbox]"));
    QVERIFY(disk.fill());

    closePrefsLinked(false);
    QVERIFY(questionsAnswered());

    // One refusal, told once: no box of the save before it, no question in the notices.
    QVERIFY2(titlesShown() == QStringList{DropboxLink::failureTitle()}, qPrintable(titlesShown().join(" | ")));
    const UserMessages::Shown shown = UserMessages::lastShown();
    QVERIFY2(shown.explanation.contains(QStringLiteral("so it stays in Dropbox")), qPrintable(shown.explanation));
    QVERIFY2(shown.explanation.contains(QStringLiteral("No space left on device")), qPrintable(shown.explanation));
    QVERIFY(QFileInfo::exists(Paths::dropboxMarkerFile()));
    QVERIFY(w->useDropbox);
    QCOMPARE(w->windowTitle(), QStringLiteral("Quillory [Dropbox]"));
    QCOMPARE(fileBytes(localFile), localBefore);
    for (const QString& kept : keptFiles())
        QVERIFY2(shown.explanation.contains(kept), qPrintable(shown.explanation));
    watcher.check();
    QCOMPARE(w->library().myDomains.mid(1), dropbox);

    // Space again: the next save goes where the message said, and the library at home stays as it was.
    QVERIFY(QFile::remove(QDir(Paths::prefsDir()).filePath(QStringLiteral("filler"))));
    addDomain(w, QStringLiteral("after.example"));
    QVERIFY(w->_fileSave_Action());
    QVERIFY(domainNames(libraryOnDisk(dropboxFile())->domains).contains(QStringLiteral("after.example")));
    QCOMPARE(fileBytes(localFile), localBefore);
    watcher.check();
    QVERIFY2(!titlesShown().contains(UnsavedChangesKeeper::noticeTitle()), qPrintable(titlesShown().join(" | ")));
    QCOMPARE(domainNames(w), domainNames(dropbox) << QStringLiteral("after.example"));
    QVERIFY(w->useDropbox);
}

void TestDropboxUnlink::testUnlinkRefusedOverWhatIsNoLibraryFileAtHome_data()
{
    QTest::addColumn<QString>("atHome"); // what stands in the place of the library file on this computer
    QTest::addColumn<bool>("readFromDropbox"); // the start read a library in Dropbox
    QTest::newRow("a folder at home") << "folder" << true;
    QTest::newRow("a folder at home, no library read from Dropbox") << "folder" << false;
    QTest::newRow("a named pipe at home") << "pipe" << true;
}

void TestDropboxUnlink::testUnlinkRefusedOverWhatIsNoLibraryFileAtHome()
{
    // Something that is no file stands where the unlink would save the library on this computer:
    // nothing can be read from it nor saved over it. The unlink is refused in one message, and the
    // program stays linked as that message says: no question about reading that place, nothing of
    // another computer, and the next save goes into Dropbox, saying nothing more.
    QFETCH(QString, atHome);
    QFETCH(bool, readFromDropbox);
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    linkedWith(*m_home, alphaAndBravo(), readFromDropbox ? alphaAndBravo() : QList<qvryDomain>());
    QVERIFY(QFile::remove(localFile));
    std::unique_ptr<NamedPipe> pipe;
    if (atHome == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(localFile));
    } else {
        pipe = std::make_unique<NamedPipe>(localFile);
        QVERIFY(pipe->made());
    }
    winMain* w = m_start.open();
    m_window = w;
    LibraryWatcher watcher;
    w->run().watch(&watcher);
    QCOMPARE(w->run().lastLoad().status, readFromDropbox ? LoadStatus::Loaded : LoadStatus::FirstRun);
    addDomain(w, QStringLiteral("typed.example"));
    UserMessages::clearShown();

    closePrefsLinked(false);
    QVERIFY(questionsAnswered());
    watcher.check();

    QVERIFY2(titlesShown() == QStringList{DropboxLink::failureTitle()}, qPrintable(titlesShown().join(" | ")));
    const QString said = UserMessages::lastShown().explanation;
    QVERIFY2(said.contains(QDir::toNativeSeparators(localFile)) && said.contains(FileReader::notRegularFile())
                 && said.contains(QStringLiteral("stays in Dropbox")),
             qPrintable(said));
    QCOMPARE(UserMessages::questionsWaiting(), 0);
    QVERIFY(w->useDropbox);
    QVERIFY(QFileInfo::exists(Paths::dropboxMarkerFile()));
    QVERIFY(!w->run().store().savingBlocked());
    if (pipe)
        QVERIFY(!pipe->stuck());

    // Saved into Dropbox, as said: the library open here, what was typed with it.
    QVERIFY(w->_fileSave_Action());
    watcher.check();
    QVERIFY2(titlesShown() == QStringList{DropboxLink::failureTitle()}, qPrintable(titlesShown().join(" | ")));
    QVERIFY(domainNames(libraryOnDisk(dropboxFile())->domains).contains(QStringLiteral("typed.example")));
    QCOMPARE(domainNames(w).contains(QStringLiteral("typed.example")), true);
    QCOMPARE(QFileInfo(localFile).isDir(), atHome == QLatin1String("folder"));
    QVERIFY(sideFileIn(Paths::prefsDir()).isEmpty());
}

void TestDropboxUnlink::testUnlinkSaysWhatIsInEachPlace_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("typed");     // a domain added before the unlink
    QTest::addColumn<QString>("title"); // of the one message the unlink shows; empty: none
    QTest::addColumn<int>("sideFiles");  // in the preferences folder afterwards
    // The library in Dropbox turned into bytes that cannot be read while the program ran: kept
    // read-only, the library open here is in a side file already. The unlink saves it on this
    // computer, where its own file held it: nothing is said, no second side file is written, and
    // the quit after it keeps nothing more.
    QTest::newRow("Dropbox file turned unreadable, nothing typed") << "turned unreadable" << false << QString() << 1;
    QTest::newRow("Dropbox file turned unreadable, a domain typed") << "turned unreadable" << true << QString() << 1;
    // A start that read no library from Dropbox, and bytes that cannot be read on this computer:
    // they are no library to open, nor one that "could not be read" in the library's place. Kept
    // aside, as after any other start, and the library open here saved there.
    QTest::newRow("no library read from Dropbox, bytes at home, a domain typed")
        << "bytes at home" << true << DropboxLink::keptTitle(true) << 0;
    // The start found bytes in Dropbox: the library on this computer is opened, what was open here
    // named in the side file the read-only run kept it in, and nothing is said of a library in
    // Dropbox, for there is none.
    QTest::newRow("unreadable in Dropbox from the start, a domain typed")
        << "unreadable from the start" << true << DropboxLink::localLibraryOpened().title << 1;
}

void TestDropboxUnlink::testUnlinkSaysWhatIsInEachPlace()
{
    QFETCH(QString, setUp);
    QFETCH(bool, typed);
    QFETCH(QString, title);
    QFETCH(int, sideFiles);
    const QString localFile = Paths::libraryFileIn(Paths::prefsDir());
    const QByteArray unreadable(300, '\x9c');
    const auto writeOver = [this](const QString& path, const QByteArray& bytes) {
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(path), bytes);
    };
    linkedWith(*m_home, alphaAndBravo(), setUp == QLatin1String("bytes at home") ? QList<qvryDomain>() : alphaAndBravo());
    if (setUp == QLatin1String("bytes at home"))
        writeOver(localFile, unreadable);
    if (setUp == QLatin1String("unreadable from the start"))
        writeOver(dropboxFile(), unreadable);
    winMain* w = m_start.open();
    m_window = w;
    Globals::timeOutWait = 12.0; // as the preferences would close with after a start that read nothing
    LibraryWatcher watcher;
    w->run().watch(&watcher);
    if (setUp == QLatin1String("turned unreadable")) {
        writeOver(dropboxFile(), unreadable);
        watcher.check();
    }
    QVERIFY(questionsAnswered()); // "Keep Working Read-Only", the default
    if (typed)
        addDomain(w, QStringLiteral("typed.example"));
    w->tmrWrite_Action();
    const QStringList inMemory = domainNames(w);
    UserMessages::clearShown();
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No library file on disk can be read")));

    closePrefsLinked(false);
    QVERIFY(questionsAnswered());

    QCOMPARE(titlesShown(), title.isEmpty() ? QStringList() : QStringList{title});
    for (const UserMessages::Shown& shown : UserMessages::shown()) {
        QVERIFY2(!shown.explanation.contains(QStringLiteral("had not saved")), qPrintable(shown.explanation));
        QVERIFY2(!shown.explanation.contains(QStringLiteral("The library in Dropbox")), qPrintable(shown.explanation));
    }
    QCOMPARE(UserMessages::questionsWaiting(), 0);
    QVERIFY(!w->useDropbox);
    const QStringList side =
        QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files);
    QCOMPARE(side.size(), sideFiles);
    for (const QString& name : side)
        if (!title.isEmpty())
            QVERIFY2(UserMessages::lastShown().explanation.contains(name), qPrintable(UserMessages::lastShown().explanation));
    if (setUp == QLatin1String("unreadable from the start")) {
        // The library on this computer is open; what was open here is in the side file named.
        QCOMPARE(domainNames(w), domainNames(alphaAndBravo()));
        QVERIFY(domainNames(libraryOnDisk(QDir(Paths::prefsDir()).filePath(side.first()))->domains)
                    .contains(QStringLiteral("typed.example")));
    } else {
        // What was open here is saved on this computer.
        QCOMPARE(domainNames(w), inMemory);
        QCOMPARE(domainNames(libraryOnDisk(localFile)->domains), inMemory);
    }
    if (setUp == QLatin1String("bytes at home")) {
        const QStringList kept = keptFiles();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fileBytes(QDir(Paths::prefsDir()).filePath(kept.first())), unreadable);
    }
    // A file that can be read holds the library: the quit keeps nothing more, and logs nothing of it.
    UserMessages::clearShown();
    QVERIFY(!w->Event_CancelClose(true));
    QCOMPARE(titlesShown(), QStringList());
    QCOMPARE(QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files),
             side);
}

QTEST_MAIN(TestDropboxUnlink)
#include "TestDropboxUnlink.moc"
