#include "QuestionStripFixture.h"

// The read's question about a library file it cannot read, asked in the main window's notices while
// the user types, and the box that confirms a new library after a click on it.
class TestwinMainQuestionStripRead : public QuestionStripFixture
{
    Q_OBJECT

private slots:
    // As the application does at its start.
    void initTestCase() { WindowClicks::keepTheKeyboardAfterCloses(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testKeysTypedAsTheLibraryIsLookedAtAgainStayInNotes_data() { managers(); }

    void testKeysTypedAsTheLibraryIsLookedAtAgainStayInNotes()
    {
        // Another program puts bytes that cannot be read in the library's place while the user
        // types in Notes, a word every 0.4 s, on through the looks the read takes at the file and
        // after them. Every word goes into Notes, the ones typed as the question shows and after
        // it too; the user's click on its button answers it.
        QFETCH(QString, manager);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        QTextEdit* notes = w->fldNotes();
        clickInto(notes);
        QTRY_VERIFY(notes->hasFocus());
        XKeys::type(QStringLiteral("base "));
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));

        const QStringList words{"w0 ", "w1 ", "w2 ", "w3 ", "w4 ", "w5 "};
        qsizetype typed = 0;
        QTimer typing;
        typing.setInterval(400);
        QObject::connect(&typing, &QTimer::timeout, &typing, [&] {
            // Sent as the keyboard sends them, whether or not the program takes them in now.
            XKeys::typeAhead([&] { XKeys::type(words.at(typed)); });
            if (++typed == words.size())
                typing.stop();
        });
        Steps steps({
            {QStringLiteral("every word typed, the question in the notices"),
             [&] {
                 return typed == words.size() && !questionsShown(Unreadable).isEmpty();
             }},
            [&] {
                XKeys::type(QStringLiteral("w6"));
                XKeys::key(QStringLiteral("Return"));
                XKeys::key(QStringLiteral("Escape"));
                return true;
            },
            clickOn(Unreadable, KeepWorking),
        });
        typing.start();
        m_watcher->check();
        QVERIFY_STEPS_DONE(steps);
        QTRY_VERIFY(questionsShown().isEmpty());
        QVERIFY(boxesShown().isEmpty());
        QCOMPARE(notes->toPlainText(), QStringLiteral("base w0 w1 w2 w3 w4 w5 w6\n"));
        QCOMPARE(answersTo(Unreadable), QStringList{KeepWorking});
        QVERIFY(notes->hasFocus());
    }

    void testConfirmAfterAClickOnTheQuestionTakesItsKeys_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("sheet"); // the scanner's sheet open over the window as the question comes
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")})
            QTest::newRow(qPrintable(managerName(manager))) << manager << false;
        QTest::newRow("no window manager, the scanner's sheet open") << QString() << true;
        QTest::newRow("icewm, the scanner's sheet open") << QStringLiteral("icewm") << true;
    }

    void testConfirmAfterAClickOnTheQuestionTakesItsKeys()
    {
        // The read asks what to do with a library it cannot read, and the user clicks "Start a
        // New Library…" in the notices: the question that confirms it answers that click, so it
        // is a box with the keyboard as it shows. Escape at once calls it off, the library stays
        // as it is, and the keyboard is back in the main window: Ctrl+N names a new domain. With
        // the scanner's sheet open as the question comes, the sheet keeps the keyboard: Escape
        // closes it, and leaves the question waiting.
        QFETCH(QString, manager);
        QFETCH(bool, sheet);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        const qsizetype domains = w->library().myDomains.size();
        // The watcher looks from the event loop: its question waits there while the steps go on.
        const auto damage = [this] {
            pause();
            replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));
            QTimer::singleShot(0, m_watcher.get(), [this] { m_watcher->check(); });
        };
        QList<Steps::Step> all;
        if (sheet) {
            // The sheet runs its own loop: the steps go on from inside it.
            QTimer::singleShot(0, w, [w] { w->scanner()->showWithin(w); });
            all << Steps::Step(QStringLiteral("the scanner's sheet with the keyboard"), [&] {
                if (!w->scanner()->isVisible() || !m_x->keysStayWith(w->scanner()->focusWidget()))
                    return false;
                damage();
                return true;
            }) << Steps::Step(QStringLiteral("the question in the notices, the sheet with the keyboard"), [&] {
                if (questionsShown(Unreadable).isEmpty() || !m_x->keysStayWith(w->scanner()->focusWidget()))
                    return false;
                XKeys::key(QStringLiteral("Escape"));
                return true;
            }) << Steps::Step(QStringLiteral("the sheet closed, the question waiting"), [&] {
                return !w->scanner()->isVisible() && questionsShown(Unreadable).size() == 1 &&
                       answersTo(Unreadable).isEmpty();
            });
        } else {
            damage();
        }
        all << newLibraryCalledOff(*m_x);
        Steps steps(all);
        QVERIFY_STEPS_DONE(steps);
        QCOMPARE(answersTo(NewLibraryConfirm), QStringList{QStringLiteral("Cancel")});
        QCOMPARE(w->library().myDomains.size(), domains);
        QTRY_COMPARE(QApplication::activeWindow(), w);
        QTRY_VERIFY(XWindows::withInputFocus() == w);
        XKeys::key(QStringLiteral("ctrl+n"));
        QTRY_VERIFY(w->boxDomains()->isEditing());
    }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainQuestionStripRead, QApplication>(argc, argv);
}

#include "TestwinMainQuestionStripRead.moc"
