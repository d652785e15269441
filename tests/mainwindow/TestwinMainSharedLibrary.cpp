#include "TestGridFixture.h"
#include "TestwinMainRunFixture.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/ShellCommands.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/ALCalendarKit.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Clock.h"
#include "platform/CommandRouter.h"
#include "platform/FileDialogs.h"
#include "platform/KeyboardActivity.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "platform/UserMessages.h"
#include "prefs/DropboxLink.h"
#include "prefs/winPrefs.h"
#include "shortcuts/winBulkChangeDNS.h"
#include "shortcuts/winEditShortcuts.h"
#include "store/CloseRequest.h"
#include "store/Globals.h"
#include "store/LegacyConverter.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryStore.h"
#include "store/LibraryWatcher.h"
#include "store/ReLoginInterval.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/FakeClock.h"
#include "support/NamedPipe.h"
#include "support/OffscreenScreen.h"
#include "support/RenumberedFile.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <memory>
#include <optional>

namespace {

const QString Charlie = QStringLiteral("charlie.example");
const QString OurNotes = QStringLiteral("notes written here");
// The shortcut lists as saved here, and as another computer saved them next: our last entry
// dropped, one of its own added.
const QStringList OurDNS{QString(), "ns1.host.net", "ns2.host.net", "ns4.host.net"};
const QStringList TheirDNS{QString(), "ns1.host.net", "ns2.host.net", "ns3.other.net"};
const QStringList OurLogins{QString(), "cPanel", "WordPress", "Joomla"};
const QStringList TheirLogins{QString(), "cPanel", "WordPress", "OtherCMS"};

QString notesOf(const QList<qvryDomain>& domains, const QString& name)
{
    for (const qvryDomain& d : domains)
        if (d.name == name)
            return d.notes;
    return QStringLiteral("(no %1)").arg(name);
}

QString notesInFile(const QString& name)
{
    const auto data = libraryOnDisk();
    return data ? notesOf(data->domains, name) : QStringLiteral("(unreadable)");
}

// Another computer's save of the same library: what this window saved last, with charlie's notes
// (and whatever else change makes) set there.
QByteArray theirSave(const winMain* w, const QString& notes, const std::function<void(LibraryData&)>& change = {})
{
    LibraryData data = LibraryData::fromCurrent(w->library());
    for (qvryDomain& d : data.domains)
        if (d.name == Charlie)
            d.notes = notes;
    if (change)
        change(data);
    return LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()));
}

} // namespace

// One library shared with other computers through a synced folder: another computer's save that
// lands between two looks of the watcher is read before any save of ours replaces it, and a save
// never makes the synced folder itself.
class TestwinMainSharedLibrary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testOwnFileBackAfterItCouldNotBeRead_data();
    void testOwnFileBackAfterItCouldNotBeRead();
    void testSaveReadsAChangeMadeElsewhereFirst_data();
    void testSaveReadsAChangeMadeElsewhereFirst();
    void testAutosaveWaitsWhileTheNoticeIsOpen();
    void testRereadWaitsWhileTheUserTypes_data();
    void testRereadWaitsWhileTheUserTypes();
    void testNewNameIsSavedOnlyOnceEnded_data();
    void testNewNameIsSavedOnlyOnceEnded();
    void testFileCaughtHalfWritten_data();
    void testFileCaughtHalfWritten();
    void testPreferencesKeepSettingsChangedElsewhere_data();
    void testPreferencesKeepSettingsChangedElsewhere();
    void testPreferencesShowTheSettingsInEffect_data();
    void testPreferencesShowTheSettingsInEffect();
    void testPreferencesShowWhatTheCloseStores_data();
    void testPreferencesShowWhatTheCloseStores();
    void testShortcutListsKeepEntriesChangedElsewhere_data();
    void testShortcutListsKeepEntriesChangedElsewhere();
    void testBulkDnsChangeKeepsEntriesChangedElsewhere_data();
    void testBulkDnsChangeKeepsEntriesChangedElsewhere();
    void testSaveNeverMakesTheDropboxFolder_data();
    void testSaveNeverMakesTheDropboxFolder();
    void testRenumberedLibraryKeepsTheEditsHere_data();
    void testRenumberedLibraryKeepsTheEditsHere();
    void testRenumberedAfterTheLinkChangedKeepsTheEditsHere_data();
    void testRenumberedAfterTheLinkChangedKeepsTheEditsHere();
    void testTheirSaveWaitsUntilWhatIsOpenHereCanBeKept();
    void testLibraryFoundAfterAStartThatFoundNoneIsRead_data();
    void testLibraryFoundAfterAStartThatFoundNoneIsRead();
    void testSaveLooksAgainAfterItsRead_data();
    void testSaveLooksAgainAfterItsRead();
    void testFailedSaveIsKeptForLater_data();
    void testFailedSaveIsKeptForLater();
    void testSaveAfterKeepWorkingReadOnlyReadsTheWholeFile();
    void testSaveThatGaveUpLeavesNothingMarkedUnsaved();
    void testSessionEndKeepsWhatItCouldNotSave_data();
    void testSessionEndKeepsWhatItCouldNotSave();
    void testUnreadableFileRemovedIsSavedOver_data();
    void testUnreadableFileRemovedIsSavedOver();
    void testEndWithoutASaveKeepsWhatWasTyped_data();
    void testEndWithoutASaveKeepsWhatWasTyped();
    void testQuitKeepsTheChangesWhereverItCan_data();
    void testQuitKeepsTheChangesWhereverItCan();
    void testWhatIsDoneWhileTheReadAsksStands_data();
    void testWhatIsDoneWhileTheReadAsksStands();
    void testAnswerAfterAnotherReadChangesNothing_data();
    void testAnswerAfterAnotherReadChangesNothing();
    void testWhatReplacesALibraryNoFileHoldsKeepsItFirst_data();
    void testWhatReplacesALibraryNoFileHoldsKeepsItFirst();
    void testNewLibraryFromOlderDataKeepsWhatIsTyped();
    void testSaveWhileTheReadAsksSaysTheQuestionWaits_data();
    void testSaveWhileTheReadAsksSaysTheQuestionWaits();
    void testQuitAskedAgainSaysWhatIsTrueThen();
    void testWhatCannotBeReadInTheFilesPlaceIsAsked_data();
    void testWhatCannotBeReadInTheFilesPlaceIsAsked();
    void testNewLibraryAfterAChangeFoundSaysWhatHappened_data();
    void testNewLibraryAfterAChangeFoundSaysWhatHappened();
    void testBackupHoldsALibraryThatCanBeRead_data();
    void testBackupHoldsALibraryThatCanBeRead();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<LibraryWatcher> m_watcher;
    QList<QPointer<winMain>> m_windows;
    RunStart m_start;

    // The window with charlie.example saved, listening to the program's watcher, whose ticks
    // the tests run by hand.
    winMain* openSaved()
    {
        winMain* w = m_start.open();
        m_windows << w;
        addDomain(w, Charlie);
        w->library().myDomains.last().notes = OurNotes;
        w->tmrWrite_Action();
        watch(w);
        return w;
    }
    QString sideFile() const { return sideFileIn(Paths::prefsDir()); }
    // The side file written last (one written in the same second has "-2" after the time).
    static QString lastSideFile()
    {
        const QStringList found = QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")},
                                                                    QDir::Files, QDir::Name);
        return found.isEmpty() ? QString() : QDir(Paths::prefsDir()).filePath(found.last());
    }
    // Types text over charlie's notes, as the user does.
    static void typeNotes(winMain* w, const QString& text)
    {
        QTextEdit* notes = w->fldNotes();
        notes->setFocus();
        QTest::keyClick(notes, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(notes, text);
    }
    void watch(winMain* w)
    {
        m_watcher = std::make_unique<LibraryWatcher>([] { return Paths::libraryDir(); });
        w->run().watch(m_watcher.get());
    }
    // Ends the run the way named: true when it ended.
    static bool end(winMain* w, const QString& how)
    {
        if (how == QLatin1String("quit"))
            return !w->Event_CancelClose(true);
        if (how == QLatin1String("session end"))
            return w->run().endSession();
        if (how == QLatin1String("Save command"))
            w->_fileSave_Action();
        else if (how == QLatin1String("autosave"))
            w->tmrWrite_Action();
        else
            return false;
        return true;
    }
    // A library file that cannot be read, and the window that found it, kept working read-only.
    winMain* openUnreadable()
    {
        Paths::ensurePrefsDir();
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::libraryFile()), "\x05not a library");
        UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
        winMain* w = m_start.open();
        m_windows << w;
        return w;
    }
    // Data of the older version, with one domain and no lock, that a read finding no library
    // file converts.
    void writeOlderData()
    {
        const QString base = QDir(m_home->path()).relativeFilePath(Paths::legacyDataDir());
        m_home->writeFile(base + QStringLiteral("/.data"), QByteArray(13, '\n'));
        m_home->writeFile(base + QStringLiteral("/.vxdma"), "header\nold.example\n\n\n\n\n\n\nnote\n");
    }
    // Another computer's save, read by the watcher's next look.
    void readTheirSave(winMain* w, const std::function<void(LibraryData&)>& change)
    {
        replaceLibraryFile(theirSave(w, OurNotes, change), Globals::prefModDate.addSecs(1));
        m_watcher->check();
    }
};

namespace {

// Another computer's library with these domains added.
std::function<void(LibraryData&)> adding(const QStringList& names)
{
    return [names](LibraryData& data) {
        for (const QString& name : names) {
            qvryDomain d;
            d.name = name;
            d.id = QStringLiteral("9%1").arg(data.domains.size());
            d.active = true;
            data.domains.append(d);
        }
    };
}

// Does to a shortcut sheet's rows what a user does: "none", "add" (a row typed at the end),
// "remove" (the first row), "rename" (the row at `row`), "move" (the first row dragged to the end).
void editSheetRows(ShortcutListSheet* sheet, const QString& edit, int row, const QString& text)
{
    dclistbox* box = sheet->list();
    if (edit == QLatin1String("add")) {
        sheet->addRow();
    } else if (edit == QLatin1String("rename")) {
        box->setListIndex(row);
        box->Edit(row, 0);
    } else if (edit == QLatin1String("remove")) {
        box->SelectOnly({0});
        box->setFocus();
        if (qobject_cast<winEditShortcuts*>(sheet))
            UserMessages::queueAnswer(QStringLiteral("&Delete")); // the editor asks first
        QTest::keyClick(box, Qt::Key_Backspace);
    } else if (edit == QLatin1String("move")) {
        dropListRows(box, {0}, box->ListCount());
    }
    if (box->isEditing()) {
        box->ActiveCell()->setText(text);
        box->closeOpenEditor(true);
    }
}

} // namespace

void TestwinMainSharedLibrary::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
}

void TestwinMainSharedLibrary::cleanup()
{
    if (winPrefs* prefs = winPrefs::current())
        delete prefs;
    for (const QPointer<winMain>& w : m_windows)
        delete w.data();
    m_windows.clear();
    m_watcher.reset();
    ALCalendarKit::resetForTests();
    m_clock.reset();
    m_home.reset();
}

void TestwinMainSharedLibrary::testSaveReadsAChangeMadeElsewhereFirst_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<bool>("unsaved"); // an edit of this computer's not saved yet
    QTest::newRow("autosave") << "autosave" << true;
    QTest::newRow("Save command") << "Save command" << false;
    QTest::newRow("Save command, unsaved edit") << "Save command" << true;
    QTest::newRow("quit") << "quit" << false;
    QTest::newRow("quit, unsaved edit") << "quit" << true;
    QTest::newRow("Preferences closed") << "Preferences closed" << false;
    QTest::newRow("session end") << "session end" << false;
    QTest::newRow("session end, unsaved edit") << "session end" << true;
}

