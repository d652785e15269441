#include "TestwinMainRunFixture.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/ShellCommands.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/FileDialogs.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"
#include "support/FakeClock.h"
#include "support/NamedPipe.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

// What can stand in the library file's place.
enum class Place
{
    Own,    // the bytes this program saved last, put back as a new file
    Other,  // another computer's library, which can be read and holds none of ours
    Bytes,  // bytes that cannot be read as a library
    Empty,  // an empty file
    Folder,
    Pipe,   // a named pipe nobody writes to
    None
};

const QList<std::pair<const char*, Place>> Places = {
    {"own", Place::Own},     {"other", Place::Other}, {"bytes", Place::Bytes}, {"empty", Place::Empty},
    {"folder", Place::Folder}, {"pipe", Place::Pipe}, {"none", Place::None},
};

const QString Alpha = QStringLiteral("alpha.example");
const QString Beta = QStringLiteral("beta.example");
const QString Typed = QStringLiteral("typed.example");
const QString Renamed = QStringLiteral("renamed.example");

// What the preferences folder takes.
enum class Folder
{
    Writable,
    ReadOnly, // a sync client still writes into it by another way
    Full
};

bool readable(Place place)
{
    return place == Place::Own || place == Place::Other;
}

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Folder)

// Every pair of what can stand in the library file's place: the first seen by the program (the
// watcher's look, the read's question left as it is: read-only), the second landing just before
// the user acts. Whatever the pair, every domain the user saw is afterwards in a file that can be
// read (the library file, or the one side file the act wrote), another computer's library that
// landed is never written over, and nothing is asked where everything could be kept.
class TestLibraryFileTransitions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testEndKeepsWhatNoFileHolds_data();
    void testEndKeepsWhatNoFileHolds();
    void testSaveOrAutosaveKeepsWhatNoFileHolds_data();
    void testSaveOrAutosaveKeepsWhatNoFileHolds();
    void testOwnFileBackTakesTheQuestionBack_data();
    void testOwnFileBackTakesTheQuestionBack();
    void testBackupCopiesWhatStandsThereOnceAnswered_data();
    void testBackupCopiesWhatStandsThereOnceAnswered();
    void testActsWhereThePreferencesFolderTakesNothing_data();
    void testActsWhereThePreferencesFolderTakesNothing();
    void testNewLibraryKeepsWhatNoFileHolds_data();
    void testNewLibraryKeepsWhatNoFileHolds();
    void testOneSideFileForEveryKeep_data();
    void testOneSideFileForEveryKeep();

private:
    // The window with alpha and beta saved, watched by a watcher whose looks the test runs.
    winMain* openSaved();
    // Puts what is named in the library file's place, in place of what was there (through the way
    // a sync client has in where the folder refuses this program).
    void put(Place place);
    // The same with the preferences folder as named from then on; null (with why) where it cannot
    // be made so.
    winMain* openSavedIn(Folder folder, QString* cannot);
    // The side files in the preferences and home folders.
    static QStringList sideFiles();
    // The names of the domains in every readable file among these (the library file and side files).
    static QSet<QString> namesIn(const QStringList& files);
    // Drives the first state and what the user typed; returns the names the user sees now.
    void reachFirstState(winMain* w, Place first, const QString& typed, QStringList* seen);
    void verifyKept(const QStringList& seen, const QString& typed, Place first, Place second, const QStringList& before);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<LibraryWatcher> m_watcher;
    std::unique_ptr<NamedPipe> m_pipe;
    std::unique_ptr<ReadOnlyFolder> m_readOnly;
    std::unique_ptr<SmallDisk> m_disk;
    QString m_landingDir; // where files land in the preferences folder (empty: there itself)
    RunStart m_start;
    QList<QPointer<winMain>> m_windows;
    QByteArray m_ours;
    QByteArray m_otherLanded; // the last other library put in place
    QString m_otherName;      // its one domain
    int m_landings = 0;
};

