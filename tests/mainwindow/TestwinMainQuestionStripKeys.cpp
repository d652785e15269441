#include "QuestionStripFixture.h"
#include "platform/SearchField.h"

// A question in the main window's notices answered from the keyboard brought there (F6, Tab), and
// the keyboard where the user left it once it is answered.
class TestwinMainQuestionStripKeys : public QuestionStripFixture
{
    Q_OBJECT

private slots:
    // As the application does at its start.
    void initTestCase() { WindowClicks::keepTheKeyboardAfterCloses(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testKeyboardBroughtToTheQuestionAnswersIt_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("keys"); // from Registrar, with "x" typed in it
        QTest::addColumn<QString>("answer");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QByteArray m = managerName(manager).toUtf8();
            QTest::addRow("%s, F6 then Space", m.constData()) << manager << "F6 space" << DeleteOld;
            QTest::addRow("%s, F6, Tab, Space", m.constData()) << manager << "F6 Tab space" << KeepOld;
            QTest::addRow("%s, F6 then Escape", m.constData()) << manager << "F6 Escape" << KeepOld;
        }
        QTest::newRow("no window manager, F6 then Return") << QString() << "F6 Return" << DeleteOld;
        QTest::newRow("icewm, F6, F6 back, a letter, F6, Return") << "icewm"
                                                                  << "F6 F6 y F6 Return" << DeleteOld;
    }

    void testKeyboardBroughtToTheQuestionAnswersIt()
    {
        // The user brings the keyboard to the question (F6): its default button has it; Tab goes
        // to the next button, Space or Return presses the one with the keyboard, Escape gives the
        // cancel answer. F6 again goes back without answering. Once answered, the keyboard is
        // back in the field it came from, and the next key goes there.
        QFETCH(QString, manager);
        QFETCH(QString, keys);
        QFETCH(QString, answer);
        winMain* w = openOnADomain(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        QLineEdit* registrar = w->fldRegistrar();
        clickInto(registrar);
        QTRY_VERIFY(registrar->hasFocus());
        XKeys::type(QStringLiteral("x"));

        Steps steps({
            {QStringLiteral("the question on screen"),
             [&] {
                 const QWidget* question = questionsShown(OldData).value(0);
                 return question && XWindows::showsWhole(question) && XWindows::keysGoTo(registrar);
             }},
            [&] {
                for (const QString& key : keys.split(QLatin1Char(' '))) {
                    if (key.size() == 1)
                        XKeys::type(key);
                    else
                        XKeys::key(key);
                    XKeys::settle();
                }
                return true;
            },
        });
        QString given;
        askAboutOldData(w, &given);
        QVERIFY_STEPS_DONE(steps);
        QTRY_COMPARE(given, answer);
        QVERIFY(questionsShown().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), registrar);
        XKeys::type(QStringLiteral("z"));
        QTRY_COMPARE(registrar->text(),
                     keys.contains(QLatin1String(" y ")) ? QStringLiteral("xyz") : QStringLiteral("xz"));
    }