void TestwinMainSharedLibrary::testSaveReadsAChangeMadeElsewhereFirst()
{
    QFETCH(QString, save);
    QFETCH(bool, unsaved);
    winMain* w = openSaved();
    winPrefs* prefs = nullptr;
    if (save == QLatin1String("Preferences closed")) {
        winPrefs::showWindow(); // what the Preferences command does
        prefs = winPrefs::current();
        QVERIFY(prefs);
        prefs->btnAutoGet()->setChecked(!prefs->btnAutoGet()->isChecked());
    }

    // Another computer's save arrives half a second later; the watcher has not looked yet.
    const bool theirAutoGet = Globals::autoGetWhoIs;
    replaceLibraryFile(theirSave(w, QStringLiteral("their notes")), Globals::prefModDate.addMSecs(500));
    if (unsaved)
        addDomain(w, QStringLiteral("mine.example"));

    if (save == QLatin1String("autosave"))
        w->tmrWrite_Action();
    else if (save == QLatin1String("Save command"))
        w->_fileSave_Action();
    else if (save == QLatin1String("quit"))
        QVERIFY(!w->Event_CancelClose(true));
    else if (save == QLatin1String("Preferences closed"))
        QVERIFY(prefs->close());
    else
        QVERIFY(w->run().endSession());

    // Their change is in the file, and (but at an end, which reads and asks nothing) in the window.
    QCOMPARE(notesInFile(Charlie), QStringLiteral("their notes"));
    const bool readFirst = save != QLatin1String("session end") && save != QLatin1String("quit");
    QCOMPARE(notesOf(w->library().myDomains, Charlie), readFirst ? QStringLiteral("their notes") : OurNotes);
    if (readFirst)
        QCOMPARE(Globals::prefModDate, QFileInfo(Paths::libraryFile()).lastModified());
    // A setting changed in the preferences is taken over onto what was read.
    if (prefs) {
        QCOMPARE(Globals::autoGetWhoIs, !theirAutoGet);
        QCOMPARE(libraryOnDisk()->autoGetWhoIs, !theirAutoGet);
    }
    // What was not saved here is kept beside it.
    const QString side = sideFile();
    QCOMPARE(!side.isEmpty(), unsaved);
    if (unsaved) {
        const auto kept = libraryOnDisk(side);
        QVERIFY(kept);
        QCOMPARE(notesOf(kept->domains, QStringLiteral("mine.example")), QString());
        if (readFirst)
            QCOMPARE(UserMessages::lastShown().explanation, UnsavedChangesKeeper::keptExplanation(side));
    }
}

void TestwinMainSharedLibrary::testAutosaveWaitsWhileTheNoticeIsOpen()
{
    winMain* w = openSaved();
    addDomain(w, QStringLiteral("mine.example"));
    replaceLibraryFile(theirSave(w, QStringLiteral("their first notes")), Globals::prefModDate.addSecs(1));

    // While the notice about the kept changes is open, a second change arrives and the autosave
    // ticks: it must not write over what it has not read.
    QString fileWhileOpen;
    UserMessages::whileNextMessageOpen([&] {
        replaceLibraryFile(theirSave(w, QStringLiteral("their second notes")), Globals::prefModDate.addSecs(1));
        w->tmrWrite_Action();
        fileWhileOpen = notesInFile(Charlie);
    });
    m_watcher->check();
    QCOMPARE(fileWhileOpen, QStringLiteral("their second notes"));
    QCOMPARE(UserMessages::shown().size(), 1); // the notice, and no failed save
    QCOMPARE(notesOf(w->library().myDomains, Charlie), QStringLiteral("their first notes"));

    // The unsaved edit is in the side file, so the library is the file's first save: the autosave
    // has nothing to write, and the watcher's next tick reads the second.
    QVERIFY(!w->changed);
    w->tmrWrite_Action();
    QCOMPARE(notesInFile(Charlie), QStringLiteral("their second notes"));
    m_watcher->check();
    QCOMPARE(notesOf(w->library().myDomains, Charlie), QStringLiteral("their second notes"));
    QCOMPARE(notesInFile(Charlie), QStringLiteral("their second notes"));
    QVERIFY(!titlesShown().contains(CloseRequest::saveFailedTitle()));
}

void TestwinMainSharedLibrary::testRereadWaitsWhileTheUserTypes_data()
{
    QTest::addColumn<QString>("typing"); // where the user types
    QTest::addColumn<QString>("look");   // what looks at the library file meanwhile
    for (const char* typing : {"domain renamed", "group named", "grid cell", "notes", "registrar"})
        for (const char* look : {"watcher", "autosave", "Save command"})
            QTest::addRow("%s, %s", typing, look) << QString::fromLatin1(typing) << QString::fromLatin1(look);
}

void TestwinMainSharedLibrary::testRereadWaitsWhileTheUserTypes()
{
    // Another computer's save arrives while the user types. A read nobody asked for (the watcher's,
    // the autosave's) would end the edit and open its notice under the keys still coming: it waits
    // until the edit is ended and the keys have paused. A save the user asks for reads at once.
    QFETCH(QString, typing);
    QFETCH(QString, look);
    winMain* w = openSaved();
    Globals::autoGetWhoIs = false;
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0); // charlie's details are shown
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const QByteArray theirs = theirSave(w, QStringLiteral("their notes"));

    QLineEdit* editor = nullptr;
    QString typed = QStringLiteral("typed.example");
    if (typing == QLatin1String("domain renamed") || typing == QLatin1String("group named")) {
        const bool group = typing == QLatin1String("group named");
        typed = group ? QStringLiteral("Clients") : typed;
        ListBox* list = typeNameLeftOpen(w, group, typed);
        QVERIFY(list);
        editor = list->ActiveCell();
    } else if (typing == QLatin1String("grid cell")) {
        w->detailGrids()->addRow(DetailGrids::Emails);
        QTRY_VERIFY(w->boxEmails()->ActiveCell());
        editor = w->boxEmails()->ActiveCell();
        typed = QStringLiteral("typed@example.com");
        QTest::keyClicks(editor, typed);
    } else {
        QWidget* field = typing == QLatin1String("notes") ? static_cast<QWidget*>(w->fldNotes()) : w->fldRegistrar();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        typed = QStringLiteral("typed words");
        QTest::keyClicks(field, typed);
    }
    replaceLibraryFile(theirs, Globals::prefModDate.addSecs(1));
    const auto lookNow = [&] {
        if (look == QLatin1String("watcher"))
            m_watcher->check();
        else if (look == QLatin1String("autosave"))
            w->tmrWrite_Action();
        else
            QVERIFY(CommandRouter::dispatch(QStringLiteral("fileSave")));
    };
    // What was typed, wherever it went: names, groups, e-mails, notes and registrars.
    const auto textOf = [](const LibraryData& data) {
        QString text = data.groupNames.join(QLatin1Char(' '));
        for (const qvryDomain& d : data.domains)
            text += QLatin1Char(' ') + d.name + QLatin1Char(' ') + d.emails + QLatin1Char(' ') + d.notes +
                    QLatin1Char(' ') + d.registrar;
        return text;
    };

    const bool waits = look != QLatin1String("Save command");
    lookNow();
    if (waits) {
        // Nothing read, nothing asked, nothing written over their save; the typing goes on.
        QCOMPARE(titlesShown(), QStringList());
        QCOMPARE(notesInFile(Charlie), QStringLiteral("their notes"));
        QVERIFY(notesOf(w->library().myDomains, Charlie) != QStringLiteral("their notes"));
        if (editor)
            QCOMPARE(QApplication::focusWidget(), editor);
        // The name is ended with Return; then the keys pause.
        if (editor && typing != QLatin1String("grid cell"))
            QTest::keyClick(editor, Qt::Key_Return);
        else if (editor)
            w->endOpenEdits(true);
        QTRY_VERIFY(!w->hasOpenEdit());
        lookNow();
        QCOMPARE(titlesShown(), QStringList()); // the keys are still coming
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        lookNow();
    }

    // Read now: their save is in the window and in the file, and what was typed is kept beside it.
    QCOMPARE(notesOf(w->library().myDomains, Charlie), QStringLiteral("their notes"));
    QCOMPARE(notesInFile(Charlie), QStringLiteral("their notes"));
    const QString side = sideFile();
    QVERIFY2(!side.isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));
    const auto kept = libraryOnDisk(side);
    QVERIFY(kept);
    QVERIFY2(textOf(*kept).contains(typed), qPrintable(textOf(*kept)));
    QCOMPARE(titlesShown(), QStringList{UnsavedChangesKeeper::noticeTitle()});
}

void TestwinMainSharedLibrary::testNewNameIsSavedOnlyOnceEnded_data()
{
    QTest::addColumn<QString>("save");     // the save that comes while the name is typed
    QTest::addColumn<bool>("theirsNext"); // another computer saves what it read, and that is read next
    QTest::addColumn<QString>("name");    // what is typed; empty: the placeholder is kept with Return
    const QString typed = QStringLiteral("slowlytypedname.com");
    for (const char* save : {"autosave", "preferences save"}) {
        QTest::addRow("%s", save) << QString::fromLatin1(save) << false << typed;
        QTest::addRow("%s, another computer's save read next", save) << QString::fromLatin1(save) << true << typed;
        QTest::addRow("%s, placeholder kept", save) << QString::fromLatin1(save) << false << QString();
    }
    QTest::newRow("Save command") << "Save command" << false << typed;
}

void TestwinMainSharedLibrary::testNewNameIsSavedOnlyOnceEnded()
{
    // New Domain, and the name typed slowly: a save comes before the name is ended. A new record
    // holds "untitled.com" until then, and its server follows the keys; none of it may reach the
    // shared file, where every other computer would keep it for good.
    QFETCH(QString, save);
    QFETCH(bool, theirsNext);
    QFETCH(QString, name);
    winMain* w = openSaved();
    Globals::autoGetWhoIs = false;
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(CommandRouter::dispatch(QStringLiteral("FileNewDomain")));
    QLineEdit* editor = w->boxDomains()->ActiveCell();
    QVERIFY(editor);
    const QString begun = name.left(11);
    const QString whole = name.isEmpty() ? QStringLiteral("untitled.com") : name;
    QTest::keyClicks(editor, begun);

    if (save == QLatin1String("autosave")) {
        w->tmrWrite_Action();
    } else if (save == QLatin1String("preferences save")) {
        QString error;
        QVERIFY2(winPrefs::host()->writePrefs(&error), qPrintable(error));
    } else {
        QVERIFY(CommandRouter::dispatch(QStringLiteral("fileSave")));
    }
    // A save the user asks for ends the name as it stands; no other save writes the record yet.
    const bool asked = save == QLatin1String("Save command");
    const auto serversOnDisk = [] {
        QStringList servers;
        const auto saved = libraryOnDisk();
        for (const qvryDomain& d : saved->domains)
            if (!d.ftpServer.isEmpty())
                servers << d.ftpServer;
        return servers;
    };
    QCOMPARE(domainNames(libraryOnDisk()->domains), asked ? QStringList({Charlie, begun}) : QStringList({Charlie}));
    QCOMPARE(serversOnDisk(), asked ? QStringList{begun} : QStringList());
    QCOMPARE(titlesShown(), QStringList());
    if (asked)
        return;
    QCOMPARE(QApplication::focusWidget(), editor);

    if (theirsNext) {
        // The other computer read the shared file and saved it with a change of its own; the
        // watcher waits while the name is typed.
        LibraryData theirs = *libraryOnDisk();
        for (qvryDomain& d : theirs.domains)
            if (d.name == Charlie)
                d.notes = QStringLiteral("their notes");
        replaceLibraryFile(LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey())),
                           Globals::prefModDate.addSecs(1));
        m_watcher->check();
        QCOMPARE(titlesShown(), QStringList());
    }
    // The rest of the name, Return, and the keys pause.
    QTest::keyClicks(editor, name.mid(begun.size()));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!w->hasOpenEdit());
    m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
    if (theirsNext) {
        m_watcher->check();
        QCOMPARE(notesOf(w->library().myDomains, Charlie), QStringLiteral("their notes"));
        const auto kept = libraryOnDisk(sideFile());
        QVERIFY(kept);
        QCOMPARE(domainNames(kept->domains), (QStringList{Charlie, whole}));
    }
    w->tmrWrite_Action();

    // The whole name is saved, or kept beside a library that never held the half one.
    const QStringList names = theirsNext ? QStringList({Charlie}) : QStringList({Charlie, whole});
    QCOMPARE(domainNames(libraryOnDisk()->domains), names);
    QCOMPARE(serversOnDisk(), theirsNext || name.isEmpty() ? QStringList() : QStringList{whole});
    QCOMPARE(domainNames(w->library().myDomains), names);
    QVERIFY(!w->changed);
}

void TestwinMainSharedLibrary::testFileCaughtHalfWritten_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("completed"); // the rest of the file is written a moment later
    QTest::newRow("whole a moment later") << false << true;
    QTest::newRow("whole a moment later, unsaved edit") << true << true;
    QTest::newRow("stays short, unsaved edit") << true << false;
}