void TestLibraryFileTransitions::init()
{
    // Nothing here is written in place: a file that reads short is what it is at the first look.
    winMainRun::pauseBetweenLooksMs = 0;
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    m_landings = 0;
    m_otherLanded.clear();
    m_otherName.clear();
    UserMessages::clearShown();
}

void TestLibraryFileTransitions::cleanup()
{
    for (const QPointer<winMain>& w : m_windows)
        delete w.data();
    m_windows.clear();
    m_watcher.reset();
    m_pipe.reset();
    m_readOnly.reset();
    m_disk.reset();
    m_landingDir.clear();
    m_clock.reset();
    m_home.reset();
}

winMain* TestLibraryFileTransitions::openSaved()
{
    winMain* w = m_start.open();
    m_windows << w;
    addDomain(w, Alpha);
    addDomain(w, Beta);
    w->tmrWrite_Action();
    m_ours = fileBytes(Paths::libraryFile());
    m_watcher = std::make_unique<LibraryWatcher>([] { return Paths::libraryDir(); });
    w->run().watch(m_watcher.get());
    return w;
}

winMain* TestLibraryFileTransitions::openSavedIn(Folder folder, QString* cannot)
{
    if (folder == Folder::Full) {
        // A small disk of its own, on which the library is saved first.
        Paths::ensurePrefsDir();
        m_disk = std::make_unique<SmallDisk>(Paths::prefsDir(), 1 << 20);
        if (!m_disk->mounted()) {
            *cannot = m_disk->error();
            return nullptr;
        }
    }
    winMain* w = openSaved();
    if (folder == Folder::ReadOnly) {
        m_landingDir = m_home->filePath(QStringLiteral("sync-client"));
        m_readOnly = std::make_unique<ReadOnlyFolder>(Paths::prefsDir(), m_landingDir);
        if (!m_readOnly->mounted()) {
            *cannot = m_readOnly->error();
            return nullptr;
        }
    }
    if (folder == Folder::Full && !m_disk->fill()) {
        *cannot = QStringLiteral("the preferences folder could not be filled");
        return nullptr;
    }
    return w;
}

void TestLibraryFileTransitions::put(Place place)
{
    const QString path =
        m_landingDir.isEmpty() ? Paths::libraryFile() : QDir(m_landingDir).filePath(Paths::LibraryFileName);
    const QDateTime when = QDateTime::currentDateTime().addSecs(++m_landings);
    // A full disk takes what lands: the sync client makes room, and the disk is full again after.
    const QString filler = QDir(Paths::prefsDir()).filePath(QStringLiteral("filler"));
    const bool full = m_disk && QFile::remove(filler);
    const auto fullAgain = qScopeGuard([this, full] {
        if (full)
            m_disk->fill();
    });
    if (QFileInfo(path).isDir())
        QVERIFY(QDir(path).removeRecursively());
    m_pipe.reset();
    QFile::remove(path);
    const auto land = [&path, &when](const QByteArray& bytes) {
        const QString incoming = path + QStringLiteral(".incoming");
        QFile f(incoming);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
        QVERIFY(f.flush());
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(QFile::rename(incoming, path));
    };
    switch (place) {
    case Place::Own:
        land(m_ours);
        break;
    case Place::Other: {
        LibraryData data = LibraryData::fromCurrent(DomainLibrary{});
        data.domains = {qvryDomain{}};
        qvryDomain d;
        d.name = m_otherName = QStringLiteral("other%1.example").arg(m_landings);
        d.id = QStringLiteral("9%1").arg(m_landings);
        d.active = true;
        data.domains.append(d);
        m_otherLanded = LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()));
        land(m_otherLanded);
        break;
    }
    case Place::Bytes:
        land("\x05not a library " + QByteArray::number(m_landings));
        break;
    case Place::Empty:
        land(QByteArray());
        break;
    case Place::Folder:
        QVERIFY(QDir().mkpath(path));
        break;
    case Place::Pipe:
        m_pipe = std::make_unique<NamedPipe>(path);
        QVERIFY(m_pipe->made());
        break;
    case Place::None:
        break;
    }
}

