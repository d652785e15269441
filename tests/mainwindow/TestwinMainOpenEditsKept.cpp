#include "OpenEditsFixture.h"

#include "store/LegacyConverter.h"

#include <QDir>

// What the user has open for typing when another library takes the place of the one in the window:
// the library file found unreadable and a new library started over it, or older data made into the
// new library. A new name, a rename, a group's name or a grid cell typed with real keys, through a
// real X server, and left open while the questions are answered: every letter of it is in the side
// file kept before the library is replaced, the notice names that file, and the new library holds
// nothing of the editor left behind.
class TestwinMainOpenEditsKept : public QObject, private OpenEditsFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testWhatIsTypedGoesIntoWhatIsKept_data();
    void testWhatIsTypedGoesIntoWhatIsKept();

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
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("olderData"); // the new library is made from older data
    for (const QString& manager : {QString(), QStringLiteral("icewm")})
        for (const QString& editor : {QStringLiteral("new name"),
                                      QStringLiteral("rename"),
                                      QStringLiteral("group name"),
                                      QStringLiteral("grid cell")})
            for (const bool olderData : {false, true})
                QTest::addRow("%s, %s, %s",
                              manager.isEmpty() ? "no window manager" : qPrintable(manager),
                              qPrintable(editor),
                              olderData ? "a new library from older data" : "a new, empty library")
                    << manager << editor << olderData;
}

void TestwinMainOpenEditsKept::testWhatIsTypedGoesIntoWhatIsKept()
{
    // The library saved, then its file replaced by bytes that cannot be read; the read asks, and
    // while its question is up the user types into an editor left open, then starts a new library
    // (an empty one, or one made from older data, whose own question comes once it is read).
    QFETCH(QString, manager);
    QFETCH(QString, editor);
    QFETCH(bool, olderData);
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
    bool typed = false;
    QString why;
    const auto typeIt = [&] { typed = typeLeftOpen(editor, &why); };
    UserMessages::whileNextQuestionOpen(typeIt);
    w->run().libraryChangedOnDisk(); // as the watcher reports the file

    QVERIFY2(typed, qPrintable(why));
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("A New Library Was Started"));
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

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainOpenEditsKept, App>(argc, argv);
}

#include "TestwinMainOpenEditsKept.moc"