void TestwinMainSharedLibrary::testFileCaughtHalfWritten()
{
    QFETCH(bool, unsaved);
    QFETCH(bool, completed);
    winMain* w = openSaved();
    if (unsaved)
        addDomain(w, QStringLiteral("mine.example"));

    // Another program writes the library in place, in two steps; the watcher looks in between.
    const QByteArray theirs = theirSave(w, QStringLiteral("their notes"));
    const qsizetype half = theirs.size() / 2;
    const QDateTime first = Globals::prefModDate.addSecs(1);
    const auto writeInPlace = [](QIODevice::OpenMode mode, const QByteArray& bytes, const QDateTime& when) {
        QFile f(Paths::libraryFile());
        QVERIFY(f.open(mode));
        QCOMPARE(f.write(bytes), bytes.size());
        f.flush();
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    writeInPlace(QIODevice::WriteOnly | QIODevice::Truncate, theirs.left(half), first);
    if (completed)
        QTimer::singleShot(0, [&] { writeInPlace(QIODevice::Append, theirs.mid(half), first.addSecs(1)); });
    else
        UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    m_watcher->check();

    const QString unreadable = QStringLiteral("The Domain Library Could Not Be Read");
    QCOMPARE(titlesShown().contains(unreadable), !completed);
    QCOMPARE(notesOf(w->library().myDomains, Charlie), completed ? QStringLiteral("their notes") : OurNotes);
    QCOMPARE(w->run().store().savingBlocked(), !completed);
    if (unsaved && completed) {
        // The notice says what happened.
        const QString side = sideFile();
        QVERIFY(!side.isEmpty());
        QCOMPARE(UserMessages::lastShown().explanation, UnsavedChangesKeeper::keptExplanation(side));
    } else if (unsaved) {
        // Nothing was read in its place, so nothing was kept aside for it, nor said of another
        // computer: the edit stays open here, read-only, and the read's question says why.
        QVERIFY(sideFile().isEmpty());
        QVERIFY(!titlesShown().contains(UnsavedChangesKeeper::noticeTitle()));
        QVERIFY(domainNames(w->library().myDomains).contains(QStringLiteral("mine.example")));
    }
}

void TestwinMainSharedLibrary::testPreferencesKeepSettingsChangedElsewhere_data()
{
    QTest::addColumn<QString>("typedTimeout"); // empty: the field left alone
    QTest::addColumn<double>("timeout");
    QTest::addColumn<QString>("days");
    QTest::newRow("left alone here") << QString() << 30.0 << "9";
    QTest::newRow("time-out changed here too") << "45" << 45.0 << "9";
}

void TestwinMainSharedLibrary::testPreferencesKeepSettingsChangedElsewhere()
{
    QFETCH(QString, typedTimeout);
    QFETCH(double, timeout);
    QFETCH(QString, days);
    winMain* w = openSaved();
    QCOMPARE(Globals::timeOutWait, 12.0);
    QCOMPARE(Globals::alarmDays, QStringLiteral("5"));
    winPrefs::showWindow(); // what the Preferences command does
    winPrefs* prefs = winPrefs::current();
    QVERIFY(prefs);
    const bool autoGet = !prefs->btnAutoGet()->isChecked();
    prefs->btnAutoGet()->setChecked(autoGet);
    if (!typedTimeout.isEmpty())
        prefs->fldTimeOutWait()->setText(typedTimeout);

    // With the window open, another computer's settings are read.
    replaceLibraryFile(theirSave(w,
                                 OurNotes,
                                 [](LibraryData& data) {
                                     data.timeOutWait = 30;
                                     data.alarmDays = QStringLiteral("9");
                                 }),
                       Globals::prefModDate.addSecs(1));
    m_watcher->check();
    QCOMPARE(Globals::timeOutWait, 30.0);
    QVERIFY(prefs->close());

    QCOMPARE(Globals::timeOutWait, timeout);
    QCOMPARE(Globals::alarmDays, days);
    QCOMPARE(Globals::autoGetWhoIs, autoGet);
    const auto saved = libraryOnDisk();
    QVERIFY(saved);
    QCOMPARE(saved->timeOutWait, timeout);
    QCOMPARE(saved->alarmDays, days);
    QCOMPARE(saved->autoGetWhoIs, autoGet);
}

void TestwinMainSharedLibrary::testPreferencesShowTheSettingsInEffect_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("here");  // changed in the open Preferences
    QTest::addColumn<bool>("there"); // changed in another computer's save
    for (const char* setting : {"Play Sounds", "Require login again", "the login interval"}) {
        QTest::addRow("%s changed here", setting) << QString::fromLatin1(setting) << true << false;
        QTest::addRow("%s changed there", setting) << QString::fromLatin1(setting) << false << true;
    }
    QTest::newRow("the login interval changed here and there") << "the login interval" << true << true;
}

void TestwinMainSharedLibrary::testPreferencesShowTheSettingsInEffect()
{
    // Play Sounds and the login again take effect as they are changed in Preferences. With the
    // window open, another computer's save is read: what Preferences show is what is in effect,
    // and what the next save keeps. A choice made here stays; one left alone shows what was read.
    QFETCH(QString, setting);
    QFETCH(bool, here);
    QFETCH(bool, there);
    winMain* w = openSaved();
    winPrefs::showWindow();
    winPrefs* prefs = winPrefs::current();
    QVERIFY(prefs);
    const QStringList intervals = ReLoginInterval::texts();
    const int row = prefs->popRequireLogin()->currentIndex();
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    const auto shown = [&] {
        if (setting == QLatin1String("Play Sounds"))
            return onOff(prefs->btnStatusItem()->isChecked());
        if (setting == QLatin1String("Require login again"))
            return onOff(prefs->btnRequireLogin()->isChecked());
        return prefs->popRequireLogin()->currentText();
    };
    const auto held = [&](bool sounds, bool login, const QString& interval) {
        if (setting == QLatin1String("Play Sounds"))
            return onOff(sounds);
        if (setting == QLatin1String("Require login again"))
            return onOff(login);
        return interval;
    };
    const auto inEffect = [&] { return held(Globals::playSounds, Globals::requireReLogin, Globals::reLoginInterval); };
    const bool sounds = Globals::playSounds;
    const bool login = Globals::requireReLogin;
    const QString interval = intervals.at(row);
    QCOMPARE(inEffect(), held(sounds, login, interval));
    if (here) {
        prefs->btnRestrict()->click(); // the login's settings can be reached
        if (setting == QLatin1String("Play Sounds"))
            prefs->btnStatusItem()->click();
        else if (setting == QLatin1String("Require login again"))
            prefs->btnRequireLogin()->click();
        else
            prefs->popRequireLogin()->setCurrentIndex((row + 1) % intervals.size());
        QVERIFY(shown() != held(sounds, login, interval));
        QCOMPARE(inEffect(), shown());
    }
    const QString mine = shown();
    const QString theirs = held(!sounds, !login, intervals.at((row + 2) % intervals.size()));
    replaceLibraryFile(theirSave(w,
                                 OurNotes,
                                 [&](LibraryData& data) {
                                     data.playSounds = there ? !sounds : sounds;
                                     data.requireReLogin = there ? !login : login;
                                     data.reLoginInterval = there ? intervals.at((row + 2) % intervals.size())
                                                                  : interval;
                                     data.timeOutWait = 30;
                                 }),
                       Globals::prefModDate.addSecs(1));
    m_watcher->check();
    QCOMPARE(Globals::timeOutWait, 30.0); // their save was read

    const QString expected = here ? mine : theirs;
    QCOMPARE(shown(), expected);
    QCOMPARE(inEffect(), expected);
    w->tmrWrite_Action();
    const auto saved = libraryOnDisk();
    QVERIFY(saved);
    QCOMPARE(held(saved->playSounds, saved->requireReLogin, saved->reLoginInterval), expected);
}

void TestwinMainSharedLibrary::testPreferencesShowWhatTheCloseStores_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("here");     // changed in the open Preferences before the read
    QTest::addColumn<bool>("there");    // changed in another computer's save
    QTest::addColumn<QString>("after"); // a setting the user changes after the read ("" none)
    QTest::addColumn<QString>("shown"); // what the setting's control shows after the read
    // As the window opens: updates and WhoIs off, a time-out of 12 seconds, no sync, to Home,
    // no lock.
    const auto row = [](const char* setting, bool here, bool there, const char* shown) -> QTestData& {
        return QTest::addRow("%s changed %s", setting, here && there ? "here and there" : here ? "here" : "there")
               << QString::fromLatin1(setting) << here << there << QString() << QString::fromLatin1(shown);
    };
    row("Check for Updates", false, true, "on");
    row("Check for Updates", true, false, "on");
    row("Get WhoIs Automatically", false, true, "on");
    row("Get WhoIs Automatically", true, false, "on");
    row("Scanner Timeout", false, true, "30");
    row("Scanner Timeout", true, false, "45");
    row("Scanner Timeout", true, true, "45");
    row("Sync Expiration Dates", false, true, "on");
    row("Sync Expiration Dates", true, false, "on");
    row("Sync to Calendar", false, true, "work");
    row("Sync to Calendar", true, false, "quillory");
    row("Sync to Calendar", true, true, "quillory");
    row("Lock Domain Library", false, true, "on");
    row("Lock Domain Library", true, false, "on");
    // The sync switched on here while the calendar read from their save is shown: it is the one synced to.
    QTest::newRow("Sync to Calendar changed there, the sync switched on after")
        << "Sync to Calendar" << false << true << "Sync Expiration Dates" << "work";
}

void TestwinMainSharedLibrary::testPreferencesShowWhatTheCloseStores()
{
    // The settings the close of Preferences takes over. With the window open, another computer's
    // save is read: a control left alone shows what was read, one changed here keeps its value,
    // and the close stores what the window shows.
    QFETCH(QString, setting);
    QFETCH(bool, here);
    QFETCH(bool, there);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    ALCalendarKit::Initialize();
    const auto calendars = std::dynamic_pointer_cast<ALLocalCalendarStore>(ALCalendarKit::systemStore());
    QVERIFY(calendars);
    QVERIFY(calendars->saveCalendar(QStringLiteral("home"), QStringLiteral("Home")));
    QVERIFY(calendars->saveCalendar(QStringLiteral("work"), QStringLiteral("Work")));
    const QString password = QStringLiteral("open sesame");
    winMain* w = openSaved();
    Globals::checkForUpdate = false;
    Globals::autoGetWhoIs = false;
    Globals::iCalSync = false;
    Globals::theCalendar = QStringLiteral("home");
    w->changed = true;
    w->tmrWrite_Action();
    QCOMPARE(Globals::timeOutWait, 12.0);
    winPrefs::showWindow();
    winPrefs* prefs = winPrefs::current();
    QVERIFY(prefs);

    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    // Each setting as one text: the control's, or the setting's as the library holds it (a
    // calendar by its folder, whose name is its title in small letters).
    struct Held
    {
        bool update, whoIs;
        double timeout;
        bool sync;
        QString calendar;
        bool lock;
    };
    const auto held = [&](const Held& h) {
        const QMap<QString, QString> texts{{"Check for Updates", onOff(h.update)},
                                           {"Get WhoIs Automatically", onOff(h.whoIs)},
                                           {"Scanner Timeout", QString::number(h.timeout)},
                                           {"Sync Expiration Dates", onOff(h.sync)},
                                           {"Sync to Calendar", h.calendar.toLower()},
                                           {"Lock Domain Library", onOff(h.lock)}};
        return texts;
    };
    const auto inWindow = [&] {
        return held({prefs->btnAutoUpdate()->isChecked(), prefs->btnAutoGet()->isChecked(),
                     prefs->fldTimeOutWait()->text().toDouble(), prefs->btnSynciCal()->isChecked(),
                     prefs->popCalendar()->currentText(), prefs->btnRestrict()->isChecked()});
    };
    const auto inEffect = [&] {
        return held({Globals::checkForUpdate, Globals::autoGetWhoIs, Globals::timeOutWait, Globals::iCalSync,
                     Globals::theCalendar, Globals::restrictAccess});
    };
    QCOMPARE(inWindow(), held({false, false, 12, false, "home", false}));
    // Changed here as a user does, each through its control.
    const auto change = [&](const QString& name) {
        if (name == QLatin1String("Check for Updates"))
            prefs->btnAutoUpdate()->click();
        else if (name == QLatin1String("Get WhoIs Automatically"))
            prefs->btnAutoGet()->click();
        else if (name == QLatin1String("Scanner Timeout"))
            prefs->fldTimeOutWait()->setText(QStringLiteral("45"));
        else if (name == QLatin1String("Sync Expiration Dates"))
            prefs->btnSynciCal()->click();
        else if (name == QLatin1String("Sync to Calendar"))
            prefs->popCalendar()->setCurrentIndex(prefs->popCalendar()->findText(ALCalendarKit::DefaultCalendarTitle));
        else if (name == QLatin1String("Lock Domain Library")) {
            prefs->btnRestrict()->click();
            prefs->fldPassword()->setText(password);
            prefs->fldPasswordConfirm()->setText(password);
        }
    };
    if (here)
        change(setting);

    // Their save: this setting changed when it is, something else always (which shows it was read).
    // Locked there, the read locks the window here: the password unlocks it.
    const LoginDriver login({LoginDriver::type(password)});
    readTheirSave(w, [&](LibraryData& data) {
        data.alarmDays = QStringLiteral("9");
        if (!there)
            return;
        if (setting == QLatin1String("Check for Updates"))
            data.checkForUpdate = true;
        else if (setting == QLatin1String("Get WhoIs Automatically"))
            data.autoGetWhoIs = true;
        else if (setting == QLatin1String("Scanner Timeout"))
            data.timeOutWait = 30;
        else if (setting == QLatin1String("Sync Expiration Dates"))
            data.iCalSync = true;
        else if (setting == QLatin1String("Sync to Calendar"))
            data.theCalendar = QStringLiteral("work");
        else if (setting == QLatin1String("Lock Domain Library")) {
            data.restrictAccess = true;
            data.restrictPassword = PasswordHash::hash(password);
        }
    });
    QCOMPARE(Globals::alarmDays, QStringLiteral("9"));
    QVERIFY(!w->isLocked());
    QCOMPARE(inWindow().value(setting), shown);
    // The row of the password in use is there while one is.
    QCOMPARE(!prefs->fldPasswordCurrent()->isHidden(), !Globals::restrictPassword.isEmpty());
    if (!after.isEmpty())
        change(after);
    const auto showing = inWindow();

    QVERIFY(prefs->close());
    QCOMPARE(inEffect(), showing);
    const auto saved = libraryOnDisk();
    QVERIFY(saved);
    QCOMPARE(held({saved->checkForUpdate, saved->autoGetWhoIs, saved->timeOutWait, saved->iCalSync,
                   saved->theCalendar, saved->restrictAccess}),
             showing);
}

