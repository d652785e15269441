#include "OpenEditsFixture.h"

#include "prefs/DropboxLink.h"
#include "prefs/winPrefs.h"
#include "store/LegacyConverter.h"

#include <QCheckBox>
#include <QDir>

// What the user has open for typing when another library takes the place of the one in the window:
// the library file found unreadable and a new library started over it, or older data made into the
// new library. A new name, a rename, a group's name or a grid cell typed with real keys, through a
// real X server, and left open while the questions are answered: every letter of it is in the side
// file kept before the library is replaced, the notice names that file, and the new library holds
// nothing of the editor left behind. The same typing left open as Preferences close with "Link to
// Dropbox" changed is in the library saved on this computer before the other one is read.
class TestwinMainOpenEditsKept : public QObject, private OpenEditsFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testWhatIsTypedGoesIntoWhatIsKept_data();
    void testWhatIsTypedGoesIntoWhatIsKept();
    void testWhatIsTypedIsSavedBeforeTheDropboxLinkChanges_data();
    void testWhatIsTypedIsSavedBeforeTheDropboxLinkChanges();

private:
    // Opens what editor names and types into it with real keys, leaving it open; false (with
    // *why) when it did not open or did not show what was typed.
    bool typeLeftOpen(const QString& editor, QString* why);
};

namespace {

const QString Alpha = QStringLiteral("alpha.example");
const QString Bravo = QStringLiteral("bravo.example");
const QString NewName = QStringLiteral("namingdom.example");
const QString Renamed = QStringLiteral("renamed.example");
const QString GroupName = QStringLiteral("Clients");
const QString CellText = QStringLiteral("cellword");

// The side files in the preferences folder, oldest first.
QStringList sideFiles()
{
    const QDir prefs(Paths::prefsDir());
    QStringList paths;
    for (const QString& name :
         prefs.entryList({Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files, QDir::Name))
        paths << prefs.filePath(name);
    return paths;
}

// What was typed into editor is in data, as ending the edit would have put it there.
bool holdsWhatWasTyped(const LibraryData& data, const QString& editor)
{
    const QStringList names = domainNames(data.domains);
    if (editor == QLatin1String("new name"))
        return names.contains(NewName);
    if (editor == QLatin1String("rename"))
        return names.contains(Renamed) && !names.contains(Alpha);
    if (editor == QLatin1String("group name"))
        return data.groupNames.contains(GroupName);
    const qvryDomain* alpha = named(data.domains, Alpha);
    return alpha && alpha->logins.contains(CellText);
}

// Rows for each window manager given (empty: none), each editor, and the test's own case (a bool
// column, named when false and when true).
void editorRows(const char* column, const char* whenFalse, const char* whenTrue, const QStringList& managers)
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>(column);
    for (const QString& manager : managers)
        for (const QString& editor : {QStringLiteral("new name"),
                                      QStringLiteral("rename"),
                                      QStringLiteral("group name"),
                                      QStringLiteral("grid cell")})
            for (const bool on : {false, true})
                QTest::addRow("%s, %s, %s",
                              manager.isEmpty() ? "no window manager" : qPrintable(manager),
                              qPrintable(editor),
                              on ? whenTrue : whenFalse)
                    << manager << editor << on;
}

} // namespace

bool TestwinMainOpenEditsKept::typeLeftOpen(const QString& editor, QString* why)
{
    winMain* w = m_window;
    ListBox* list = editor == QLatin1String("group name") ? w->boxGroups()
                    : editor == QLatin1String("grid cell") ? static_cast<ListBox*>(w->boxLogins())
                                                             : w->boxDomains();
    QString typed;
    if (editor == QLatin1String("new name")) {
        XKeys::key(QStringLiteral("ctrl+n"));
        typed = NewName;
    } else if (editor == QLatin1String("rename")) {
        XKeys::key(QStringLiteral("Return")); // on the selected domain, alpha.example
        typed = Renamed;
    } else if (editor == QLatin1String("group name")) {
        XKeys::key(QStringLiteral("ctrl+shift+n"));
        typed = GroupName;
    } else {
        w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(w->boxLogins()->parentWidget()));
        XKeys::click(w->btnAddLogin(), QPoint(3, 3));
        typed = CellText;
    }
    if (!QTest::qWaitFor([list] { return list->ActiveCell() && list->ActiveCell()->hasFocus(); })) {
        *why = QStringLiteral("no editor took the keyboard");
        return false;
    }
    XKeys::key(QStringLiteral("ctrl+a"));
    XKeys::type(typed);
    if (!list->ActiveCell() || list->ActiveCell()->text() != typed) {
        *why = QStringLiteral("the editor shows “%1”").arg(list->ActiveCell() ? list->ActiveCell()->text() : QString());
        return false;
    }
    return true;
}