QStringList TestLibraryFileTransitions::sideFiles()
{
    QStringList found;
    for (const QString& dir : {Paths::prefsDir(), Paths::homeDir()})
        for (const QString& name :
             QDir(dir).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files, QDir::Name))
            found << QDir(dir).filePath(name);
    return found;
}

QSet<QString> TestLibraryFileTransitions::namesIn(const QStringList& files)
{
    QSet<QString> names;
    for (const QString& file : files)
        if (QFileInfo(file).isFile())
            if (const auto data = libraryOnDisk(file))
                for (const QString& name : domainNames(data->domains))
                    names.insert(name);
    return names;
}

void TestLibraryFileTransitions::reachFirstState(winMain* w, Place first, const QString& typed, QStringList* seen)
{
    put(first);
    // The watcher looks, from the event loop once the set-up's own acts are answered, and what it
    // found is read or asked about; the question, left as it is, keeps the library read-only.
    QTRY_VERIFY_WITH_TIMEOUT(!KeyboardActivity::answeringTheUser(), 5000);
    m_watcher->check();
    questionsAnswered();
    // What the program last read as a library is its own from now on.
    if (first == Place::Other)
        m_ours = m_otherLanded;
    if (typed == QLatin1String("a domain"))
        addDomain(w, Typed);
    else if (typed == QLatin1String("a name open"))
        QVERIFY(typeNameLeftOpen(w, false, Renamed));
    *seen = domainNames(w);
}

void TestLibraryFileTransitions::verifyKept(
    const QStringList& seen, const QString& typed, Place first, Place second, const QStringList& before)
{
    // Written by this act: at most one.
    QStringList written = sideFiles();
    for (const QString& old : before)
        written.removeAll(old);
    QVERIFY2(written.size() <= 1, qPrintable(written.join(u'|')));
    QSet<QString> kept = namesIn(QStringList{Paths::libraryFile()} + sideFiles());
    // A library that replaces one the program knew as a library is that one in a newer form:
    // only what was typed since it was read must be kept then.
    const bool newerForm = second == Place::Other && readable(first);
    QStringList mustKeep = newerForm ? QStringList() : seen;
    // Another computer's library that landed is never lost either.
    if (second == Place::Other)
        mustKeep << m_otherName;
    if (typed == QLatin1String("a domain"))
        mustKeep << Typed;
    if (typed == QLatin1String("a name open")) {
        mustKeep << Renamed;
        // The name typed over stands in place of one of those seen.
        if (!newerForm && !mustKeep.isEmpty() && kept.contains(Renamed)) {
            for (const QString& name : std::as_const(mustKeep))
                if (!kept.contains(name)) {
                    mustKeep.removeOne(name);
                    break;
                }
        }
    }
    for (const QString& name : std::as_const(mustKeep))
        QVERIFY2(kept.contains(name),
                 qPrintable(QStringLiteral("%1 is in no readable file; seen %2, kept %3")
                                .arg(name, seen.join(u','), QStringList(kept.begin(), kept.end()).join(u','))));
}

void TestLibraryFileTransitions::testEndKeepsWhatNoFileHolds_data()
{
    QTest::addColumn<Place>("first");  // seen by the program
    QTest::addColumn<Place>("second"); // landed just before the end
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("end");
    for (const auto& [firstName, first] : Places)
        for (const auto& [secondName, second] : Places)
            for (const char* typed : {"nothing", "a domain", "a name open"})
                for (const char* end : {"Ctrl+Q", "the close box", "SIGTERM"})
                    QTest::addRow("%s then %s, %s typed, %s", firstName, secondName, typed, end)
                        << first << second << QString::fromLatin1(typed) << QString::fromLatin1(end);
}