void TestwinMainSharedLibrary::testShortcutListsKeepEntriesChangedElsewhere_data()
{
    QTest::addColumn<bool>("dns");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");
    for (const bool dns : {true, false}) {
        const QStringList& theirs = dns ? TheirDNS : TheirLogins;
        const QString& a = theirs.at(1);
        const QString& b = theirs.at(2);
        const QString& c = theirs.at(3); // theirs only
        const QString mine = dns ? QStringLiteral("ns9.mine.net") : QStringLiteral("MyCMS");
        const auto row = [dns](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", dns ? "DNS" : "logins", what) << dns;
        };
        row("nothing edited") << "none" << 0 << "" << QStringList{a, b, c};
        row("row added") << "add" << 0 << mine << QStringList{a, b, mine, c};
        row("row removed") << "remove" << 0 << "" << QStringList{b, c};
        row("row renamed") << "rename" << 1 << mine << QStringList{a, mine, c};
    }
    // The entry the other computer dropped, renamed here: the new name is kept.
    QTest::newRow("DNS, row dropped there renamed here")
        << true << "rename" << 2 << "ns4.mine.net"
        << QStringList{TheirDNS.at(1), TheirDNS.at(2), "ns4.mine.net", TheirDNS.at(3)};
    // The entry the other computer added, added here too: once.
    QTest::newRow("DNS, their entry added here too") << true << "add" << 0 << TheirDNS.at(3) << TheirDNS.mid(1);
    // Rows moved here stand in the order given here; theirs follows the entry it came after.
    QTest::newRow("DNS, row moved") << true << "move" << 0 << ""
                                    << QStringList{TheirDNS.at(2), TheirDNS.at(3), TheirDNS.at(1)};
}

void TestwinMainSharedLibrary::testShortcutListsKeepEntriesChangedElsewhere()
{
    QFETCH(bool, dns);
    QFETCH(QString, edit);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    winMain* w = openSaved();
    Globals::DNS = OurDNS;
    Globals::logins = OurLogins;
    w->changed = true;
    w->tmrWrite_Action();
    QStringList& list = dns ? Globals::DNS : Globals::logins;

    QVERIFY(w->runMenuHandler(dns ? QStringLiteral("EditEditDNSShortcuts") : QStringLiteral("EditEditLoginShortcuts")));
    winEditShortcuts* editor = w->findChild<winEditShortcuts*>();
    QVERIFY(editor && editor->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    readTheirSave(w, [](LibraryData& data) {
        data.DNS = TheirDNS;
        data.logins = TheirLogins;
    });
    QCOMPARE(list, dns ? TheirDNS : TheirLogins);
    const bool wasChanged = w->changed;
    const QStringList held = list;

    editSheetRows(editor, edit, row, text);
    QTest::mouseClick(editor->PushButton1(), Qt::LeftButton);

    QCOMPARE(list, QStringList{QString()} + kept);
    // A list that comes out as the library holds it is no change of this computer's; any other
    // is saved.
    QCOMPARE(w->changed, wasChanged || list != held);
    QVERIFY(!w->Event_CancelClose(true)); // the quit saves
    const auto saved = libraryOnDisk();
    QVERIFY(saved);
    QCOMPARE(dns ? saved->DNS : saved->logins, QStringList{QString()} + kept);
    QCOMPARE(dns ? saved->logins : saved->DNS, dns ? TheirLogins : TheirDNS);
}

void TestwinMainSharedLibrary::testBulkDnsChangeKeepsEntriesChangedElsewhere_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("joined");
    QTest::newRow("nothing edited") << "none" << 0 << ""
                                    << "ns2.a.com[.DNS.]ns3.other.net[.DNS.]ns1.a.com";
    QTest::newRow("row removed") << "remove" << 0 << ""
                                 << "ns3.other.net[.DNS.]ns1.a.com";
    QTest::newRow("row renamed") << "rename" << 1 << "ns1.mine.net"
                                 << "ns2.a.com[.DNS.]ns3.other.net[.DNS.]ns1.mine.net";
}

void TestwinMainSharedLibrary::testBulkDnsChangeKeepsEntriesChangedElsewhere()
{
    QFETCH(QString, edit);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, joined);
    winMain* w = openSaved();
    addDomain(w, QStringLiteral("site.example"));
    w->library().myDomains.last().DNS = QStringLiteral("ns1.a.com[.DNS.]ns2.a.com");
    w->library().myDomains[1].DNS = QStringLiteral("ns2.a.com");
    w->tmrWrite_Action();
    w->domainList()->refilter();

    // Both domains selected, the sheet opened; the other computer adds an entry to one of them.
    ListBox* domains = w->boxDomains();
    for (int r = 0; r < domains->ListCount(); ++r)
        domains->setSelected(r, true);
    w->domainList()->runAction(DomainActionMenu::Command::ChangeDns);
    winBulkChangeDNS* sheet = w->findChild<winBulkChangeDNS*>();
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCOMPARE(sheet->rows(), (QStringList{"ns2.a.com", "ns1.a.com"}));
    readTheirSave(w, [](LibraryData& data) {
        for (qvryDomain& d : data.domains)
            if (d.name == Charlie)
                d.DNS = QStringLiteral("ns2.a.com[.DNS.]ns3.other.net");
    });

    editSheetRows(sheet, edit, row, text);
    QTest::mouseClick(sheet->PushButton1(), Qt::LeftButton);

    QVERIFY(titlesShown().filter(QStringLiteral("Not Changed")).isEmpty());
    QVERIFY(!w->Event_CancelClose(true));
    const auto saved = libraryOnDisk();
    QVERIFY(saved);
    QCOMPARE(saved->domains.size(), 3);
    for (qsizetype i = 1; i < saved->domains.size(); ++i)
        QCOMPARE(saved->domains.at(i).DNS, joined);
}

void TestwinMainSharedLibrary::testSaveNeverMakesTheDropboxFolder_data()
{
    QTest::addColumn<QString>("moved"); // below HOME
    QTest::newRow("Dropbox folder") << "Dropbox";
    QTest::newRow("library folder in it") << "Dropbox/Quillory Library";
}

void TestwinMainSharedLibrary::testSaveNeverMakesTheDropboxFolder()
{
    QFETCH(QString, moved);
    // A library linked to Dropbox.
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::dropboxMarkerFile()), "True\n");
    QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
    winMain* w = openSaved();
    QVERIFY(w->useDropbox);
    QCOMPARE(notesInFile(Charlie), OurNotes);

    // The folder is moved away for a moment; the Save command and the autosave find it missing.
    const QString folder = m_home->filePath(moved);
    QVERIFY(QDir().rename(folder, folder + QStringLiteral(" (moved)")));
    addDomain(w, QStringLiteral("mine.example"));
    w->_fileSave_Action();
    w->tmrWrite_Action();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(Paths::dropboxLibraryDir()));
    QCOMPARE(UserMessages::lastShown().title, CloseRequest::saveFailedTitle());
    QVERIFY(UserMessages::lastShown().explanation.contains(QDir::toNativeSeparators(Paths::dropboxLibraryDir())));
    QVERIFY(w->changed);
    QVERIFY(domainNames(w).contains(QStringLiteral("mine.example")));

    // Back in place, the next autosave writes there.
    QVERIFY(QDir().rename(folder + QStringLiteral(" (moved)"), folder));
    w->tmrWrite_Action();
    QVERIFY(!w->changed);
    const auto saved = libraryOnDisk();
    QVERIFY(saved);
    QCOMPARE(notesOf(saved->domains, QStringLiteral("mine.example")), QString());
}

// The library on a mount that numbers its files anew: at every drop of its cache the file saved
// here has another inode, with the same bytes, size and time. Neither the watcher nor a save takes
// it for another computer's save: no notice, no side file, and the edit not saved yet stays here.
void TestwinMainSharedLibrary::testRenumberedLibraryKeepsTheEditsHere_data()
{
    QTest::addColumn<QString>("save"); // after the watcher's look
    QTest::newRow("watcher only") << "none";
    QTest::newRow("autosave") << "autosave";
    QTest::newRow("Save command") << "Save command";
}

void TestwinMainSharedLibrary::testRenumberedLibraryKeepsTheEditsHere()
{
    QFETCH(QString, save);
    winMain* w = openSaved();
    for (int drop = 1; drop <= 2; ++drop) {
        const QString mine = QStringLiteral("mine%1.example").arg(drop);
        addDomain(w, mine);
        QVERIFY(renumberFile(Paths::libraryFile()));
        m_watcher->check();
        end(w, save);
        QVERIFY(domainNames(w->library().myDomains).contains(mine));
        QCOMPARE(domainNames(libraryOnDisk()->domains).contains(mine), save != QLatin1String("none"));
    }
    QCOMPARE(titlesShown(), QStringList());
    QCOMPARE(sideFile(), QString());
    QCOMPARE(notesOf(w->library().myDomains, Charlie), OurNotes);
}

void TestwinMainSharedLibrary::testRenumberedAfterTheLinkChangedKeepsTheEditsHere_data()
{
    QTest::addColumn<QString>("last"); // what took the library file in last
    QTest::newRow("link") << "link";
    QTest::newRow("unlink whose save failed") << "failed unlink";
}

void TestwinMainSharedLibrary::testRenumberedAfterTheLinkChangedKeepsTheEditsHere()
{
    // However the library file came to be the one known here, its contents are known with it: the
    // same file under other numbers is no other computer's save.
    QFETCH(QString, last);
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Dropbox"))));
    winMain* w = openSaved();
    const auto setLinked = [](bool linked) {
        winPrefs* prefs = winPrefs::instance();
        prefs->btnDropbox()->setChecked(linked);
        QVERIFY(prefs->close());
    };
    setLinked(true);
    QVERIFY(w->useDropbox);
    QVERIFY(UserMessages::shown().isEmpty());
    if (last == QLatin1String("failed unlink")) {
        w->_fileSave_Action();
        // A folder where the save's temporary file on this computer goes: the unlink's save cannot
        // write the library there. (A folder in the library's own place is read first, and asked
        // about, as bytes that cannot be read are.)
        QVERIFY(QDir().mkpath(Paths::libraryTmpFileIn(Paths::prefsDir())));
        setLinked(false);
        QCOMPARE(UserMessages::lastShown().title, DropboxLink::failureTitle());
        QVERIFY(w->useDropbox);
    }
    UserMessages::clearShown();
    addDomain(w, QStringLiteral("mine.example"));

    QVERIFY(renumberFile(Paths::libraryFile()));
    m_watcher->check();

    QVERIFY2(titlesShown().isEmpty(), qPrintable(titlesShown().join(u'|') + UserMessages::lastShown().explanation));
    QCOMPARE(sideFile(), QString());
    QVERIFY(domainNames(w).contains(QStringLiteral("mine.example")));
    w->tmrWrite_Action();
    QVERIFY(domainNames(libraryOnDisk()->domains).contains(QStringLiteral("mine.example")));
}

