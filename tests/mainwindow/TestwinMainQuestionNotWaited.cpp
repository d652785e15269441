#include "QuestionStripFixture.h"

#include "calendar/CalendarButton.h"
#include "calendar/winCalendar.h"
#include "controls/AutoButton.h"
#include "platform/DateText.h"
#include "platform/ListBox.h"
#include "store/LegacyConverter.h"
#include "support/ReadQuestions.h"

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
    // The date picker up now, or null.
    static winCalendar* pickerShown()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<winCalendar*>(top); picker && picker->isVisible())
                return picker;
        return nullptr;
    }
    static int rowOf(ListBox* list, const QString& name)
    {
        for (int row = 0; row < list->ListCount(); ++row)
            if (list->Cell(row, 0) == name)
                return row;
        return -1;
    }
    static const qvryDomain* domainNamed(winMain* w, const QString& name)
    {
        for (const qvryDomain& d : w->library().myDomains)
            if (d.name == name)
                return &d;
        return nullptr;
    }
    // Opened under the window manager on data of an older version (one domain), converted as the
    // window opens: its question waits in the notices. Null as openOnADomain.
    winMain* openOnOlderData(const QString& manager)
    {
        if (!m_x->startWindowManager(manager))
            return nullptr;
        const QString base = QDir(m_x->home().path()).relativeFilePath(Paths::legacyDataDir());
        m_x->home().writeFile(base + QStringLiteral("/.data"), QByteArray(13, '\n'));
        m_x->home().writeFile(base + QStringLiteral("/.vxdma"),
                              "header\nold.example\nftp.old.example\nuser\npass\nRegistrar Inc\n2030-01-01\n\nnote\n");
        // The loop turns first, as a program's does before its window opens: the last click of the
        // row before is handled to its end, and the start answers no one's click.
        QCoreApplication::processEvents();
        winMain* w = m_start.open();
        m_windows << w;
        if (!XKeys::activate(w))
            return nullptr;
        m_watcher = std::make_unique<LibraryWatcher>([] { return Paths::libraryDir(); });
        w->run().watch(m_watcher.get());
        return w;
    }
    // The files of the older data, each with its size.
    static QStringList olderData()
    {
        QStringList files;
        for (const QFileInfo& file : QDir(Paths::legacyDataDir()).entryInfoList(QDir::Files | QDir::Hidden))
            files << QStringLiteral("%1 %2").arg(file.fileName()).arg(file.size());
        return files;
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

    // "Start a New Library…" confirmed with the keyboard in its box, under this title.
    static Steps::Step confirmStartNew(const QString& title = QStringLiteral("Start a new, empty library?"))
    {
        return {QStringLiteral("the confirmation with the keyboard"), [title] {
                    const QList<QMessageBox*> up = boxesShown(title);
                    if (up.isEmpty() || !XWindows::keysGoTo(up.first()->focusWidget()))
                        return false;
                    // Its default is Cancel: Tab to "Start New Library", then Space.
                    QTimer::singleShot(0, [] {
                        XKeys::key(QStringLiteral("shift+Tab"));
                        XKeys::key(QStringLiteral("space"));
                    });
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

    void testADayPickedWhileTheReadAsksIsWrittenAtOnce_data() { managers(); }

    void testADayPickedWhileTheReadAsksIsWrittenAtOnce()
    {
        // The date picker is opened on one.example's expiry; while it is up the library file turns
        // unreadable and the read's question comes into the notices. The day clicked in the picker
        // goes into one.example at once, the question still waiting. Then two.example is selected
        // and the question answered: two.example is as it was, and one.example keeps the day.
        QFETCH(QString, manager);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        w->library().myDomains[1].expiration = DateText::toDisplay(QDate(2031, 3, 12));
        addDomain(w, QStringLiteral("two.example"), QStringLiteral("Registrar Two"),
                  DateText::toDisplay(QDate(2029, 7, 1)));
        ListBox* list = w->boxDomains();
        // Shown afresh with the date set.
        list->setListIndex(rowOf(list, QStringLiteral("two.example")));
        list->setListIndex(rowOf(list, QStringLiteral("one.example")));
        QCOMPARE(w->fldExpires()->text(), DateText::toDisplay(QDate(2031, 3, 12)));
        QVERIFY(w->_fileSave_Action());
        QTRY_VERIFY(w->btnCalendar()->isEnabled());
        const qvryDomain twoBefore = *domainNamed(w, QStringLiteral("two.example"));

        QPointer<winCalendar> picker;
        std::optional<QDate> writtenThen;
        bool questionWaitedThen = false;
        Steps steps({
            {QStringLiteral("the calendar button on screen"),
             [&] {
                 QWidget* button = w->btnCalendar();
                 if (!XWindows::showsWhole(button))
                     return false;
                 // From a call of its own: the picker runs its loop, and the steps go on in it.
                 QTimer::singleShot(0, button, [button] { XKeys::click(button, QPoint(5, 5)); });
                 return true;
             }},
            {QStringLiteral("the picker up"),
             [&] {
                 picker = pickerShown();
                 if (!picker)
                     return false;
                 damageTheLibrary();
                 return true;
             }},
            {QStringLiteral("the read's question in the notices, under the picker"),
             [&] { return !questionsShown(Unreadable).isEmpty() && pickerShown(); }},
            {QStringLiteral("the 20th of the month on screen, to click it"),
             [&] {
                 if (!picker || picker->shownYear() != 2031 || picker->shownMonth() != 3)
                     return false;
                 for (int i = 0; i < 42; ++i) {
                     QPointer<CalendarButton> day = picker->calButton(i);
                     if (day->caption != QLatin1String("20"))
                         continue;
                     if (!XWindows::showsWhole(day))
                         return false;
                     QTimer::singleShot(0, day, [day] { XKeys::click(day, day->rect().center()); });
                     return true;
                 }
                 return false;
             }},
            {QStringLiteral("the picker closed"),
             [&] {
                 if (picker)
                     return false;
                 writtenThen = DateText::parse(domainNamed(w, QStringLiteral("one.example"))->expiration);
                 questionWaitedThen = questionsShown(Unreadable).size() == 1;
                 return true;
             }},
            {QStringLiteral("two.example on screen, to click it"),
             [&] {
                 const int row = rowOf(list, QStringLiteral("two.example"));
                 const QRect shown = list->visualRect(list->model()->index(row, 0));
                 if (row < 0 || !XWindows::showsWhole(list))
                     return false;
                 XKeys::click(list->viewport(), shown.center());
                 return true;
             }},
            {QStringLiteral("two.example selected"),
             [&] { return list->ListIndex() == rowOf(list, QStringLiteral("two.example")); }},
            clickOn(Unreadable, KeepWorking),
        });
        QVERIFY_STEPS_DONE(steps);
        QCOMPARE(writtenThen, std::optional<QDate>(QDate(2031, 3, 20)));
        QVERIFY(questionWaitedThen);
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(answersTo(Unreadable), QStringList{KeepWorking});
        QCOMPARE(DateText::parse(domainNamed(w, QStringLiteral("one.example"))->expiration),
                 std::optional<QDate>(QDate(2031, 3, 20)));
        const qvryDomain* two = domainNamed(w, QStringLiteral("two.example"));
        QCOMPARE(two->expiration, twoBefore.expiration);
        QCOMPARE(two->registrar, twoBefore.registrar);
        QCOMPARE(w->fldExpires()->text(), twoBefore.expiration);
    }

    void testOlderDataStaysOnceItsLibraryIsGone_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("readable"); // another computer's save lands, else bytes that cannot be read
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("why"); // what the user is told, empty: nothing
        const QString unreadable =
            QStringLiteral("which held the library made from it, has been replaced or removed since, and no file that "
                           "can be read holds that library now");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString name = managerName(manager);
            QTest::addRow("%s, unreadable, delete", qPrintable(name))
                << manager << false << LegacyConverter::DeleteButton << unreadable;
            QTest::addRow("%s, unreadable, leave", qPrintable(name))
                << manager << false << LegacyConverter::KeepButton << QString();
            QTest::addRow("%s, another computer's, delete", qPrintable(name))
                << manager << true << LegacyConverter::DeleteButton
                << QStringLiteral("another library has been read in place of the one made from it since");
        }
    }

    void testOlderDataStaysOnceItsLibraryIsGone()
    {
        // The older data converted as the window opens, its question waits in the notices. The
        // library file made from it is then replaced: by bytes that cannot be read (the read asks
        // about them in the notices too), or by another computer's save, which is read in its
        // place. No file that can be read holds the converted library any more, so "Delete My Old
        // Data" deletes nothing and says why; "Leave It For Now" says nothing.
        QFETCH(QString, manager);
        QFETCH(bool, readable);
        QFETCH(QString, answer);
        QFETCH(QString, why);
        winMain* w = openOnOlderData(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        QCOMPARE(domainNames(w), QStringList{QStringLiteral("old.example")});
        const QStringList older = olderData();
        QCOMPARE(older.size(), 2);
        const QString conversion = LegacyConverter::QuestionMessage;
        const QByteArray landed = readable ? libraryWith(QStringLiteral("theirs.example"), false)
                                           : QByteArray("\x05not a library");
        // What the user was told under the conversion's title, and the answers given to it.
        const auto toldNow = [conversion] {
            QStringList told;
            for (const UserMessages::Shown& shown : UserMessages::shown())
                if (shown.title == conversion && shown.buttons.isEmpty())
                    told << shown.explanation;
            return told;
        };
        const auto answered = [conversion] {
            QStringList answers;
            for (const UserMessages::Shown& shown : UserMessages::shown())
                if (shown.title == conversion && !shown.buttons.isEmpty())
                    answers << shown.answer;
            return answers;
        };
        QList<Steps::Step> script{
            {QStringLiteral("the conversion's question in the notices"),
             [&] {
                 if (questionsShown(conversion).isEmpty())
                     return false;
                 pause();
                 replaceLibraryFile(landed, Globals::prefModDate.addSecs(10));
                 QTimer::singleShot(0, m_watcher.get(), [this] { m_watcher->check(); });
                 return true;
             }},
            {QStringLiteral("the file read"),
             [&] {
                 return readable ? domainNames(w) == QStringList{QStringLiteral("theirs.example")}
                                 : questionsShown(Unreadable).size() == 1;
             }},
            clickOn(conversion, answer),
            {QStringLiteral("the answer given"), [&] { return answered().size() == 1; }},
        };
        // Said in a box that answers the user's click: read, then closed.
        if (!why.isEmpty())
            script << Steps::Step(QStringLiteral("what the answer says"), [&] { return !boxesShown(conversion).isEmpty(); })
                   << pressInBox(conversion);
        script << Steps::Step(QStringLiteral("no box up"), [] { return boxesShown().isEmpty(); });
        // The read's question, still waiting, answered last.
        if (!readable)
            script << clickOn(Unreadable, KeepWorking);
        Steps steps(script);
        QVERIFY_STEPS_DONE(steps);
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(answered(), QStringList{QString(answer).remove(u'&')});
        const QStringList told = toldNow();
        if (why.isEmpty()) {
            QVERIFY2(told.isEmpty(), qPrintable(told.join(u'|')));
        } else {
            QCOMPARE(told.size(), 1);
            const QString said = told.first();
            QVERIFY2(said.contains(QStringLiteral(" was not deleted: ")), qPrintable(said));
            QVERIFY2(said.contains(why), qPrintable(said));
            QVERIFY2(said.contains(QDir::toNativeSeparators(Paths::legacyDataDir())), qPrintable(said));
            // Nothing of a library made from it now, nor of a deletion done.
            QVERIFY2(!said.contains(QStringLiteral("was made from")), qPrintable(said));
        }
        QCOMPARE(olderData(), older);
        if (!readable)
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
            confirmStartNew(),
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

    void testOlderDataFoundByANewLibraryIsAskedInTheNotices_data() { managers(); }

    void testOlderDataFoundByANewLibraryIsAskedInTheNotices()
    {
        // Data of an older version lies beside a library that cannot be read. "Start a New
        // Library…", confirmed, makes the new library from it: the box that answers the click says
        // so, and the question whether to delete the older data, which answers nobody's click,
        // waits in the notices: no box of its own over that box.
        QFETCH(QString, manager);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        const QString base = QDir(m_x->home().path()).relativeFilePath(Paths::legacyDataDir());
        m_x->home().writeFile(base + QStringLiteral("/.data"), QByteArray(13, '\n'));
        m_x->home().writeFile(base + QStringLiteral("/.vxdma"), "header\nold.example\n\n\n\n\n\n\nnote\n");
        const QString conversion = LegacyConverter::QuestionMessage;
        bool conversionInABox = false;
        bool conversionInTheNotices = false;
        Steps steps({
            clickOn(Unreadable, QStringLiteral("Start a New Library\u2026")),
            confirmStartNew(QStringLiteral("Start a new library from your older data?")),
            {QStringLiteral("the new library started, said in a box"),
             [&] {
                 conversionInABox = conversionInABox || !boxesShown(conversion).isEmpty();
                 const QList<QMessageBox*> up = boxesShown(QStringLiteral("A New Library Was Started"));
                 if (up.isEmpty() || !XWindows::keysGoTo(up.first()->focusWidget()))
                     return false;
                 conversionInTheNotices = questionsShown(conversion).size() == 1;
                 QTimer::singleShot(0, [] { XKeys::key(QStringLiteral("Return")); });
                 return true;
             }},
            {QStringLiteral("the box closed"), [] { return boxesShown().isEmpty(); }},
            clickOn(conversion, LegacyConverter::KeepButton),
        });
        damageTheLibrary();
        QVERIFY_STEPS_DONE(steps);
        QVERIFY(!conversionInABox);
        QVERIFY(conversionInTheNotices);
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(domainNames(w), QStringList{QStringLiteral("old.example")});
        QVERIFY(QFileInfo::exists(Paths::legacyDataDir()));
    }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainQuestionNotWaited, QApplication>(argc, argv);
}

#include "TestwinMainQuestionNotWaited.moc"