void TestLibraryFileTransitions::testEndKeepsWhatNoFileHolds()
{
    QFETCH(Place, first);
    QFETCH(Place, second);
    QFETCH(QString, typed);
    QFETCH(QString, end);
    winMain* w = openSaved();
    QStringList seen;
    reachFirstState(w, first, typed, &seen);
    if (QTest::currentTestFailed())
        return;
    put(second);
    const QStringList before = sideFiles();
    const qsizetype shownBefore = UserMessages::shown().size();
    bool ended = false;
    if (end == QLatin1String("Ctrl+Q")) {
        ended = !w->Event_CancelClose(true);
    } else if (end == QLatin1String("the close box")) {
        ended = !w->Event_CancelClose(false) && m_start.quits == 1;
    } else {
        UserMessages::endWithoutWaiting();
        ended = w->run().endSession();
        UserMessages::showMessagesAgain();
    }
    // Every end here could keep what it had to: it ends without a question.
    for (qsizetype i = shownBefore; i < UserMessages::shown().size(); ++i)
        QVERIFY2(UserMessages::shown().at(i).buttons.isEmpty(),
                 qPrintable(UserMessages::shown().at(i).title + QStringLiteral(": ") + UserMessages::shown().at(i).explanation));
    QVERIFY(ended);
    verifyKept(seen, typed, first, second, before);
    if (QTest::currentTestFailed())
        return;
    // An end reads nothing: another computer's library that landed stays as it came.
    if (second == Place::Other)
        QCOMPARE(fileBytes(Paths::libraryFile()), m_otherLanded);
    // What cannot be read stays as it came.
    if (second == Place::Folder)
        QVERIFY(QFileInfo(Paths::libraryFile()).isDir());
    if (m_pipe)
        QVERIFY(!m_pipe->stuck());
}

void TestLibraryFileTransitions::testSaveOrAutosaveKeepsWhatNoFileHolds_data()
{
    QTest::addColumn<Place>("first");
    QTest::addColumn<Place>("second");
    QTest::addColumn<QString>("act");
    for (const auto& [firstName, first] : Places)
        for (const auto& [secondName, second] : Places)
            for (const char* act : {"Ctrl+S", "the autosave"})
                QTest::addRow("%s then %s, %s", firstName, secondName, act)
                    << first << second << QString::fromLatin1(act);
}

void TestLibraryFileTransitions::testSaveOrAutosaveKeepsWhatNoFileHolds()
{
    // The run goes on after the act, and may be killed at any moment after it: what the user typed
    // is in a readable file by then, the library file or the one side file.
    QFETCH(Place, first);
    QFETCH(Place, second);
    QFETCH(QString, act);
    winMain* w = openSaved();
    QStringList seen;
    reachFirstState(w, first, QStringLiteral("a domain"), &seen);
    if (QTest::currentTestFailed())
        return;
    put(second);
    const QStringList before = sideFiles();
    if (act == QLatin1String("Ctrl+S"))
        w->_fileSave_Action();
    else
        w->tmrWrite_Action();
    questionsAnswered();
    // A save answered by reading what landed may have read it: what it read is the library now,
    // and what was there before is kept.
    verifyKept(seen, QStringLiteral("a domain"), first, second, before);
    if (QTest::currentTestFailed())
        return;
    // Nothing that cannot be read is written over, nor anything taken for ours that is not.
    if (second == Place::Folder)
        QVERIFY(QFileInfo(Paths::libraryFile()).isDir());
    if (second == Place::Bytes || second == Place::Empty)
        QVERIFY(!libraryOnDisk());
}

void TestLibraryFileTransitions::testOwnFileBackTakesTheQuestionBack_data()
{
    QTest::addColumn<Place>("first");
    QTest::addColumn<QString>("act");
    for (const auto& [name, place] : Places)
        if (!readable(place) && place != Place::None)
            for (const char* act : {"Ctrl+S", "the autosave", "the watcher"})
                QTest::addRow("%s, %s", name, act) << place << QString::fromLatin1(act);
}