void TestwinMainSharedLibrary::testTheirSaveWaitsUntilWhatIsOpenHereCanBeKept()
{
    // Another computer's save lands while neither the preferences folder nor the home folder takes
    // a side file, with a domain added here and not saved: nothing is read, and nothing is saved
    // over their save, however often the autosave runs. Once the folder takes a side file again,
    // their save is read and what was open here is kept beside it: neither is lost.
    winMain* w = openSaved();
    addDomain(w, QStringLiteral("seven.example"));
    replaceLibraryFile(theirSave(w, QStringLiteral("their notes")), Globals::prefModDate.addSecs(1));
    {
        // The home folder read-only, the preferences folder in it: no side file anywhere.
        const ReadOnlyFolder prefsFolder(Paths::homeDir());
        if (!prefsFolder.mounted())
            QSKIP(qPrintable(prefsFolder.error()));
        m_watcher->check();
        QCOMPARE(titlesShown(), QStringList{UnsavedChangesKeeper::noticeTitle()});
        QVERIFY2(UserMessages::lastShown().explanation.contains(QStringLiteral("nothing is saved over that save")),
                 qPrintable(UserMessages::lastShown().explanation));
        QVERIFY(domainNames(w).contains(QStringLiteral("seven.example")));
        // The autosave writes nothing over their save, and the notice is not said again.
        w->tmrWrite_Action();
        w->tmrWrite_Action();
        QVERIFY(!w->run().store().saveCommand());
        QCOMPARE(notesInFile(Charlie), QStringLiteral("their notes"));
        QCOMPARE(titlesShown().size(), 1);
    }
    w->tmrWrite_Action();
    QCOMPARE(notesOf(w->library().myDomains, Charlie), QStringLiteral("their notes"));
    QCOMPARE(notesInFile(Charlie), QStringLiteral("their notes"));
    const QString side = sideFile();
    QVERIFY(!side.isEmpty());
    QVERIFY(domainNames(libraryOnDisk(side)->domains).contains(QStringLiteral("seven.example")));
    QCOMPARE(UserMessages::lastShown().explanation, UnsavedChangesKeeper::keptExplanation(side));
}

void TestwinMainSharedLibrary::testLibraryFoundAfterAStartThatFoundNoneIsRead_data()
{
    QTest::addColumn<QString>("place"); // where the library turns up after the start
    QTest::addColumn<QString>("how");   // what saves then
    QTest::addColumn<bool>("edited");   // an edit made here before it turned up
    for (const char* place : {"linked folder mounted late", "Dropbox folder synced late", "preferences folder"}) {
        QTest::addRow("%s, quit", place) << place << "quit" << false;
        QTest::addRow("%s, quit after an edit", place) << place << "quit" << true;
        QTest::addRow("%s, session end", place) << place << "session end" << false;
        QTest::addRow("%s, autosave after an edit", place) << place << "autosave" << true;
    }
}

void TestwinMainSharedLibrary::testLibraryFoundAfterAStartThatFoundNoneIsRead()
{
    // The start finds no library (its folder not mounted or synced yet) and runs on first-run
    // defaults. The library then turns up, dated long before the start: it is read before anything
    // is saved over it, as another computer's save is; an end reads nothing, and leaves it as it is.
    QFETCH(QString, place);
    QFETCH(QString, how);
    QFETCH(bool, edited);
    QString folder; // made when the library turns up
    if (place.startsWith(QLatin1String("linked"))) {
        QVERIFY(QDir().mkpath(Paths::prefsDir()));
        QVERIFY(QFile::link(QStringLiteral("../../Sync/library.db"), Paths::libraryFile()));
        folder = m_home->filePath(QStringLiteral("Sync"));
    } else if (place.startsWith(QLatin1String("Dropbox"))) {
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::dropboxMarkerFile()), "True\n");
        QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Dropbox"))));
        folder = Paths::dropboxLibraryDir();
    } else {
        folder = Paths::prefsDir();
    }
    winMain* w = m_start.open();
    m_windows << w;
    watch(w);
    QCOMPARE(w->run().lastLoad().status, LoadStatus::FirstRun);
    QVERIFY(UserMessages::shown().isEmpty());
    if (edited)
        addDomain(w, QStringLiteral("mine.example"));
    const QStringList theirs = {QStringLiteral("one.example"), QStringLiteral("two.example"),
                                QStringLiteral("three.example")};

    QVERIFY(QDir().mkpath(folder));
    const QDateTime anHourBeforeTheStart = Clock::instance().now().addSecs(-3600);
    LibraryData data;
    adding(theirs)(data);
    data.version = 3.0;
    {
        // Where the link points, for a linked library.
        QFile file(QFileInfo(Paths::libraryFile()).symLinkTarget().isEmpty() ? Paths::libraryFile()
                                                                            : QDir(folder).filePath("library.db"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey())));
        file.flush();
        QVERIFY(file.setFileTime(anHourBeforeTheStart, QFileDevice::FileModificationTime));
    }
    UserMessages::clearShown();
    const QByteArray before = fileBytes(Paths::libraryFile());

    QVERIFY(end(w, how));

    const auto saved = libraryOnDisk();
    QVERIFY(saved);
    QCOMPARE(domainNames(saved->domains), theirs);
    const bool anEnd = how == QLatin1String("session end") || how == QLatin1String("quit");
    if (anEnd)
        QCOMPARE(fileBytes(Paths::libraryFile()), before); // read and asked nothing: left as it is
    else
        QCOMPARE(domainNames(w), theirs);
    if (place.startsWith(QLatin1String("linked")))
        QVERIFY(QFileInfo(Paths::libraryFile()).isSymLink());
    // What was edited here before is kept beside it, and the user is told where someone is there
    // to be told.
    const QString side = sideFile();
    QCOMPARE(!side.isEmpty(), edited);
    if (edited) {
        QVERIFY(domainNames(libraryOnDisk(side)->domains).contains(QStringLiteral("mine.example")));
        QCOMPARE(titlesShown().contains(UnsavedChangesKeeper::noticeTitle()), !anEnd);
    }
}

void TestwinMainSharedLibrary::testSaveLooksAgainAfterItsRead_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("secondOffsetS"); // the second change's date from the first's
    // (An end reads nothing: testLibraryFoundAfterAStartThatFoundNoneIsRead.)
    for (const char* how : {"Save command", "autosave"}) {
        QTest::addRow("%s, second change dated later", how) << how << 1;
        QTest::addRow("%s, second change dated an hour earlier", how) << how << -3600;
    }
}

void TestwinMainSharedLibrary::testSaveLooksAgainAfterItsRead()
{
    // A save finds another computer's change and reads it first; while its notice is open a second
    // change arrives (dated by a clock ahead or behind). The save looks again and reads that too.
    QFETCH(QString, how);
    QFETCH(int, secondOffsetS);
    winMain* w = openSaved();
    addDomain(w, QStringLiteral("mine.example"));
    const QDateTime firstTime = Globals::prefModDate.addSecs(1);
    replaceLibraryFile(theirSave(w, OurNotes, adding({QStringLiteral("bfirst.com")})), firstTime);
    bool arrived = false;
    UserMessages::whileNextMessageOpen([&] {
        QVERIFY(domainNames(w).contains(QStringLiteral("bfirst.com")));
        replaceLibraryFile(theirSave(w, OurNotes, adding({QStringLiteral("bsecond.com")})),
                           firstTime.addSecs(secondOffsetS));
        arrived = true;
    });

    QVERIFY(end(w, how));

    QVERIFY(arrived);
    const QStringList saved = domainNames(libraryOnDisk()->domains);
    QVERIFY2(saved.contains(QStringLiteral("bfirst.com")) && saved.contains(QStringLiteral("bsecond.com")),
             qPrintable(saved.join(QLatin1Char(','))));
    QVERIFY(domainNames(w).contains(QStringLiteral("bsecond.com")));
    QVERIFY(domainNames(libraryOnDisk(sideFile())->domains).contains(QStringLiteral("mine.example")));
    QVERIFY(!titlesShown().contains(CloseRequest::saveFailedTitle()));
    // Nothing was left unsaved after the first read: one side file, one notice.
    QCOMPARE(QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}).size(), 1);
    QCOMPARE(titlesShown().count(UnsavedChangesKeeper::noticeTitle()), 1);
}

void TestwinMainSharedLibrary::testFailedSaveIsKeptForLater_data()
{
    QTest::addColumn<bool>("reread"); // another computer's save is read next, else the autosave runs
    QTest::newRow("autosave once the folder is back") << false;
    QTest::newRow("another computer's save read next") << true;
}

void TestwinMainSharedLibrary::testFailedSaveIsKeptForLater()
{
    // A setting changed in the Preferences could not be saved (the Dropbox folder was away): it
    // stays unsaved, so the autosave tries again and a re-read keeps it in a side file.
    QFETCH(bool, reread);
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::dropboxMarkerFile()), "True\n");
    QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
    winMain* w = openSaved();
    const QString dropbox = m_home->filePath(QStringLiteral("Dropbox"));
    QVERIFY(QDir().rename(dropbox, dropbox + QStringLiteral(" (moved)")));
    winPrefs::showWindow();
    winPrefs* prefs = winPrefs::current();
    QVERIFY(prefs);
    const bool autoGet = !prefs->btnAutoGet()->isChecked();
    prefs->btnAutoGet()->setChecked(autoGet);
    QVERIFY(prefs->close());
    QVERIFY(titlesShown().join(QLatin1Char(',')).contains(QStringLiteral("Could Not Be Saved")));
    QVERIFY(w->changed);

    QVERIFY(QDir().rename(dropbox + QStringLiteral(" (moved)"), dropbox));
    if (reread) {
        replaceLibraryFile(theirSave(w, QStringLiteral("their notes")), Globals::prefModDate.addSecs(1));
        m_watcher->check();
        const auto kept = libraryOnDisk(sideFile());
        QVERIFY(kept);
        QCOMPARE(kept->autoGetWhoIs, autoGet);
    } else {
        w->tmrWrite_Action();
        QVERIFY(!w->changed);
        QCOMPARE(libraryOnDisk()->autoGetWhoIs, autoGet);
    }
}

void TestwinMainSharedLibrary::testSaveAfterKeepWorkingReadOnlyReadsTheWholeFile()
{
    // The Save command meets another program's file half written, paused longer than the looks
    // again; the user keeps working read-only, and meanwhile the file is finished. The save looks
    // again and reads it whole instead of naming a fault the file no longer has.
    winMain* w = openSaved();
    addDomain(w, QStringLiteral("mine.example"));
    const QByteArray theirs = theirSave(w, QStringLiteral("their notes"));
    {
        QFile f(Paths::libraryFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(theirs.left(theirs.size() / 2));
    }
    UserMessages::whileNextQuestionOpen([&] {
        QFile f(Paths::libraryFile());
        QVERIFY(f.open(QIODevice::Append));
        f.write(theirs.mid(theirs.size() / 2));
    });
    UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));

    w->_fileSave_Action();

    QCOMPARE(notesOf(w->library().myDomains, Charlie), QStringLiteral("their notes"));
    QVERIFY(!w->run().store().savingBlocked());
    QCOMPARE(notesInFile(Charlie), QStringLiteral("their notes"));
    QVERIFY2(!titlesShown().contains(CloseRequest::saveFailedTitle()), qPrintable(UserMessages::lastShown().explanation));
    QVERIFY(domainNames(libraryOnDisk(sideFile())->domains).contains(QStringLiteral("mine.example")));
}

void TestwinMainSharedLibrary::testSaveThatGaveUpLeavesNothingMarkedUnsaved()
{
    // Another computer saves again each time its save is read here, until the save gives up. What
    // was unsaved here went to a side file at the first read: nothing is left marked unsaved, so the
    // next look reads the latest file without keeping the other computer's library as ours.
    winMain* w = openSaved();
    addDomain(w, QStringLiteral("mine.example"));
    LibraryHooks& hooks = w->run().store().hooks;
    const auto read = hooks.readChangedFile;
    int reads = 0;
    hooks.readChangedFile = [&](QString* error) {
        const bool ok = read(error);
        ++reads;
        replaceLibraryFile(theirSave(w, OurNotes, adding({QStringLiteral("b%1.com").arg(reads)})),
                           Globals::prefModDate.addSecs(1));
        return ok;
    };
    replaceLibraryFile(theirSave(w, OurNotes, adding({QStringLiteral("b0.com")})), Globals::prefModDate.addSecs(1));

    w->_fileSave_Action();
    hooks.readChangedFile = read;

    QVERIFY(reads > 1);
    QCOMPARE(UserMessages::lastShown().title, CloseRequest::saveFailedTitle());
    QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("changed again")));
    // Said as it is: the changes are in the side file, not open here.
    QVERIFY(UserMessages::lastShown().explanation.contains(QStringLiteral("kept in a side file")));
    QVERIFY(!w->changed);
    UserMessages::clearShown();
    m_watcher->check();
    QVERIFY(domainNames(w).contains(QStringLiteral("b%1.com").arg(reads)));
    QVERIFY(UserMessages::shown().isEmpty());
    const QStringList sideFiles =
        QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")});
    QCOMPARE(sideFiles.size(), 1);
    QVERIFY(domainNames(libraryOnDisk(sideFile())->domains).contains(QStringLiteral("mine.example")));
}