void TestwinMainOpenEditsKept::testWhatIsTypedGoesIntoWhatIsKept_data()
{
    editorRows("olderData",
               "a new, empty library",
               "a new library from older data",
               {QString(), QStringLiteral("icewm")});
}

void TestwinMainOpenEditsKept::testWhatIsTypedGoesIntoWhatIsKept()
{
    // The library saved, then its file replaced by bytes that cannot be read; the read asks, and
    // while its question is up the user types into an editor left open, then starts a new library
    // (an empty one, or one made from older data, whose own question comes once it is read).
    QFETCH(QString, manager);
    QFETCH(QString, editor);
    QFETCH(bool, olderData); // the new library is made from older data
    QVERIFY2(startWindowManager(manager), qPrintable(manager));
    winMain* w = open(QStringLiteral("Domain"), {Alpha, Bravo});
    QVERIFY(w);
    Globals::autoGetWhoIs = false;
    QVERIFY(w->_fileSave_Action());
    QVERIFY(!w->changed);
    QCOMPARE(w->boxDomains()->Cell(0, DomainRow::Name), Alpha);
    w->boxDomains()->setListIndex(0);
    QTRY_VERIFY(w->boxDomains()->hasFocus());
    if (olderData) {
        const QString base = QDir(m_x->home().path()).relativeFilePath(Paths::legacyDataDir());
        m_x->home().writeFile(base + QStringLiteral("/.data"), QByteArray(13, '\n'));
        m_x->home().writeFile(base + QStringLiteral("/.vxdma"), "header\nold.example\n\n\n\n\n\n\nnote\n");
    }
    replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(1));
    UserMessages::queueAnswer(QStringLiteral("Start a New Library…"));
    UserMessages::queueAnswer(QStringLiteral("Start New Library"));
    if (olderData)
        UserMessages::queueAnswer(LegacyConverter::KeepButton);
    bool typing = false, typed = false;
    QString why;
    const auto typeIt = [&] {
        typed = typeLeftOpen(editor, &why);
        typing = true;
    };
    UserMessages::whileNextQuestionOpen(typeIt);
    w->run().libraryChangedOnDisk(); // as the watcher reports the file

    // The question is answered from the event loop, once the read is over.
    QVERIFY(!typing);
    QTRY_VERIFY(typing);
    QVERIFY2(typed, qPrintable(why));
    QTRY_COMPARE(UserMessages::lastShown().title, QStringLiteral("A New Library Was Started"));
    // The older data's question comes once the new library is read, answered from the event loop.
    if (olderData)
        QTRY_COMPARE(answersTo(LegacyConverter::QuestionMessage), QStringList{LegacyConverter::KeepButton});
    const QString said = UserMessages::lastShown().explanation;
    // The library open here is kept whole, with what was typed, in one side file.
    const QStringList kept = sideFiles();
    QCOMPARE(kept.size(), 1);
    const std::optional<LibraryData> whole = libraryOnDisk(kept.first());
    QVERIFY(whole);
    QVERIFY(named(whole->domains, Bravo));
    const std::optional<LibraryData> typedInto = libraryOnDisk(kept.last());
    QVERIFY(typedInto);
    QVERIFY2(holdsWhatWasTyped(*typedInto, editor),
             qPrintable(domainNames(typedInto->domains).join(u',') + u' ' + typedInto->groupNames.join(u',')));
    for (const QString& file : kept)
        QVERIFY2(said.contains(QDir::toNativeSeparators(file)), qPrintable(said));

    // The new library holds nothing of the editor that was open: it closed, and no record there
    // took the name or the text of a row of the library before.
    QVERIFY(!w->boxDomains()->isEditing());
    QVERIFY(!w->boxGroups()->isEditing());
    QVERIFY(!w->boxLogins()->isEditing());
    const QStringList wanted = olderData ? QStringList{QStringLiteral("old.example")} : QStringList{};
    QCOMPARE(domainNames(w), wanted);
    QVERIFY(w->library().domainGroups.isEmpty());
    const std::optional<LibraryData> onDisk = libraryOnDisk();
    QVERIFY(onDisk);
    QCOMPARE(domainNames(onDisk->domains), wanted);
    QVERIFY(!holdsWhatWasTyped(*onDisk, editor));
}