void TestLibraryFileTransitions::testOwnFileBackTakesTheQuestionBack()
{
    // What cannot be read comes, the read asks; then this program's own file is back: whichever
    // notices it first, the question goes (it would say "nothing will be saved over it" of a file
    // the library is saved into), what was typed is saved into the file, and no side file is
    // written for it.
    QFETCH(Place, first);
    QFETCH(QString, act);
    winMain* w = openSaved();
    put(first);
    QTRY_VERIFY_WITH_TIMEOUT(!KeyboardActivity::answeringTheUser(), 5000);
    m_watcher->check();
    const QString title = QStringLiteral("The Domain Library Could Not Be Read");
    QCOMPARE(titlesShown().count(title), 1);
    addDomain(w, Typed);
    put(Place::Own);
    if (act == QLatin1String("Ctrl+S"))
        w->_fileSave_Action();
    else if (act == QLatin1String("the autosave"))
        w->tmrWrite_Action();
    else
        m_watcher->check();
    w->tmrWrite_Action();
    const auto data = libraryOnDisk();
    QVERIFY(data);
    QCOMPARE(domainNames(data->domains), (QStringList{Alpha, Beta, Typed}));
    QCOMPARE(sideFiles(), QStringList());
    // The question is gone: nothing answers it later, and no "Start a New Library" can come.
    QVERIFY(questionsAnswered());
    QCOMPARE(answersTo(title), QStringList{QString()});
    QVERIFY(!titlesShown().contains(QStringLiteral("A New Library Was Started")));
}

void TestLibraryFileTransitions::testBackupCopiesWhatStandsThereOnceAnswered_data()
{
    QTest::addColumn<Place>("landing"); // while the Replace box is up
    QTest::addColumn<QString>("holds"); // the domain the backup must hold
    QTest::addColumn<QString>("told");  // the title said after it, empty: none
    QTest::newRow("another computer's save") << Place::Other << QStringLiteral("other1.example") << QString();
    QTest::newRow("bytes that cannot be read") << Place::Bytes << Alpha
                                               << QStringLiteral("The Backup Holds the Library Open Here");
    QTest::newRow("the file gone") << Place::None << Alpha << QStringLiteral("The Backup Holds the Library Open Here");
    QTest::newRow("nothing") << Place::Own << Alpha << QString();
}

void TestLibraryFileTransitions::testBackupCopiesWhatStandsThereOnceAnswered()
{
    // Backup Domain Library looks at the library file again once the folder is chosen and the
    // Replace box answered: what came meanwhile is what it copies, and its words say so.
    QFETCH(Place, landing);
    QFETCH(QString, holds);
    QFETCH(QString, told);
    winMain* w = openSaved();
    const QString folder = m_home->filePath(QStringLiteral("Backups"));
    QVERIFY(QDir().mkpath(folder));
    const QString backup = QDir(folder).filePath(Paths::LibraryFileName);
    QFile old(backup);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    UserMessages::clearShown();
    FileDialogs::queueAnswer(folder);
    UserMessages::queueAnswer(QStringLiteral("&Replace"));
    UserMessages::whileNextQuestionOpen([this, landing] { put(landing); });
    MainWindowLink link = mainWindowAppLink();
    link.window = w;
    QVERIFY(ShellCommands::backupDomainLibrary(link.window, link.hasUnsavedChanges(), link.saveLibrary,
                                               link.libraryInMemory));
    const auto data = libraryOnDisk(backup);
    QVERIFY(data);
    QVERIFY2(domainNames(data->domains).contains(holds), qPrintable(domainNames(data->domains).join(u',')));
    const QString last = UserMessages::lastShown().title;
    QCOMPARE(last == QLatin1String("A Backup Already Exists") ? QString() : last, told);
    if (!told.isEmpty()) {
        const QString said = UserMessages::lastShown().explanation;
        QVERIFY2(said.contains(landing == Place::None ? QStringLiteral("There is no library file")
                                                      : QStringLiteral("could not be read")),
                 qPrintable(said));
    }
}