void TestwinMainSharedLibrary::testSessionEndKeepsWhatItCouldNotSave_data()
{
    QTest::addColumn<bool>("unreadable"); // else the linked library's Dropbox folder is away
    QTest::newRow("Dropbox folder missing") << false;
    QTest::newRow("read-only after an unreadable file") << true;
}

void TestwinMainSharedLibrary::testSessionEndKeepsWhatItCouldNotSave()
{
    // A signal or the end of the desktop session saves without asking anything. When the library
    // cannot be written, what was changed here is kept in a side file, as a re-read keeps it.
    QFETCH(bool, unreadable);
    winMain* w = nullptr;
    if (unreadable) {
        w = openUnreadable();
        QVERIFY(w->run().store().savingBlocked());
    } else {
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::dropboxMarkerFile()), "True\n");
        QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
        w = openSaved();
        const QString dropbox = m_home->filePath(QStringLiteral("Dropbox"));
        QVERIFY(QDir().rename(dropbox, dropbox + QStringLiteral(" (moved)")));
    }
    const QByteArray before = fileBytes(Paths::libraryFile());
    addDomain(w, QStringLiteral("mine.example"));

    QVERIFY(end(w, QStringLiteral("session end")));

    QCOMPARE(fileBytes(Paths::libraryFile()), before);
    if (!unreadable)
        QVERIFY(!QFileInfo::exists(Paths::dropboxLibraryDir())); // never made by a save
    const QString side = sideFile();
    QVERIFY(!side.isEmpty());
    QVERIFY(domainNames(libraryOnDisk(side)->domains).contains(QStringLiteral("mine.example")));
}

void TestwinMainSharedLibrary::testUnreadableFileRemovedIsSavedOver_data()
{
    QTest::addColumn<QString>("how");
    for (const char* how : {"autosave", "Save command", "quit", "session end"})
        QTest::newRow(how) << how;
}

void TestwinMainSharedLibrary::testUnreadableFileRemovedIsSavedOver()
{
    // The file that could not be read is deleted while the user works on read-only: nothing is left
    // to keep from a save, so the next one writes the library.
    QFETCH(QString, how);
    winMain* w = openUnreadable();
    QVERIFY(w->run().store().savingBlocked());
    addDomain(w, QStringLiteral("mine.example"));
    QVERIFY(QFile::remove(Paths::libraryFile()));
    UserMessages::clearShown();

    QVERIFY(end(w, how));

    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(UserMessages::lastShown().explanation));
    const auto saved = libraryOnDisk();
    QVERIFY(saved);
    QCOMPARE(domainNames(saved->domains), QStringList{QStringLiteral("mine.example")});
    QVERIFY(!w->run().store().savingBlocked());
    QVERIFY(sideFile().isEmpty());
}

void TestwinMainSharedLibrary::testEndWithoutASaveKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("session end while the re-read's question is up") << "question up";
    QTest::newRow("quit, working read-only") << "read-only";
    QTest::newRow("quit, the Dropbox folder away") << "folder away";
}

void TestwinMainSharedLibrary::testEndWithoutASaveKeepsWhatWasTyped()
{
    // The run ends without saving: over a library it must not write over (another computer left
    // bytes it cannot read), or into a folder that is not there. What was typed since the last side
    // file is in a new one, and the log names it; the library file stays as it is.
    QFETCH(QString, how);
    const bool unreadable = how != QLatin1String("folder away");
    if (!unreadable) {
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::dropboxMarkerFile()), "True\n");
        QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir()));
    }
    winMain* w = openSaved();
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0); // charlie's details are shown
    typeNotes(w, QStringLiteral("typed before"));
    if (unreadable) {
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
    } else {
        const QString dropbox = m_home->filePath(QStringLiteral("Dropbox"));
        QVERIFY(QDir().rename(dropbox, dropbox + QStringLiteral(" (moved)")));
    }
    m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs)); // the typing paused
    const QByteArray before = fileBytes(Paths::libraryFile());
    const QString typed = QStringLiteral("one two three four five six seven eight");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("were kept in the file “.*\\.unsaved-")));

    if (how == QLatin1String("question up")) {
        // Typed on while the question is up; then a signal, a logout or the session's die.
        bool ended = false;
        UserMessages::whileNextQuestionOpen([&] {
            typeNotes(w, typed);
            ended = w->run().endSession();
        });
        m_watcher->check();
        QVERIFY(ended);
    } else {
        if (unreadable) {
            UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
            m_watcher->check();
            QVERIFY(w->run().store().savingBlocked());
        }
        typeNotes(w, typed);
        // Read-only, as the read's question said, or a save that failed: the quit keeps what was
        // typed aside, loses nothing and asks nothing.
        UserMessages::clearShown();
        QVERIFY(end(w, QStringLiteral("quit")));
        QVERIFY(!titlesShown().contains(CloseRequest::saveFailedTitle()));
    }

    QCOMPARE(fileBytes(Paths::libraryFile()), before);
    const auto kept = libraryOnDisk(lastSideFile());
    QVERIFY(kept);
    QCOMPARE(notesOf(kept->domains, Charlie), typed);
}

void TestwinMainSharedLibrary::testQuitKeepsTheChangesWhereverItCan_data()
{
    QTest::addColumn<bool>("homeReadOnly"); // the home folder, and the preferences folder in it
    QTest::newRow("the preferences folder read-only: kept at home") << false;
    QTest::newRow("the home folder read-only too: nothing kept, asked first") << true;
}

void TestwinMainSharedLibrary::testQuitKeepsTheChangesWhereverItCan()
{
    // The preferences folder cannot be written at all (a read-only file system): the quit the user
    // asks for keeps what was typed wherever an end nobody is asked in would, in the home folder,
    // and ends without a question. Where nothing can be written at all, it asks first; after Quit
    // Anyway nothing is kept beside the library either, and the log says so.
    QFETCH(bool, homeReadOnly);
    winMain* w = openSaved();
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0);
    typeNotes(w, QStringLiteral("typed words"));
    const QByteArray before = fileBytes(Paths::libraryFile());
    const auto sideFilesAtHome = [] {
        return QDir(Paths::homeDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files);
    };
    UserMessages::clearShown();
    {
        const ReadOnlyFolder readOnly(homeReadOnly ? Paths::homeDir() : Paths::prefsDir());
        if (!readOnly.mounted())
            QSKIP(qPrintable(readOnly.error()));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(homeReadOnly
                                                    ? QStringLiteral("could not be kept in a side file either: .+")
                                                    : QStringLiteral("were kept in the file “.*\\.unsaved-")));
        if (homeReadOnly)
            UserMessages::queueAnswer(CloseRequest::quitAnywayCaption());
        QVERIFY(end(w, QStringLiteral("quit")));
    }
    QCOMPARE(fileBytes(Paths::libraryFile()), before);
    QVERIFY(sideFile().isEmpty());
    if (!homeReadOnly) {
        QCOMPARE(titlesShown(), QStringList());
        QCOMPARE(sideFilesAtHome().size(), 1);
        const auto kept = libraryOnDisk(QDir(Paths::homeDir()).filePath(sideFilesAtHome().first()));
        QVERIFY(kept);
        QCOMPARE(notesOf(kept->domains, Charlie), QStringLiteral("typed words"));
        return;
    }
    // The question before it said so.
    const QString said = UserMessages::lastShown().explanation;
    QVERIFY2(said.contains(QStringLiteral("could not be kept in a side file either")), qPrintable(said));
    QVERIFY2(said.endsWith(QStringLiteral("If you quit now, they are lost.")), qPrintable(said));
    QVERIFY(sideFilesAtHome().isEmpty());
}

namespace {

QStringList s_logged;

void logInto(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_logged << message;
}

} // namespace

void TestwinMainSharedLibrary::testQuitAskedAgainSaysWhatIsTrueThen()
{
    // Nothing can be written (the home folder read-only): Ctrl+Q asks about the words typed, and
    // while that question is up the library file goes. After Quit Anyway the quit looks again and
    // asks about the whole library in words of the file as it is then: the first question's sentence
    // of a previous file left unchanged is no longer true, and is not said again. The log says once
    // for each loss that nothing could be kept, whatever time the side file's name tried carried.
    winMain* w = openSaved();
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0);
    typeNotes(w, QStringLiteral("typed words"));
    UserMessages::clearShown();
    auto readOnly = std::make_unique<ReadOnlyFolder>(Paths::homeDir());
    if (!readOnly->mounted())
        QSKIP(qPrintable(readOnly->error()));
    UserMessages::whileNextQuestionOpen([&] {
        readOnly.reset();
        QVERIFY(QFile::remove(Paths::libraryFile()));
        readOnly = std::make_unique<ReadOnlyFolder>(Paths::homeDir());
        QVERIFY(readOnly->mounted());
        m_clock->advance(std::chrono::seconds(2));
        UserMessages::whileNextQuestionOpen([&] { m_clock->advance(std::chrono::seconds(2)); });
    });
    UserMessages::queueAnswer(CloseRequest::quitAnywayCaption());
    UserMessages::queueAnswer(CloseRequest::quitAnywayCaption());
    s_logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(logInto);
    const bool ended = end(w, QStringLiteral("quit"));
    qInstallMessageHandler(before);
    readOnly.reset();
    QVERIFY(ended);

    QCOMPARE(titlesShown(), (QStringList{CloseRequest::saveFailedTitle(), CloseRequest::saveFailedTitle()}));
    const QString first = UserMessages::shown().at(0).explanation;
    const QString second = UserMessages::shown().at(1).explanation;
    QVERIFY2(first.contains(QStringLiteral("The previous file is unchanged"))
                 && first.endsWith(QStringLiteral("If you quit now, they are lost.")),
             qPrintable(first));
    QVERIFY2(!second.contains(QStringLiteral("The previous file is unchanged"))
                 && second.startsWith(QStringLiteral("There is no library file on disk"))
                 && second.endsWith(QStringLiteral("If you quit now, the whole library is lost.")),
             qPrintable(second));
    const auto logged = [](const QString& text) {
        return std::count_if(s_logged.cbegin(), s_logged.cend(), [&text](const QString& line) {
            return line.startsWith(text);
        });
    };
    QVERIFY2(logged(QStringLiteral("The changes not saved in the library could not be kept")) == 1
                 && logged(QStringLiteral("No library file on disk can be read, and the library could not be kept")) == 1,
             qPrintable(s_logged.join(u'\n')));
}

void TestwinMainSharedLibrary::testWhatCannotBeReadInTheFilesPlaceIsAsked_data()
{
    QTest::addColumn<QString>("place"); // what is put in the library file's place while it runs
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("unsaved"); // a domain added here and not saved yet
    QTest::newRow("bytes that cannot be read") << "bytes" << "Keep Working Read-Only" << false;
    QTest::newRow("a folder") << "folder" << "Keep Working Read-Only" << false;
    QTest::newRow("a folder, a new library started") << "folder" << "Start a New Library…" << false;
    QTest::newRow("a named pipe") << "pipe" << "Keep Working Read-Only" << false;
    // With changes not saved, none of these is another computer's save: nothing is read, nothing
    // kept aside for it, and no text speaks of another computer, nor of saving over its copy.
    QTest::newRow("bytes that cannot be read, unsaved") << "bytes" << "Keep Working Read-Only" << true;
    QTest::newRow("an empty file, unsaved") << "empty" << "Keep Working Read-Only" << true;
    QTest::newRow("a folder, unsaved") << "folder" << "Keep Working Read-Only" << true;
    QTest::newRow("a named pipe, unsaved") << "pipe" << "Keep Working Read-Only" << true;
    QTest::newRow("a socket, unsaved") << "socket" << "Keep Working Read-Only" << true;
    // Where nothing could be kept aside either (the preferences folder read-only), nothing is said
    // of a save over another computer's copy: there is none.
    QTest::newRow("bytes that cannot be read, unsaved, the folder read-only")
        << "bytes, read-only" << "Keep Working Read-Only" << true;
    QTest::newRow("an empty file, unsaved, the folder read-only") << "empty, read-only" << "Keep Working Read-Only"
                                                                   << true;
}

