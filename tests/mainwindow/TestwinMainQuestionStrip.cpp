#include "QuestionStripFixture.h"

// A question that comes on its own waits in the main window's notices: no key typed in the window
// answers it, and two are listed newest first.
class TestwinMainQuestionStrip : public QuestionStripFixture
{
    Q_OBJECT

private slots:
    // As the application does at its start.
    void initTestCase() { WindowClicks::keepTheKeyboardAfterCloses(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testKeysTypedAnywhereLeaveTheQuestion_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("field"); // where the keyboard is as the question comes
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("notes");     // Notes after them
        QTest::addColumn<QString>("registrar"); // Registrar after them
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QByteArray m = managerName(manager).toUtf8();
            const auto row = [&m](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", m.constData(), name);
            };
            // The keys that answered a box: Return where it is no new line, Escape, Alt and a
            // button's letter, after a pause and a while after it showed.
            row("Return in Registrar after a pause")
                << manager << "registrar" << QStringList{"'x", "pause", "Return"} << "base "
                << "x";
            row("Escape in Notes after a pause, then a word")
                << manager << "notes" << QStringList{"pause", "Escape", "pause", "'w1 "} << "base w1 "
                << "";
            // A button's letter with Alt: Notes' own (it types the letter).
            row("Alt+K after a pause") << manager << "notes" << QStringList{"pause", "alt+k", "Escape", "pause", "'z"}
                                       << "base kz"
                                       << "";
            // A lone modifier, and a long rest, then Escape and Return.
            row("a lone modifier, a rest, Escape and Return")
                << manager << "notes"
                << QStringList{"'ab", "Control_L", "pause", "pause", "Escape", "pause", "Return", "'c"} << "base ab\nc"
                << "";
            // Return in Notes is a new line, Tab moves on, a word goes into the field.
            row("Return in Notes, a word")
                << manager << "notes" << QStringList{"Return", "pause", "'Word "} << "base \nWord "
                << "";
        }
    }

    void testKeysTypedAnywhereLeaveTheQuestion()
    {
        // The older data's question comes by itself while the user types: it is listed in the
        // main window's notices with its buttons, no box. No key typed in the window answers it,
        // whenever it comes and whatever it is: each goes on into the field it was typed in. A
        // click on its button answers it, and the keyboard stays where the user left it.
        QFETCH(QString, manager);
        QFETCH(QString, field);
        QFETCH(QStringList, keys);
        QFETCH(QString, notes);
        QFETCH(QString, registrar);
        winMain* w = openOnADomain(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        clickInto(w->fldNotes());
        QTRY_VERIFY(w->fldNotes()->hasFocus());
        XKeys::type(QStringLiteral("base "));
        QWidget* typedIn = field == QLatin1String("notes") ? static_cast<QWidget*>(w->fldNotes()) : w->fldRegistrar();
        clickInto(typedIn);
        QTRY_VERIFY(typedIn->hasFocus());

        QString answeredBy;
        QString notesThen;
        QString registrarThen;
        QWidget* focusThen = nullptr;
        Steps steps({
            {QStringLiteral("the question in the notices"),
             [&] {
                 return !questionsShown(OldData).isEmpty() && boxesShown().isEmpty();
             }},
            [&] {
                press(w, keys);
                notesThen = w->fldNotes()->toPlainText();
                registrarThen = w->fldRegistrar()->text();
                focusThen = QApplication::focusWidget();
                answeredBy = questionsShown(OldData).isEmpty() ? QStringLiteral("the keys") : QString();
                return true;
            },
            clickOn(OldData, KeepOld),
        });
        QString answer;
        askAboutOldData(w, &answer);
        QVERIFY_STEPS_DONE(steps);
        QVERIFY2(answeredBy.isEmpty(), "a key typed in the window answered the question");
        QTRY_COMPARE(answer, KeepOld);
        QCOMPARE(notesThen, notes);
        QCOMPARE(registrarThen, field == QLatin1String("registrar") ? registrar : QString());
        QVERIFY(questionsShown().isEmpty());
        // The click left the keyboard where the keys went.
        QTRY_COMPARE(QApplication::focusWidget(), focusThen);
        QVERIFY(boxesShown().isEmpty());
    }

    void testTwoQuestionsAreAnsweredNewestFirst_data() { managers(); }

    void testTwoQuestionsAreAnsweredNewestFirst()
    {
        // Two questions come while the user types in Notes: the newest is listed on top. F6 and
        // Escape answer it; the keyboard stays in the strip, on the older one, and Space answers
        // that; then it is back in Notes and the next key goes there: none is lost.
        QFETCH(QString, manager);
        winMain* w = openOnADomain(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        QTextEdit* notes = w->fldNotes();
        clickInto(notes);
        QTRY_VERIFY(notes->hasFocus());
        XKeys::type(QStringLiteral("ab"));

        QString second;
        QStringList listed;
        Steps steps({
            [&] {
                // Asked from the event loop while the first waits, as a second read's would be.
                QTimer::singleShot(0, w, [&] {
                    UserMessages::askOnItsOwn(w,
                                              Unreadable,
                                              QStringLiteral("Text."),
                                              {KeepWorking, QStringLiteral("Start a New Library\u2026")},
                                              0,
                                              0,
                                              UserMessages::Kind::Warning,
                                              [&second](const QString& given) { second = given; });
                });
                return true;
            },
            {QStringLiteral("both questions on screen"),
             [&] {
                 const QList<QWidget*> up = questionsShown();
                 if (up.size() != 2 || !XWindows::showsWhole(up.last()) || !XWindows::keysGoTo(notes))
                     return false;
                 for (const QWidget* question : up)
                     listed << OnScreen::headOf(question);
                 XKeys::type(QStringLiteral("c"));
                 XKeys::key(QStringLiteral("F6"));
                 XKeys::key(QStringLiteral("Escape"));
                 return true;
             }},
            {QStringLiteral("the newest answered, the keyboard on the older one"),
             [&] {
                 const QList<QWidget*> up = questionsShown();
                 if (up.size() != 1 || !up.first()->isAncestorOf(QApplication::focusWidget()))
                     return false;
                 XKeys::key(QStringLiteral("space"));
                 XKeys::type(QStringLiteral("d"));
                 return true;
             }},
        });
        QString first;
        askAboutOldData(w, &first);
        QVERIFY_STEPS_DONE(steps);
        QTRY_VERIFY(!second.isEmpty());
        QCOMPARE(listed, (QStringList{Unreadable, OldData}));
        QCOMPARE(second, KeepWorking);
        QTRY_COMPARE(first, DeleteOld);
        QTRY_COMPARE(notes->toPlainText(), QStringLiteral("abcd"));
        QVERIFY(notes->hasFocus());
    }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainQuestionStrip, QApplication>(argc, argv);
}

#include "TestwinMainQuestionStrip.moc"