void TestLibraryFileTransitions::testActsWhereThePreferencesFolderTakesNothing_data()
{
    QTest::addColumn<Folder>("folder");
    QTest::addColumn<Place>("first");
    QTest::addColumn<Place>("second");
    QTest::addColumn<QString>("act");
    for (const auto& [folderName, folder] : {std::pair{"read-only", Folder::ReadOnly}, std::pair{"full", Folder::Full}})
        for (const auto& [firstName, first] : Places)
            for (const auto& [secondName, second] : Places)
                for (const char* act : {"Ctrl+Q", "the autosave"})
                    QTest::addRow("%s folder, %s then %s, %s", folderName, firstName, secondName, act)
                        << folder << first << second << QString::fromLatin1(act);
}

void TestLibraryFileTransitions::testActsWhereThePreferencesFolderTakesNothing()
{
    // The preferences folder takes no file (read-only, or its disk full) while files still land in
    // it: what no file there holds goes to the home folder, by the quit or by the autosave (after
    // which the program may be killed), and the texts name the folder it went to.
    QFETCH(Folder, folder);
    QFETCH(Place, first);
    QFETCH(Place, second);
    QFETCH(QString, act);
    QString cannot;
    winMain* w = openSavedIn(folder, &cannot);
    if (!w)
        QSKIP(qPrintable(cannot));
    QStringList seen;
    reachFirstState(w, first, QStringLiteral("a domain"), &seen);
    if (QTest::currentTestFailed())
        return;
    put(second);
    const QStringList before = sideFiles();
    const qsizetype shownBefore = UserMessages::shown().size();
    if (act == QLatin1String("Ctrl+Q")) {
        // Kept at home where nothing else could keep it: the quit asks nothing.
        QVERIFY(!w->Event_CancelClose(true));
    } else {
        w->tmrWrite_Action();
        questionsAnswered();
    }
    verifyKept(seen, QStringLiteral("a domain"), first, second, before);
    if (QTest::currentTestFailed())
        return;
    // No text names the preferences folder as the place of a side file that is not there.
    for (qsizetype i = shownBefore; i < UserMessages::shown().size(); ++i) {
        const QString said = UserMessages::shown().at(i).explanation;
        QVERIFY2(!said.contains(QDir::toNativeSeparators(QDir(Paths::prefsDir()).filePath(
                     Paths::LibraryFileName + QStringLiteral(".unsaved-")))),
                 qPrintable(said));
    }
}

void TestLibraryFileTransitions::testNewLibraryKeepsWhatNoFileHolds_data()
{
    QTest::addColumn<Folder>("folder");
    QTest::addColumn<Place>("first");  // asked about
    QTest::addColumn<Place>("second"); // landed while the confirmation is up
    for (const auto& [folderName, folder] : {std::pair{"writable", Folder::Writable},
                                             std::pair{"read-only", Folder::ReadOnly}, std::pair{"full", Folder::Full}})
        for (const auto& [firstName, first] : Places)
            if (!readable(first) && first != Place::None)
                for (const auto& [secondName, second] : Places)
                    QTest::addRow("%s folder, %s then %s", folderName, firstName, secondName)
                        << folder << first << second;
}

