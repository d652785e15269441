#include "QuestionStripFixture.h"

#include "platform/ListBox.h"

// Nothing waits for a question that comes on its own: a box the user answers while one is in the
// notices acts at once, and each question acts when its own button is pressed, in any order.
class TestwinMainQuestionNotWaited : public QuestionStripFixture
{
    Q_OBJECT

    // Another program puts bytes that cannot be read in the library's place; the watcher finds
    // them from the event loop, and the read asks about them in the notices.
    void damageTheLibrary()
    {
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));
        QTimer::singleShot(0, m_watcher.get(), [this] { m_watcher->check(); });
    }
    // The box's default button pressed with the keyboard it has (icewm may move a box without
    // telling Qt, so a click at the place Qt knows could miss it).
    static Steps::Step pressInBox(const QString& title)
    {
        return {QStringLiteral("“%1” with the keyboard").arg(title), [title] {
                    const QList<QMessageBox*> up = boxesShown(title);
                    if (up.isEmpty() || !XWindows::keysGoTo(up.first()->focusWidget()))
                        return false;
                    QTimer::singleShot(0, [] { XKeys::key(QStringLiteral("Return")); });
                    return true;
                }};
    }

private slots:
    // As the application does at its start.
    void initTestCase() { WindowClicks::keepTheKeyboardAfterCloses(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testABoxAnsweredWhileTheReadAsksActsAtOnce_data() { managers(); }

    void testABoxAnsweredWhileTheReadAsksActsAtOnce()
    {
        // Delete asks whether to remove the domain; while that box is up the library file turns
        // unreadable and the read's question comes into the notices. Delete clicked in the box
        // removes the domain then, with the read's question still waiting; answered later, it
        // keeps the library read-only and changes nothing more.
        QFETCH(QString, manager);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        ListBox* list = w->boxDomains();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        const qsizetype domains = w->library().myDomains.size();
        const QString deleteBox = QStringLiteral("Are you sure you want to delete one.example?");
        qsizetype domainsAfterTheBox = -1;
        bool questionWaitedThen = false;
        Steps steps({
            {QStringLiteral("the list with the keyboard"),
             [&] {
                 if (!XWindows::keysGoTo(list))
                     return false;
                 QTimer::singleShot(0, this, [] { XKeys::key(QStringLiteral("Delete")); });
                 return true;
             }},
            {QStringLiteral("the box up"),
             [&] {
                 if (boxesShown(deleteBox).isEmpty())
                     return false;
                 damageTheLibrary();
                 return true;
             }},
            {QStringLiteral("the read's question in the notices, under the box"),
             [&] { return !questionsShown(Unreadable).isEmpty() && !boxesShown(deleteBox).isEmpty(); }},
            pressInBox(deleteBox), // Delete is its default
            {QStringLiteral("the box answered"), [&] { return !answersTo(deleteBox).isEmpty(); }},
            {QStringLiteral("the box closed"),
             [&] {
                 if (!boxesShown(deleteBox).isEmpty())
                     return false;
                 domainsAfterTheBox = w->library().myDomains.size();
                 questionWaitedThen = questionsShown(Unreadable).size() == 1;
                 return true;
             }},
            clickOn(Unreadable, KeepWorking),
        });
        QVERIFY_STEPS_DONE(steps);
        QVERIFY(questionWaitedThen);
        QCOMPARE(domainsAfterTheBox, domains - 1);
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(w->library().myDomains.size(), domains - 1);
        QCOMPARE(answersTo(Unreadable), QStringList{KeepWorking});
    }

    void testEachQuestionActsOnItsOwnAnswer_data() { managers(); }

    void testEachQuestionActsOnItsOwnAnswer()
    {
        // The read's question, then a newer one about older data. "Start a New Library…" on the
        // older one is confirmed at once, and the new library starts while the newer question
        // still waits; that one, answered last, gives its own answer.
        QFETCH(QString, manager);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        const QString confirm = QStringLiteral("Start a new, empty library?");
        QString olderData;
        qsizetype domainsOnceStarted = -1;
        bool newerWaitedThen = false;
        Steps steps({
            {QStringLiteral("the read's question in the notices"),
             [&] {
                 if (questionsShown(Unreadable).isEmpty())
                     return false;
                 askAboutOldData(w, &olderData);
                 return true;
             }},
            {QStringLiteral("both questions in the notices"), [&] { return questionsShown().size() == 2; }},
            clickOn(Unreadable, QStringLiteral("Start a New Library\u2026")),
            {QStringLiteral("the confirmation with the keyboard"),
             [&] {
                 const QList<QMessageBox*> up = boxesShown(confirm);
                 if (up.isEmpty() || !XWindows::keysGoTo(up.first()->focusWidget()))
                     return false;
                 // Its default is Cancel: Tab to "Start New Library", then Space.
                 QTimer::singleShot(0, [] {
                     XKeys::key(QStringLiteral("shift+Tab"));
                     XKeys::key(QStringLiteral("space"));
                 });
                 return true;
             }},
            {QStringLiteral("the new library started, said in a box that answers the user's click"),
             [&] {
                 const QList<QMessageBox*> up = boxesShown(QStringLiteral("A New Library Was Started"));
                 if (up.isEmpty() || !XWindows::keysGoTo(up.first()->focusWidget()))
                     return false;
                 domainsOnceStarted = w->library().myDomains.size();
                 newerWaitedThen = questionsShown(OldData).size() == 1 && olderData.isEmpty();
                 QTimer::singleShot(0, [] { XKeys::key(QStringLiteral("Return")); });
                 return true;
             }},
            {QStringLiteral("the box closed"), [] { return boxesShown().isEmpty(); }},
            clickOn(OldData, KeepOld),
        });
        damageTheLibrary();
        QVERIFY_STEPS_DONE(steps);
        QVERIFY(newerWaitedThen);
        QCOMPARE(domainsOnceStarted, qsizetype(1)); // the row kept free of a domain, none of the user's
        QTRY_COMPARE(olderData, KeepOld);
        QVERIFY(questionsShown().isEmpty());
        QCOMPARE(answersTo(QStringLiteral("Start a new, empty library?")), QStringList{QStringLiteral("Start New Library")});
    }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainQuestionNotWaited, QApplication>(argc, argv);
}

#include "TestwinMainQuestionNotWaited.moc"