void TestwinMainOpenEditsKept::testWhatIsTypedIsSavedBeforeTheDropboxLinkChanges_data()
{
    // "unlink" false: linked to the library already in Dropbox.
    editorRows("unlink",
               "linked to the library in Dropbox",
               "unlinked",
               {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")});
}

void TestwinMainOpenEditsKept::testWhatIsTypedIsSavedBeforeTheDropboxLinkChanges()
{
    // Preferences open with the box changed; the user goes back to the window and types in place,
    // then closes Preferences with the editor still open. The library saved on this computer
    // before the switch holds what was typed: the one read after the unlink, the one left there
    // by the link to the library another computer keeps in Dropbox.
    QFETCH(QString, manager);
    QFETCH(QString, editor);
    QFETCH(bool, unlink);
    QVERIFY2(startWindowManager(manager), qPrintable(manager));
    QVERIFY(QDir().mkpath(m_x->home().filePath(QStringLiteral("Dropbox"))));
    winMain* w = open(QStringLiteral("Domain"), {Alpha, Bravo});
    QVERIFY(w);
    Globals::autoGetWhoIs = false;
    QVERIFY(w->_fileSave_Action());
    const QString dropboxFile = Paths::libraryFileIn(Paths::dropboxLibraryDir());
    const QString other = QStringLiteral("other.example");
    if (unlink) {
        winPrefs* linking = winPrefs::instance();
        linking->btnDropbox()->setChecked(true);
        QVERIFY(linking->close());
        QVERIFY(w->useDropbox);
    } else {
        LibraryData theirs;
        qvryDomain d;
        d.name = other;
        d.id = QStringLiteral("77");
        d.active = true;
        theirs.domains.append(d);
        m_x->home().writeFile(QDir(m_x->home().path()).relativeFilePath(dropboxFile),
                              LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey())));
    }
    const QByteArray dropboxBefore = fileBytes(dropboxFile); // the other computer's, when there is one
    UserMessages::clearShown();
    if (!unlink)
        UserMessages::queueAnswer(DropboxLink::useExistingCaption());

    winPrefs* prefs = winPrefs::instance();
    prefs->show();
    QVERIFY(XKeys::activate(prefs));
    prefs->btnDropbox()->setChecked(!unlink);
    QVERIFY(XKeys::activate(w));
    w->boxDomains()->setFocus();
    w->boxDomains()->setListIndex(0);
    QTRY_VERIFY(w->boxDomains()->hasFocus());
    QString why;
    QVERIFY2(typeLeftOpen(editor, &why), qPrintable(why));
    QVERIFY(prefs->close());

    QVERIFY2(!titlesShown().contains(DropboxLink::failureTitle()), qPrintable(UserMessages::lastShown().explanation));
    QCOMPARE(w->useDropbox, !unlink);
    QCOMPARE(QFileInfo::exists(Paths::dropboxMarkerFile()), !unlink);
    const std::optional<LibraryData> atHome = libraryOnDisk(Paths::libraryFileIn(Paths::prefsDir()));
    QVERIFY(atHome);
    QVERIFY2(holdsWhatWasTyped(*atHome, editor),
             qPrintable(domainNames(atHome->domains).join(u',') + u' ' + atHome->groupNames.join(u',')));
    // Nothing of it went to a side file: the save before the switch holds it. The window shows
    // the library read from where it is now; the other computer's library in Dropbox is left as it
    // was.
    QCOMPARE(sideFiles(), QStringList());
    QVERIFY(!w->boxDomains()->isEditing());
    QVERIFY(!w->boxGroups()->isEditing());
    QVERIFY(!w->boxLogins()->isEditing());
    if (unlink) {
        QVERIFY(holdsWhatWasTyped(LibraryData::fromCurrent(w->library()), editor));
    } else {
        QCOMPARE(titlesShown(), QStringList{DropboxLink::existingQuestion()});
        // Nothing of the editor went into it either.
        const LibraryData shown = LibraryData::fromCurrent(w->library());
        QCOMPARE(domainNames(shown.domains), QStringList{other});
        QVERIFY(shown.groupNames.isEmpty());
        for (const qvryDomain& d : shown.domains)
            QVERIFY(!d.logins.contains(CellText));
        QCOMPARE(fileBytes(dropboxFile), dropboxBefore);
    }
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainOpenEditsKept, App>(argc, argv);
}

#include "TestwinMainOpenEditsKept.moc"