    void testTabFromTheWindowReachesTheDefaultButton_data()
    {
        QTest::addColumn<QString>("manager");
        // Shift+Tab from the window's first control (the domain list), else Tab from its last
        // (Search).
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("defaultIndex"); // 0 Delete, 1 Keep
        QTest::addColumn<int>("before");       // lookups that failed before the question came
        QTest::addColumn<int>("after");        // and after it, listed under it
        QTest::addColumn<QString>("then");     // keys once the keyboard is on the default button
        QTest::addColumn<QString>("answer");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QByteArray m = managerName(manager).toUtf8();
            QTest::addRow("%s, Tab, Keep the default", m.constData())
                << manager << false << 1 << 0 << 0 << "space" << KeepOld;
            QTest::addRow("%s, Shift+Tab, Keep the default, a notice after", m.constData())
                << manager << true << 1 << 0 << 1 << "space" << KeepOld;
        }
        QTest::newRow("no window manager, Tab, Delete the default, a notice before and after")
            << QString() << false << 0 << 1 << 1 << "space" << DeleteOld;
        QTest::newRow("no window manager, Tab, Keep the default, two notices after")
            << QString() << false << 1 << 0 << 2 << "space" << KeepOld;
        QTest::newRow("no window manager, Shift+Tab, Delete the default, two notices before")
            << QString() << true << 0 << 2 << 0 << "space" << DeleteOld;
        QTest::newRow("icewm, Tab, Keep the default, Shift+Tab to Delete, a notice after")
            << "icewm" << false << 1 << 0 << 1 << "shift+Tab space" << DeleteOld;
        QTest::newRow("openbox, Shift+Tab, Delete the default, Tab to Keep, a notice before")
            << "openbox" << true << 0 << 1 << 0 << "Tab Return" << KeepOld;
    }

    void testTabFromTheWindowReachesTheDefaultButton()
    {
        // While a question waits, Tab from the window's last control, or Shift+Tab from its first,
        // brings the keyboard to the question's default button, wherever that stands among its
        // buttons and whatever notices are listed under it; Space there gives the default answer.
        // Within the question Tab and Shift+Tab go on from button to button. Once answered, the
        // keyboard stays on the notice now on top, or with none left goes back where it came from.
        QFETCH(QString, manager);
        QFETCH(bool, backwards);
        QFETCH(int, defaultIndex);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, then);
        QFETCH(QString, answer);
        winMain* w = openOnADomain(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        for (int n = 1; n <= before; ++n)
            lookupFails(w, n);
        QTRY_COMPARE_WITH_TIMEOUT(OnScreen::noticesIn(w).size(), before, 10000);
        QString given;
        askAboutOldData(w, &given, defaultIndex);
        for (int n = 1; n <= after; ++n)
            lookupFails(w, before + n);
        QTRY_VERIFY_WITH_TIMEOUT(!questionsShown(OldData).isEmpty() && OnScreen::noticesIn(w).size() == before + after,
                                 10000);
        QWidget* question = questionsShown(OldData).first();
        QAbstractButton* defaultButton = answerOf(question, defaultIndex == 0 ? DeleteOld : KeepOld);
        QVERIFY(defaultButton);
        QTRY_VERIFY_WITH_TIMEOUT(XWindows::showsWhole(question), 10000);

        // The keyboard on the window's own control at the end of its order, put there by the user.
        QWidget* from = w->fldSearch();
        if (backwards) {
            clickInto(w->fldServer());
            QTRY_VERIFY(w->fldServer()->hasFocus());
            XKeys::key(QStringLiteral("shift+Tab"));
            from = w->boxDomains();
        } else {
            clickInto(from);
        }
        QTRY_COMPARE(QApplication::focusWidget(), from);
        XKeys::key(backwards ? QStringLiteral("shift+Tab") : QStringLiteral("Tab"));
        XKeys::settle();
        const auto keyboardOn = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString();
        };
        QTRY_COMPARE(keyboardOn(), defaultButton->accessibleName());
        QVERIFY(given.isEmpty());
        for (const QString& key : then.split(QLatin1Char(' ')))
            XKeys::key(key);
        XKeys::settle();
        QTRY_COMPARE(given, answer);
        QVERIFY(questionsShown().isEmpty());
        const QList<QWidget*> left = OnScreen::noticesIn(w);
        QCOMPARE(left.size(), before + after);
        QTRY_COMPARE(QApplication::focusWidget(), left.isEmpty() ? from : OnScreen::closeOf(left.first()));
    }

    void testKeyboardStaysWhereMovedWhileTheReadAsks_data()
    {
        QTest::addColumn<QString>("manager");
        // FTP Login typed in, then Tab and a word in Password while the question is up; else Notes
        // with its cursor moved to the start, and a word typed there.
        QTest::addColumn<bool>("ftp");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QByteArray m = managerName(manager).toUtf8();
            QTest::addRow("%s, Notes from its start", m.constData()) << manager << false;
            QTest::addRow("%s, FTP Login, Tab to Password", m.constData()) << manager << true;
        }
    }

    void testKeyboardStaysWhereMovedWhileTheReadAsks()
    {
        // The library is replaced by bytes that cannot be read, and the read's question comes while
        // the keyboard is in a field. The user goes on while it is up: the keys go where they are
        // typed, and once the question is answered by a click, the next key goes where the user
        // left the keyboard and the cursor, not where they were as the question came.
        QFETCH(QString, manager);
        QFETCH(bool, ftp);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        QTextEdit* notes = w->fldNotes();
        QWidget* first = ftp ? static_cast<QWidget*>(w->fldUsername()) : notes;
        clickInto(first);
        QTRY_VERIFY(first->hasFocus());
        XKeys::type(ftp ? QStringLiteral("log") : QStringLiteral("base"));
        QVERIFY(w->_fileSave_Action());
        if (!ftp)
            XKeys::key(QStringLiteral("ctrl+Home"));
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));

        Steps steps({
            {QStringLiteral("the question"),
             [&] {
                 return !questionsShown(Unreadable).isEmpty();
             }},
            [&] {
                // At once, as it shows: the keys are the window's.
                if (ftp) {
                    XKeys::key(QStringLiteral("Tab"));
                    XKeys::type(QStringLiteral("pw"));
                } else {
                    XKeys::type(QStringLiteral("xy "));
                }
                return true;
            },
            clickOn(Unreadable, KeepWorking),
        });
        m_watcher->check();
        QVERIFY_STEPS_DONE(steps);
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(QApplication::activeWindow(), w);

        XKeys::type(ftp ? QStringLiteral("Z") : QStringLiteral("z"));
        if (ftp) {
            QTRY_COMPARE(w->fldPassword()->text(), QStringLiteral("pwZ"));
            QCOMPARE(w->fldUsername()->text(), QStringLiteral("log"));
        } else {
            QTRY_COMPARE(notes->toPlainText(), QStringLiteral("xy zbase"));
        }
    }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainQuestionStripKeys, QApplication>(argc, argv);
}

#include "TestwinMainQuestionStripKeys.moc"