void TestwinMainSharedLibrary::testWhatCannotBeReadInTheFilesPlaceIsAsked()
{
    // Whatever takes the library file's place while the program runs and cannot be read is asked
    // about at the watcher's next look, as at the start, and once: kept working read-only, the
    // library open here stays, and nothing is saved over what is there; a new library sets it aside.
    QFETCH(QString, place);
    QFETCH(QString, answer);
    QFETCH(bool, unsaved);
    const bool folderReadOnly = place.endsWith(QLatin1String(", read-only"));
    place = place.section(QLatin1Char(','), 0, 0);
    winMain* w = openSaved();
    if (unsaved)
        addDomain(w, QStringLiteral("typed.example"));
    const QString file = Paths::libraryFile();
    std::unique_ptr<NamedPipe> pipe;
    int socketFd = -1;
    const auto closeSocket = qScopeGuard([&socketFd] {
        if (socketFd >= 0)
            ::close(socketFd);
    });
    if (place == QLatin1String("bytes")) {
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
    } else if (place == QLatin1String("empty")) {
        replaceLibraryFile(QByteArray(), Globals::prefModDate.addSecs(1));
    } else {
        QVERIFY(QFile::remove(file));
        if (place == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(file));
        } else if (place == QLatin1String("socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(socketFd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(file);
            QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        } else {
            pipe = std::make_unique<NamedPipe>(file);
            QVERIFY(pipe->made());
        }
    }
    std::unique_ptr<ReadOnlyFolder> readOnly;
    if (folderReadOnly) {
        readOnly = std::make_unique<ReadOnlyFolder>(Paths::prefsDir());
        if (!readOnly->mounted())
            QSKIP(qPrintable(readOnly->error()));
    }
    UserMessages::queueAnswer(answer);
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    m_watcher->check();
    m_watcher->check();
    QVERIFY(questionsAnswered());

    const QString unreadable = QStringLiteral("The Domain Library Could Not Be Read");
    QCOMPARE(answersTo(unreadable), QStringList{answer});
    if (pipe)
        QVERIFY(!pipe->stuck());
    const auto nothingOfAnotherComputer = [] {
        QVERIFY2(!titlesShown().contains(UnsavedChangesKeeper::noticeTitle()), qPrintable(titlesShown().join(u'|')));
        for (const UserMessages::Shown& shown : UserMessages::shown())
            QVERIFY2(!shown.explanation.contains(QStringLiteral("other computer")), qPrintable(shown.explanation));
    };
    nothingOfAnotherComputer();
    const QStringList aside = QDir(Paths::prefsDir()).entryList({QStringLiteral("*unreadable*")}, QDir::AllEntries);
    if (answer == QLatin1String("Keep Working Read-Only")) {
        QStringList names{Charlie};
        if (unsaved)
            names << QStringLiteral("typed.example");
        QCOMPARE(domainNames(w), names);
        QCOMPARE(notesOf(w->library().myDomains, Charlie), OurNotes);
        QCOMPARE(aside, QStringList());
        addDomain(w, QStringLiteral("more.example"));
        w->tmrWrite_Action();
        if (unsaved)
            w->_fileSave_Action(); // Ctrl+S: refused over what is there, in words of this computer's file
        nothingOfAnotherComputer();
        QCOMPARE(QFileInfo(file).isFile(), place == QLatin1String("bytes") || place == QLatin1String("empty"));
        QCOMPARE(answersTo(unreadable).size(), 1);
        return;
    }
    QCOMPARE(aside.size(), 1);
    QVERIFY(QFileInfo(QDir(Paths::prefsDir()).filePath(aside.first())).isDir());
    QCOMPARE(domainNames(w), QStringList());
    QVERIFY(libraryOnDisk());
}

void TestwinMainSharedLibrary::testOwnFileBackAfterItCouldNotBeRead_data()
{
    QTest::addColumn<QString>("meanwhile"); // what is in the library's place for a while
    QTest::addColumn<bool>("typed");        // notes typed while it was there
    QTest::addColumn<bool>("autosaveFirst"); // the autosave finds it back before the watcher looks
    QTest::addColumn<bool>("answered");      // the question about it answered before it is back
    QTest::newRow("unreadable bytes") << "bytes" << false << false << true;
    QTest::newRow("a folder") << "folder" << false << false << true;
    QTest::newRow("unreadable bytes, notes typed meanwhile") << "bytes" << true << false << true;
    QTest::newRow("unreadable bytes, notes typed meanwhile, the autosave first") << "bytes" << true << true << true;
    // Back while its question is still open: the question is taken back, and nothing answers it.
    QTest::newRow("unreadable bytes, back before the question is answered") << "bytes" << false << false << false;
}

void TestwinMainSharedLibrary::testOwnFileBackAfterItCouldNotBeRead()
{
    // The library file of this computer is replaced by bytes that cannot be read, or a folder,
    // and then comes back as it was (a sync client that undid its own mistake). That is no change:
    // nothing is read or moved, no side file is written, no notice says another computer changed
    // it, and read-only ends. Notes typed meanwhile stay where they were typed, and are saved
    // into the file.
    QFETCH(QString, meanwhile);
    QFETCH(bool, typed);
    QFETCH(bool, autosaveFirst);
    QFETCH(bool, answered);
    winMain* w = openSaved();
    const QByteArray ours = fileBytes(Paths::libraryFile());
    const QDateTime savedAt = Globals::prefModDate;
    if (meanwhile == QLatin1String("folder")) {
        QVERIFY(QFile::remove(Paths::libraryFile()));
        QVERIFY(QDir().mkdir(Paths::libraryFile()));
    } else {
        replaceLibraryFile("\x05not a library", savedAt.addSecs(1));
    }
    // The watcher's tick comes from the event loop, once the keys of the set-up were handled.
    QTRY_VERIFY(!KeyboardActivity::answeringTheUser());
    m_watcher->check();
    QCOMPARE(titlesShown().count(QStringLiteral("The Domain Library Could Not Be Read")), 1);
    // Asked in the notices: the check returned before any answer.
    QCOMPARE(UserMessages::questionsWaiting(), 1);
    const auto answers = [] {
        return answersTo(QStringLiteral("The Domain Library Could Not Be Read"));
    };
    QCOMPARE(answers(), QStringList{QString()});
    if (answered)
        QTRY_COMPARE(answers(), QStringList{QStringLiteral("Keep Working Read-Only")});
    if (typed) {
        w->domainList()->refilter();
        w->boxDomains()->setListIndex(0);
        typeNotes(w, QStringLiteral("typed while it could not be read"));
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs)); // the typing paused
    }
    const auto sideFiles = [] {
        return QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files);
    };
    // A folder in the library's place left no file that can be read: the library was kept whole then.
    const qsizetype keptBefore = sideFiles().size();
    if (meanwhile == QLatin1String("folder"))
        QVERIFY(QDir().rmdir(Paths::libraryFile()));
    replaceLibraryFile(ours, savedAt.addSecs(2));
    const qsizetype shownBefore = UserMessages::shown().size();
    if (autosaveFirst)
        w->tmrWrite_Action();
    m_watcher->check();
    QCOMPARE(w->run().lastLoad().status, LoadStatus::Loaded);
    QCOMPARE(sideFiles().size(), keptBefore);
    QCOMPARE(titlesShown().mid(shownBefore), QStringList{QStringLiteral("The Library File Can Be Read Again")});
    // A question still open then is over: taken back, nothing answers it.
    QCOMPARE(UserMessages::questionsWaiting(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(answers(), QStringList{answered ? QStringLiteral("Keep Working Read-Only") : QString()});
    const QString notes = typed ? QStringLiteral("typed while it could not be read") : OurNotes;
    QCOMPARE(notesOf(w->library().myDomains, Charlie), notes);
    QVERIFY(!w->run().store().savingBlocked());
    w->tmrWrite_Action();
    QCOMPARE(notesInFile(Charlie), notes);
    QCOMPARE(sideFiles().size(), keptBefore);
}

void TestwinMainSharedLibrary::testNewLibraryAfterAChangeFoundSaysWhatHappened_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("a new library started") << "Start a New Library…";
    QTest::newRow("kept working read-only") << "Keep Working Read-Only";
}

void TestwinMainSharedLibrary::testNewLibraryAfterAChangeFoundSaysWhatHappened()
{
    // Changes not saved yet, and the library file replaced by bytes that cannot be read: nothing is
    // read in the library's place, so nothing is kept aside for it yet, and no notice speaks of
    // another computer. Started anew, the library is kept in a side file first, and the new
    // library's notice says where it went. Kept working read-only, the changes stay open here, and
    // the autosave keeps them in a side file.
    QFETCH(QString, answer);
    const QString typed = QStringLiteral("not saved yet");
    winMain* w = openSaved();
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0);
    typeNotes(w, typed);
    QVERIFY(w->changed);
    m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs)); // the typing paused
    replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
    UserMessages::queueAnswer(answer);
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    m_watcher->check();
    QVERIFY2(!titlesShown().contains(UnsavedChangesKeeper::noticeTitle()), qPrintable(titlesShown().join(u'|')));

    if (answer == QLatin1String("Keep Working Read-Only")) {
        QVERIFY(sideFile().isEmpty());
        QCOMPARE(notesOf(w->library().myDomains, Charlie), typed);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("what is open here is kept in the file “.*\\.unsaved-")));
        w->tmrWrite_Action();
    }
    const QString kept = sideFile();
    QVERIFY(!kept.isEmpty());
    const auto data = libraryOnDisk(kept);
    QVERIFY(data);
    QCOMPARE(notesOf(data->domains, Charlie), typed);
    if (answer == QLatin1String("Keep Working Read-Only"))
        return;
    const UserMessages::Shown last = UserMessages::lastShown();
    QVERIFY2(last.explanation.contains(QDir::toNativeSeparators(kept)), qPrintable(last.explanation));
    QCOMPARE(last.title, QStringLiteral("A New Library Was Started"));
    QVERIFY2(!last.explanation.contains(QStringLiteral("another computer"), Qt::CaseInsensitive),
             qPrintable(last.explanation));
    // One side file, named once.
    QCOMPARE(QDir(Paths::prefsDir()).entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files).size(),
             1);
    QCOMPARE(last.explanation.count(QFileInfo(kept).fileName()), 1);
    QCOMPARE(domainNames(w), QStringList());
}

int main(int argc, char** argv)
{
    return runOnOffscreenScreen<TestwinMainSharedLibrary>(argc, argv, 1280, 900);
}

void TestwinMainSharedLibrary::testWhatIsDoneWhileTheReadAsksStands_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced"); // another computer's save lands while the user decides
    QTest::newRow("kept working read-only") << "Keep Working Read-Only" << false;
    QTest::newRow("a new library started") << "Start a New Library…" << false;
    QTest::newRow("the file replaced while deciding") << "Start a New Library…" << true;
}

void TestwinMainSharedLibrary::testAnswerAfterAnotherReadChangesNothing_data()
{
    QTest::addColumn<int>("during"); // the question during which the library is read again
    QTest::newRow("could not be read") << 1;
    QTest::newRow("start a new library?") << 2;
}

void TestwinMainSharedLibrary::testAnswerAfterAnotherReadChangesNothing()
{
    // While the read's questions are up the library is read another way (Preferences' unlink
    // reads the library on this computer), and this time it is read whole. The answer that follows
    // is about a file that is no longer the one in the window: no good library is set aside as
    // unreadable, and none is emptied.
    QFETCH(int, during);
    winMain* w = openSaved();
    const QByteArray saved = fileBytes(Paths::libraryFile());
    replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
    UserMessages::queueAnswer(QStringLiteral("Start a New Library…"));
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    const auto readWhole = [&] {
        replaceLibraryFile(saved, Globals::prefModDate.addSecs(2));
        w->readPrefs();
    };
    if (during == 1)
        UserMessages::whileNextQuestionOpen(readWhole);
    else
        UserMessages::whileNextQuestionOpen([&] { UserMessages::whileNextQuestionOpen(readWhole); });
    m_watcher->check();

    QCOMPARE(domainNames(w), QStringList{Charlie});
    QCOMPARE(notesOf(w->library().myDomains, Charlie), OurNotes);
    QCOMPARE(notesInFile(Charlie), OurNotes);
    QCOMPARE(QDir(Paths::prefsDir()).entryList({QStringLiteral("*unreadable*")}, QDir::Files), QStringList{});
}