void TestLibraryFileTransitions::testNewLibraryKeepsWhatNoFileHolds()
{
    // "Start a New Library..." on the read's question, with a domain typed meanwhile and something
    // landing while its confirmation is up: the library open here, which no file that can be read
    // holds, is kept (at home where the preferences folder takes nothing) before any new library
    // takes its place, or nothing is changed; and what is said names where it went.
    QFETCH(Folder, folder);
    QFETCH(Place, first);
    QFETCH(Place, second);
    QString cannot;
    winMain* w = openSavedIn(folder, &cannot);
    if (!w)
        QSKIP(qPrintable(cannot));
    put(first);
    UserMessages::queueAnswer(QStringLiteral("Start a New Library…"));
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    UserMessages::whileNextQuestionOpen([this, w, second] {
        // The read's question is open: the user types on, then answers it.
        addDomain(w, Typed);
        UserMessages::whileNextQuestionOpen([this, second] { put(second); });
    });
    QTRY_VERIFY_WITH_TIMEOUT(!KeyboardActivity::answeringTheUser(), 5000);
    const QStringList before = sideFiles();
    m_watcher->check();
    QVERIFY(questionsAnswered());
    QVERIFY(!answersTo(QStringLiteral("The Domain Library Could Not Be Read")).isEmpty());
    // Then the autosave, after which the program may be killed.
    w->tmrWrite_Action();
    QStringList seen{Alpha, Beta, Typed};
    QStringList written = sideFiles();
    for (const QString& old : before)
        written.removeAll(old);
    QVERIFY2(written.size() <= 1, qPrintable(written.join(u'|')));
    const QSet<QString> kept = namesIn(QStringList{Paths::libraryFile()} + sideFiles());
    // What lands while the confirmation is up (where a new library can start at all).
    if (second == Place::Other && !m_otherName.isEmpty())
        seen << m_otherName;
    for (const QString& name : std::as_const(seen))
        QVERIFY2(kept.contains(name), qPrintable(name + QStringLiteral(" is in no readable file")));
    // Every side file named is where it was said to be.
    for (const UserMessages::Shown& shown : UserMessages::shown())
        for (const QString& dir : {Paths::prefsDir(), Paths::homeDir()}) {
            const QString named = QDir::toNativeSeparators(dir) + QLatin1Char('/') + Paths::LibraryFileName
                                  + QStringLiteral(".unsaved-");
            if (shown.explanation.contains(named))
                QVERIFY2(!QDir(dir).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}).isEmpty(),
                         qPrintable(shown.explanation));
        }
}

void TestLibraryFileTransitions::testOneSideFileForEveryKeep_data()
{
    QTest::addColumn<Place>("first");
    for (const auto& [name, place] : Places)
        if (!readable(place) && place != Place::None)
            QTest::newRow(name) << place;
}

void TestLibraryFileTransitions::testOneSideFileForEveryKeep()
{
    // Read-only over what cannot be read, the autosave keeps the library in a side file; "Start a
    // New Library..." then keeps it before the new one takes its place, and the quit after. Every
    // keep goes to that one side file, written again as the library changes: the run leaves one,
    // which holds everything the user saw.
    QFETCH(Place, first);
    winMain* w = openSaved();
    put(first);
    UserMessages::queueAnswer(QStringLiteral("Start a New Library…"));
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    QStringList keptWhileReadOnly;
    UserMessages::whileNextQuestionOpen([this, w, &keptWhileReadOnly] {
        // The read's question is open: the user types, the autosave keeps it, the user types on.
        addDomain(w, Typed);
        w->tmrWrite_Action();
        keptWhileReadOnly = sideFiles();
        addDomain(w, Renamed);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!KeyboardActivity::answeringTheUser(), 5000);
    m_watcher->check();
    QVERIFY(questionsAnswered());
    QCOMPARE(keptWhileReadOnly.size(), 1);
    QVERIFY(!w->Event_CancelClose(true));

    QCOMPARE(sideFiles(), keptWhileReadOnly);
    const QSet<QString> kept = namesIn(keptWhileReadOnly);
    for (const QString& name : {Alpha, Beta, Typed, Renamed})
        QVERIFY2(kept.contains(name), qPrintable(name + QStringLiteral(" is not in the side file")));
    QString started;
    for (const UserMessages::Shown& shown : UserMessages::shown())
        if (shown.title == QLatin1String("A New Library Was Started"))
            started = shown.explanation;
    QVERIFY2(started.contains(QDir::toNativeSeparators(keptWhileReadOnly.first())), qPrintable(started));
}

QTEST_MAIN(TestLibraryFileTransitions)
#include "TestLibraryFileTransitions.moc"