void TestwinMainSharedLibrary::testWhatIsDoneWhileTheReadAsksStands()
{
    // The library file is replaced by bytes that cannot be read, with nothing unsaved here. While
    // the read's question is up the user selects another domain and types its notes; then they
    // start a new library, or the file is replaced again while they decide and read instead. What
    // they typed is kept in a side file before another library takes the place of this one, the
    // notice names it, and a library read again selects the domain they chose meanwhile. Kept
    // working read-only, a later refill of theirs goes back to no domain they left.
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    const QString delta = QStringLiteral("delta.example");
    const QString typed = QStringLiteral("typed while deciding");
    winMain* w = openSaved();
    addDomain(w, delta);
    w->tmrWrite_Action();
    QVERIFY(!w->changed);
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0);
    QCOMPARE(w->boxDomains()->Cell(0, DomainRow::Name), Charlie);
    const QByteArray saved = fileBytes(Paths::libraryFile());
    replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
    UserMessages::queueAnswer(answer);
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    UserMessages::whileNextQuestionOpen([&] {
        w->boxDomains()->setListIndex(1);
        typeNotes(w, typed);
        UserMessages::whileNextQuestionOpen([&] {
            if (replaced)
                replaceLibraryFile(saved, Globals::prefModDate.addSecs(2));
        });
    });
    m_watcher->check();

    const QString kept = sideFile();
    if (answer == QLatin1String("Keep Working Read-Only")) {
        QVERIFY2(kept.isEmpty(), qPrintable(kept)); // nothing replaced: what was typed is here
        QCOMPARE(notesOf(w->library().myDomains, delta), typed);
        w->domainList()->refilter();
        for (int row = 0; row < w->boxDomains()->ListCount(); ++row)
            QVERIFY(!w->boxDomains()->Selected(row) || w->boxDomains()->Cell(row, DomainRow::Name) != Charlie);
        return;
    }
    QVERIFY(!kept.isEmpty());
    const auto data = libraryOnDisk(kept);
    QVERIFY(data);
    QCOMPARE(notesOf(data->domains, delta), typed);
    const QString said = UserMessages::lastShown().explanation;
    QVERIFY2(said.contains(QFileInfo(kept).fileName()), qPrintable(said));
    if (replaced) {
        QCOMPARE(domainNames(w), (QStringList{Charlie, delta}));
        QCOMPARE(w->boxDomains()->SelCount(), 1);
        QCOMPARE(w->boxDomains()->Cell(w->boxDomains()->ListIndex(), DomainRow::Name), delta);
    } else {
        QCOMPARE(domainNames(w), QStringList{});
    }
}

void TestwinMainSharedLibrary::testWhatReplacesALibraryNoFileHoldsKeepsItFirst_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("keepFails"); // no side file can be written
    QTest::newRow("a new library") << "new" << false;
    QTest::newRow("a new library, the file removed while deciding") << "new, removed" << false;
    QTest::newRow("a new library, no side file can be written") << "new" << true;
    QTest::newRow("another computer's save after Keep Working Read-Only") << "their save" << false;
    QTest::newRow("another computer's save, no side file can be written") << "their save" << true;
}

void TestwinMainSharedLibrary::testWhatReplacesALibraryNoFileHoldsKeepsItFirst()
{
    // The library file is replaced by bytes that cannot be read, with nothing unsaved here: the
    // library open in the window is the only good copy, changed here or not. Before another library
    // takes its place (a new library started over the unreadable file, or another computer's save
    // read after "Keep Working Read-Only") it is kept whole in a side file that the notice names.
    // When no side file can be written nothing is replaced, and the notice says so.
    QFETCH(QString, path);
    QFETCH(bool, keepFails);
    const QString theirNotes = QStringLiteral("their notes");
    winMain* w = openSaved();
    QVERIFY(!w->changed);
    const QByteArray unreadable("\x05not a library");
    replaceLibraryFile(unreadable, Globals::prefModDate.addSecs(1));
    const bool newLibrary = path.startsWith(QLatin1String("new"));
    UserMessages::queueAnswer(newLibrary ? QStringLiteral("Start a New Library…")
                                         : QStringLiteral("Keep Working Read-Only"));
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    if (path == QLatin1String("new, removed"))
        UserMessages::whileNextQuestionOpen([] { QVERIFY(QFile::remove(Paths::libraryFile())); });
    // The preferences folder, then the home folder: neither takes the side file.
    if (keepFails && newLibrary)
        SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, ENOSPC, 2);
    m_watcher->check();
    if (!newLibrary) {
        if (keepFails)
            SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, ENOSPC, 2);
        replaceLibraryFile(theirSave(w, theirNotes), Globals::prefModDate.addSecs(2));
        m_watcher->check();
    }
    SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, 0);

    const QString said = UserMessages::lastShown().explanation;
    if (keepFails) {
        QVERIFY(sideFile().isEmpty());
        QCOMPARE(domainNames(w), QStringList{Charlie});
        QCOMPARE(notesOf(w->library().myDomains, Charlie), OurNotes);
        QVERIFY2(said.contains(QStringLiteral("could not be kept aside")), qPrintable(said));
        QVERIFY2(said.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(said));
        if (newLibrary)
            QCOMPARE(fileBytes(Paths::libraryFile()), unreadable); // not set aside either
        return;
    }
    const QString kept = sideFile();
    QVERIFY(!kept.isEmpty());
    QCOMPARE(QFileInfo(kept).permissions() &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFileDevice::Permissions());
    const auto data = libraryOnDisk(kept);
    QVERIFY(data);
    QCOMPARE(domainNames(data->domains), QStringList{Charlie});
    QCOMPARE(notesOf(data->domains, Charlie), OurNotes);
    QVERIFY2(said.contains(QDir::toNativeSeparators(kept)), qPrintable(said));
    if (newLibrary) {
        QCOMPARE(domainNames(w), QStringList{});
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("A New Library Was Started"));
    } else {
        QCOMPARE(notesOf(w->library().myDomains, Charlie), theirNotes);
    }
}

void TestwinMainSharedLibrary::testNewLibraryFromOlderDataKeepsWhatIsTyped()
{
    // Older data is there, the library file is replaced by bytes that cannot be read, and the user
    // starts a new library: the confirmation says the older data is made into it. The library that
    // was open, with what was typed while the read asked, is kept in one side file the notice
    // names; the conversion's question comes once the new library is read. The notice claims
    // nothing more.
    winMain* w = openSaved();
    writeOlderData();
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0);
    replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
    UserMessages::queueAnswer(QStringLiteral("Start a New Library…"));
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    UserMessages::queueAnswer(LegacyConverter::KeepButton);
    const QString typed = QStringLiteral("typed while deciding");
    UserMessages::whileNextQuestionOpen([&] { typeNotes(w, typed); });
    // The watcher's tick comes from the event loop, once the keys of the set-up were handled.
    QTRY_VERIFY(!KeyboardActivity::answeringTheUser());
    m_watcher->check();
    // The read's question is answered from the event loop, once the check is over; the
    // conversion's comes once the new library is read, and is answered from the event loop too.
    QCOMPARE(answersTo(QStringLiteral("The Domain Library Could Not Be Read")), QStringList{QString()});
    QTRY_COMPARE(UserMessages::lastShown().title, QStringLiteral("A New Library Was Started"));
    QTRY_COMPARE(answersTo(LegacyConverter::QuestionMessage), QStringList{LegacyConverter::KeepButton});

    const QStringList titles = titlesShown();
    QCOMPARE(titles.mid(titles.size() - 4),
             (QStringList{"The Domain Library Could Not Be Read",
                          "Start a new library from your older data?",
                          LegacyConverter::QuestionMessage,
                          "A New Library Was Started"}));
    const QString confirm = UserMessages::shown().at(titles.size() - 3).explanation;
    QVERIFY2(confirm.contains(QDir::toNativeSeparators(Paths::legacyDataDir())), qPrintable(confirm));
    QVERIFY2(!confirm.contains(QStringLiteral("empty library")), qPrintable(confirm));
    QCOMPARE(domainNames(w), QStringList{QStringLiteral("old.example")});

    const QStringList sideFiles =
        QDir(Paths::prefsDir())
            .entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files, QDir::Name);
    QCOMPARE(sideFiles.size(), 1);
    const auto before = libraryOnDisk(QDir(Paths::prefsDir()).filePath(sideFiles.first()));
    QVERIFY(before);
    // What was typed while the read asked is in it too.
    QCOMPARE(notesOf(before->domains, Charlie), typed);
    const QString said = UserMessages::lastShown().explanation;
    for (const QString& name : sideFiles)
        QVERIFY2(said.contains(name), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("with what you changed while deciding")), qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(Paths::legacyDataDir())), qPrintable(said));
}

void TestwinMainSharedLibrary::testSaveWhileTheReadAsksSaysTheQuestionWaits_data()
{
    QTest::addColumn<QString>("save");
    QTest::newRow("Save command") << "Save command";
    QTest::newRow("Preferences closed") << "Preferences closed";
    QTest::newRow("Preferences closed, nothing typed") << "Preferences closed, nothing typed";
}

void TestwinMainSharedLibrary::testSaveWhileTheReadAsksSaysTheQuestionWaits()
{
    // The read's question is up and the user saves (Ctrl+S, or closing Preferences): the library is
    // read-only until it is answered, as "Keep Working Read-Only" leaves it: nothing is saved over
    // the file, and the user is told why.
    QFETCH(QString, save);
    winMain* w = openSaved();
    replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
    UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
    UserMessages::whileNextQuestionOpen([&] {
        if (!save.endsWith(QLatin1String("nothing typed")))
            typeNotes(w, QStringLiteral("typed while asked"));
        if (save == QLatin1String("Save command")) {
            w->_fileSave_Action();
        } else {
            winPrefs::showWindow();
            QVERIFY(winPrefs::current());
            winPrefs::current()->close();
        }
    });
    m_watcher->check();
    QVERIFY(questionsAnswered());
    // The settings are saved with the library: it is the library's save that was refused, whether
    // anything was changed in the preferences or not.
    QVERIFY2(!titlesShown().contains(QStringLiteral("The Preferences Could Not Be Saved")),
             qPrintable(titlesShown().join(u'|')));
    QString told;
    for (const UserMessages::Shown& shown : UserMessages::shown())
        if (shown.title == CloseRequest::saveFailedTitle())
            told = shown.explanation;
    QVERIFY2(told.contains(QStringLiteral("could not be read")) && told.contains(QStringLiteral("nothing will be "
                                                                                                "saved over it")),
             qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral("still being read")), qPrintable(told));
}

void TestwinMainSharedLibrary::testBackupHoldsALibraryThatCanBeRead_data()
{
    QTest::addColumn<QString>("file"); // what is in the library's place
    QTest::addColumn<bool>("typed");   // notes typed and not saved
    QTest::newRow("unreadable bytes") << "unreadable" << false;
    QTest::newRow("unreadable bytes, changes not saved") << "unreadable" << true;
    QTest::newRow("no file") << "none" << false;
}

void TestwinMainSharedLibrary::testBackupHoldsALibraryThatCanBeRead()
{
    // The library file replaced by bytes that cannot be read ("Keep Working Read-Only"), or
    // removed: Backup Domain Library writes the library open here, enciphered as a save writes it,
    // changes and all, and says so; never the bytes that cannot be read, never nothing silently.
    QFETCH(QString, file);
    QFETCH(bool, typed);
    winMain* w = openSaved();
    w->domainList()->refilter();
    w->boxDomains()->setListIndex(0);
    if (file == QLatin1String("unreadable")) {
        replaceLibraryFile(QByteArray(3000, '\x05'), Globals::prefModDate.addSecs(1));
        UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
        m_watcher->check();
    } else {
        QVERIFY(QFile::remove(Paths::libraryFile()));
    }
    const QString notes = typed ? QStringLiteral("typed, not saved") : OurNotes;
    if (typed)
        typeNotes(w, notes);
    UserMessages::clearShown();
    const QString folder = m_home->filePath(QStringLiteral("Backups"));
    QVERIFY(QDir().mkpath(folder));
    FileDialogs::queueAnswer(folder);
    // As the application's command does it.
    MainWindowLink link = mainWindowAppLink();
    link.window = w;
    QVERIFY(ShellCommands::backupDomainLibrary(
        link.window, link.hasUnsavedChanges(), link.saveLibrary, link.libraryInMemory));
    const auto backup = libraryOnDisk(QDir(folder).filePath(Paths::LibraryFileName));
    QVERIFY(backup);
    QCOMPARE(notesOf(backup->domains, Charlie), notes);
    const QString said = UserMessages::lastShown().explanation;
    QCOMPARE(UserMessages::lastShown().title, ShellCommands::backupOfTheLibraryOpenHereTitle());
    QVERIFY2(said.contains(QDir::toNativeSeparators(Paths::libraryFile())), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("last saved")), qPrintable(said));
}

#include "TestwinMainSharedLibrary.moc"
