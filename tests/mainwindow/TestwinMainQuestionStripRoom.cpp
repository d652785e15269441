#include "NoticeStripFixture.h"
#include "QuestionStripFixture.h"

#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>

// The read's question about a library file it cannot read, met in the main window's notices
// wherever the window stands on the screen (QUILLORY_TEST_SCREEN, 1600x1000 unless told; each
// screen has rows of its own, which run at a scale, QT_SCALE_FACTOR, too): as started, maximised, at the screen's bottom, at its smallest
// height, under notices that came after it, with a name longer than a line in its text, reaching
// past an edge of the screen or of the room the screen leaves for windows. Its buttons are seen
// whole and can be clicked, and the keyboard brought to it lands on one that is seen.
namespace {

// The window's place on the screen as the user leaves it before the question comes.
enum class Place
{
    AsStarted,
    Maximised,
    AtTheBottom,
    Smallest,            // as started, at the smallest height the window takes
    PastTheRightEdge,    // 250 pixels of it past the screen's right edge
    FarPastTheRightEdge, // 600 pixels of it past the screen's right edge
    PastTheLeftEdge,     // 600 pixels of it past the screen's left edge
};

// Statics of the notice strip's fixture: settling a window manager, and the window's place.
struct Screen : NoticeStripFixture
{
    using NoticeStripFixture::place;
    using NoticeStripFixture::settle;
};

// A name with no spaces longer than a line of the strip: the folder the library is in.
const QString LongName = QStringLiteral("Library") + QString(153, QLatin1Char('x'));

QRect onScreen(const QWidget* widget)
{
    return NoticeStripFixture::onScreen(widget);
}

QString text(const QRect& r)
{
    return NoticeStripFixture::text(r);
}

// The questions and notices in the window's strip, topmost first.
QList<QWidget*> listed(const winMain* w)
{
    QList<QWidget*> found = questionsShown();
    found += OnScreen::noticesIn(w);
    std::sort(found.begin(), found.end(), [](const QWidget* a, const QWidget* b) {
        return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
    });
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Place)

class TestwinMainQuestionStripRoom : public QuestionStripFixture
{
    Q_OBJECT

    // Empty when the question's buttons lie whole in the part of the strip that shows (its
    // viewport, where it scrolls), on the screen's room for windows, and where the X server has
    // them; else what is wrong.
    static QString whereButtonsAre(const winMain* w, const QWidget* question)
    {
        const auto* scroll = w->noticeArea()->findChild<QScrollArea*>();
        if (!scroll || !w->noticeArea()->isVisible())
            return QStringLiteral("no strip shows");
        const QRect viewport = onScreen(scroll->viewport());
        const QRect room = NoticeStripFixture::available(w);
        QString why;
        for (const QAbstractButton* button :
             question->findChildren<QAbstractButton*>(QStringLiteral("questionButton"))) {
            const QRect at = onScreen(button);
            if (!viewport.contains(at) || !room.contains(at) || !XWindows::showsWhole(button))
                why += QStringLiteral("“%1” at %2, the strip's view %3 (strip %4 high), the screen's room %5; ")
                           .arg(button->text(), text(at), text(viewport))
                           .arg(w->noticeArea()->height())
                           .arg(text(room));
        }
        return why;
    }

    // The row's window manager started, the window open on a domain and put where the row says.
    winMain* openAt(const QString& manager, Place place, bool longName)
    {
        if (longName)
            qputenv("XDG_CONFIG_HOME", QDir(m_x->home().path()).filePath(LongName).toUtf8());
        winMain* w = openWatched(manager);
        if (!w)
            return nullptr;
        Screen::settle(w);
        switch (place) {
        case Place::AsStarted:
            break;
        case Place::Maximised:
            w->showMaximized();
            if (!QTest::qWaitFor([w] { return w->isMaximized(); }, 10000))
                return nullptr;
            Screen::settle(w);
            break;
        case Place::AtTheBottom:
            Screen::place(w, true);
            break;
        case Place::Smallest:
            w->resize(w->width(), w->minimumSizeHint().height());
            Screen::settle(w);
            break;
        case Place::PastTheRightEdge:
        case Place::FarPastTheRightEdge: {
            const QRect area = NoticeStripFixture::available(w);
            const int past = place == Place::PastTheRightEdge ? 250 : 600;
            w->move(area.right() + 1 - w->frameGeometry().width() + past, w->y());
            Screen::settle(w);
            break;
        }
        case Place::PastTheLeftEdge:
            w->move(NoticeStripFixture::available(w).left() - 600, w->y());
            Screen::settle(w);
            break;
        }
        return w;
    }

    // The library file turns unreadable, and the read asks about it from the event loop.
    void damageTheLibrary()
    {
        pause();
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));
        QTimer::singleShot(0, m_watcher.get(), [this] { m_watcher->check(); });
    }

    // Steps: the question comes with `notices` lookup failures after it, and stands above them.
    QList<Steps::Step> questionUnder(winMain* w, int notices)
    {
        return {{QStringLiteral("the question in the notices"),
                 [this, w, notices] {
                     if (questionsShown(Unreadable).isEmpty())
                         return false;
                     for (int n = 1; n <= notices; ++n)
                         lookupFails(w, n);
                     return true;
                 }},
                {QStringLiteral("the lookups' notices under the question"), [w, notices] {
                     const QList<QWidget*> shown = listed(w);
                     return shown.size() == notices + 1 && shown.first()->objectName() == QLatin1String("question");
                 }}};
    }

private slots:
    // As the application does at its start.
    void initTestCase() { WindowClicks::keepTheKeyboardAfterCloses(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testTheQuestionsButtonsAreSeenAndClicked_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("notices"); // lookup failures that come after the question
        QTest::addColumn<bool>("longName");
        const QSize screen = NoticeStripFixture::screenAsked();
        const QString icewm = QStringLiteral("icewm");
        const QString openbox = QStringLiteral("openbox");
        if (screen == QSize(1024, 600)) {
            // The window's frame is taller than the room icewm leaves it.
            QTest::newRow("icewm, as started") << icewm << Place::AsStarted << 0 << false;
            QTest::newRow("icewm, maximised") << icewm << Place::Maximised << 0 << false;
            QTest::newRow("icewm, four notices after it") << icewm << Place::AsStarted << 4 << false;
            QTest::newRow("icewm, smallest height, a long name") << icewm << Place::Smallest << 0 << true;
            QTest::newRow("openbox, smallest height, four notices after it")
                << openbox << Place::Smallest << 4 << false;
            QTest::newRow("no window manager, as started") << QString() << Place::AsStarted << 0 << false;
            QTest::newRow("openbox, at the screen's bottom, a long name") << openbox << Place::AtTheBottom << 0 << true;
            QTest::newRow("no window manager, past the screen's right edge")
                << QString() << Place::PastTheRightEdge << 0 << false;
        } else if (screen == QSize(1280, 720)) {
            QTest::newRow("icewm, as started") << icewm << Place::AsStarted << 0 << false;
            QTest::newRow("icewm, smallest height") << icewm << Place::Smallest << 0 << false;
            QTest::newRow("icewm, maximised, four notices after it") << icewm << Place::Maximised << 4 << false;
            QTest::newRow("no window manager, at the screen's bottom, a long name")
                << QString() << Place::AtTheBottom << 0 << true;
        } else {
            QTest::newRow("no window manager, at the screen's bottom") << QString() << Place::AtTheBottom << 0 << false;
            QTest::newRow("openbox, at the screen's bottom") << openbox << Place::AtTheBottom << 0 << false;
            QTest::newRow("no window manager, smallest height, a long name")
                << QString() << Place::Smallest << 0 << true;
            QTest::newRow("openbox, at the screen's bottom, four notices after it")
                << openbox << Place::AtTheBottom << 4 << false;
            QTest::newRow("icewm, as started, four notices after it, a long name")
                << icewm << Place::AsStarted << 4 << true;
            QTest::newRow("openbox, maximised, a long name") << openbox << Place::Maximised << 0 << true;
            QTest::newRow("no window manager, past the screen's right edge")
                << QString() << Place::PastTheRightEdge << 0 << false;
            QTest::newRow("openbox, past the screen's right edge, a long name")
                << openbox << Place::PastTheRightEdge << 0 << true;
        }
    }

    void testTheQuestionsButtonsAreSeenAndClicked()
    {
        // The library turns unreadable while the user works: the read's question takes the room
        // its text and buttons need at once, from below the window where the screen has it, else
        // from the form. Both its buttons are seen whole, on the screen and in the part of the
        // strip that shows, with no scrolling; a click on its default button answers it.
        QFETCH(QString, manager);
        QFETCH(Place, place);
        QFETCH(int, notices);
        QFETCH(bool, longName);
        winMain* w = openAt(manager, place, longName);
        QVERIFY2(w, qPrintable(managerName(manager)));
        clickInto(w->fldNotes());
        QTRY_VERIFY(w->fldNotes()->hasFocus());

        QString why = QStringLiteral("never looked");
        QList<Steps::Step> all = questionUnder(w, notices);
        all << Steps::Step(QStringLiteral("both buttons of the question seen whole"), [&] {
            const QWidget* question = questionsShown(Unreadable).value(0);
            why = question ? whereButtonsAre(w, question) : QStringLiteral("no question");
            if (!why.isEmpty())
                return false;
            if (longName && question->width() > w->noticeArea()->width())
                why = QStringLiteral("the question is %1 wide in a strip %2 wide")
                          .arg(question->width())
                          .arg(w->noticeArea()->width());
            return why.isEmpty();
        }) << clickOn(Unreadable, KeepWorking);
        Steps steps(all);
        damageTheLibrary();
        QVERIFY2(steps.finish(), qPrintable(steps.where() + QStringLiteral("\n") + why));
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(answersTo(Unreadable), QStringList{KeepWorking});
        QVERIFY(w->fldNotes()->hasFocus());
    }

    void testEachAnswerIsClickedWhereTheWindowReachesPastAnEdge_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("answer"); // the button clicked
        const QString openbox = QStringLiteral("openbox");
        const QString startNew = StartNewCaption();
        // The screen shows less of the window than the question's buttons side by side take.
        QTest::newRow("no window manager, far past the right edge, start a new library")
            << QString() << Place::FarPastTheRightEdge << startNew;
        QTest::newRow("no window manager, far past the right edge, keep working")
            << QString() << Place::FarPastTheRightEdge << KeepWorking;
        QTest::newRow("no window manager, past the left edge, start a new library")
            << QString() << Place::PastTheLeftEdge << startNew;
        QTest::newRow("no window manager, past the left edge, keep working")
            << QString() << Place::PastTheLeftEdge << KeepWorking;
        QTest::newRow("openbox, far past the right edge, start a new library")
            << openbox << Place::FarPastTheRightEdge << startNew;
        // Whole on the screen: the buttons stand side by side at the question's right, as ever.
        QTest::newRow("no window manager, as started, start a new library")
            << QString() << Place::AsStarted << startNew;
    }

    void testEachAnswerIsClickedWhereTheWindowReachesPastAnEdge()
    {
        // The library turns unreadable while the window reaches past an edge of the screen, the
        // screen showing too little of it for the question's buttons side by side. The window
        // stays where the user put it; the question stands in the part the screen shows, each of
        // its buttons whole on the screen, and a click through the X server on the row's button
        // answers it. Where the screen shows the whole window, the buttons stand side by side at
        // the question's right edge.
        QFETCH(QString, manager);
        QFETCH(Place, place);
        QFETCH(QString, answer);
        winMain* w = openAt(manager, place, false);
        QVERIFY2(w, qPrintable(managerName(manager)));
        const QRect frame = XWindowRequests::frameOnServer(w);
        const bool whole = NoticeStripFixture::available(w).contains(frame);
        QCOMPARE(whole, place == Place::AsStarted);

        QString why = QStringLiteral("never looked");
        QList<Steps::Step> all = questionUnder(w, 0);
        all << Steps::Step(QStringLiteral("each button of the question seen whole"), [&] {
            const QWidget* question = questionsShown(Unreadable).value(0);
            why = question ? whereButtonsAre(w, question) : QStringLiteral("no question");
            if (!why.isEmpty() || !whole)
                return why.isEmpty();
            const QList<QAbstractButton*> buttons =
                question->findChildren<QAbstractButton*>(QStringLiteral("questionButton"));
            const QRect strip = onScreen(question);
            for (const QAbstractButton* button : buttons) {
                const QRect at = onScreen(button);
                if (at.top() != onScreen(buttons.first()).top())
                    why += QStringLiteral("“%1” at %2, “%3” at %4; ")
                               .arg(button->text(), text(at), buttons.first()->text(), text(onScreen(buttons.first())));
            }
            if (strip.right() - onScreen(buttons.last()).right() > 12)
                why += QStringLiteral("the last button ends at %1, the question at %2")
                           .arg(onScreen(buttons.last()).right())
                           .arg(strip.right());
            return why.isEmpty();
        });
        if (answer == KeepWorking)
            all << clickOn(Unreadable, KeepWorking);
        else
            all << newLibraryCalledOff(*m_x);
        Steps steps(all);
        damageTheLibrary();
        QVERIFY2(steps.finish(), qPrintable(steps.where() + QStringLiteral("\n") + why));
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(answersTo(Unreadable), QStringList{answer});
        if (answer != KeepWorking)
            QCOMPARE(answersTo(NewLibraryConfirm), QStringList{QStringLiteral("Cancel")});
        // The window is where the user left it.
        QCOMPARE(XWindowRequests::frameOnServer(w).topLeft(), frame.topLeft());
    }

    void testTheQuestionFollowsTheScreensRoom()
    {
        // The question stands with its buttons side by side in the window, whole on the screen.
        // Then the room the screen leaves for windows narrows (a panel comes at the screen's right,
        // as a window manager tells) until it shows 225 pixels of the window. The window stays
        // where it is; the question goes into the part the room shows, each of its buttons whole
        // there, and a click through the X server answers it.
        winMain* w = openAt(QString(), Place::AsStarted, false);
        QVERIFY(w);
        const QRect pixels = XWindowRequests::framePixelsOnServer(w);
        const QRect screen = w->screen()->geometry();
        const qreal scale = w->devicePixelRatioF();
        const QRect narrowed(0, 0, pixels.left() + qRound(225 * scale), qRound(screen.height() * scale));
        // The next test finds the whole screen as its room again.
        const auto wholeAgain = qScopeGuard([] { XWindowRequests::tellWorkArea(QRect()); });

        QString why = QStringLiteral("never looked");
        QList<Steps::Step> all = questionUnder(w, 0);
        all << Steps::Step(QStringLiteral("the buttons seen whole, side by side"), [&] {
            const QWidget* question = questionsShown(Unreadable).value(0);
            why = question ? whereButtonsAre(w, question) : QStringLiteral("no question");
            const QList<QAbstractButton*> buttons =
                question ? question->findChildren<QAbstractButton*>(QStringLiteral("questionButton"))
                         : QList<QAbstractButton*>();
            return why.isEmpty() && buttons.size() == 2 && buttons.first()->y() == buttons.last()->y();
        }) << Steps::Step(QStringLiteral("the screen's room narrowed"), [&] {
            XWindowRequests::tellWorkArea(narrowed);
            return true;
        }) << Steps::Step(QStringLiteral("each button seen whole in the room left"), [&] {
            const QWidget* question = questionsShown(Unreadable).value(0);
            why = question ? whereButtonsAre(w, question) : QStringLiteral("no question");
            const QRect room = NoticeStripFixture::available(w);
            if (room.right() >= screen.right())
                why += QStringLiteral("the room is still %1").arg(text(room));
            return why.isEmpty();
        }) << clickOn(Unreadable, KeepWorking);
        Steps steps(all);
        const QRect frame = XWindowRequests::frameOnServer(w);
        damageTheLibrary();
        QVERIFY2(steps.finish(), qPrintable(steps.where() + QStringLiteral("\n") + why));
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(answersTo(Unreadable), QStringList{KeepWorking});
        QCOMPARE(XWindowRequests::frameOnServer(w).topLeft(), frame.topLeft());
    }

    void testTheQuestionWhileMinimisedComesBackInPlace_data()
    {
        QTest::addColumn<bool>("byTheProgram"); // brought forward as a second start does, else by a pager
        QTest::newRow("openbox, activated by a pager") << false;
        QTest::newRow("openbox, brought forward by a second start") << true;
    }

    void testTheQuestionWhileMinimisedComesBackInPlace()
    {
        // The library turns unreadable while the window is minimised, after a lookup's notice grew
        // it. Openbox slides the window's frame back in from the screen's bottom as it restores it,
        // while the strip takes the room the question needs: the window comes back where it was,
        // and the question's buttons are seen whole; a click answers it.
        QFETCH(bool, byTheProgram);
        winMain* w = openAt(QStringLiteral("openbox"), Place::AsStarted, false);
        QVERIFY(w);
        lookupFails(w, 1);
        Screen::settle(w);
        const QRect before = XWindowRequests::frameOnServer(w);
        w->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(w->isMinimized(), 10000);
        Screen::settle(w);
        // The read asks as the window comes back, while the window manager slides it in.
        if (byTheProgram) {
            w->showNormal();
            w->raise();
            w->activateWindow();
        } else {
            QVERIFY(XWindowRequests::activate(w));
        }
        damageTheLibrary();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isMinimized(), 10000);
        QString why = QStringLiteral("never looked");
        Steps steps({Steps::Step(QStringLiteral("the window where it was, the question's buttons seen whole"),
                                 [&] {
                                     const QWidget* question = questionsShown(Unreadable).value(0);
                                     why = question ? whereButtonsAre(w, question) : QStringLiteral("no question");
                                     const QRect frame = XWindowRequests::frameOnServer(w);
                                     if (frame.topLeft() != before.topLeft())
                                         why += QStringLiteral("the frame at %1, was %2").arg(text(frame), text(before));
                                     return why.isEmpty();
                                 }),
                     clickOn(Unreadable, KeepWorking)});
        QVERIFY2(steps.finish(), qPrintable(steps.where() + QStringLiteral("\n") + why));
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(answersTo(Unreadable), QStringList{KeepWorking});
    }

    void testF6ReachesTheQuestionAboveNewerNotices_data() { managers(); }

    void testF6ReachesTheQuestionAboveNewerNotices()
    {
        // Four lookups fail after the question came, and the user scrolls the strip down to read
        // them: the question stays on top, and F6 takes the keyboard to its default button, which
        // the strip scrolls back into view. Tab goes on down the strip, each control it reaches
        // seen; back on the default button, Return answers the question.
        QFETCH(QString, manager);
        winMain* w = openAt(manager, Place::AsStarted, false);
        QVERIFY2(w, qPrintable(managerName(manager)));
        clickInto(w->fldRegistrar());
        QTRY_VERIFY(w->fldRegistrar()->hasFocus());
        auto* scroll = w->noticeArea()->findChild<QScrollArea*>();
        QVERIFY(scroll);
        const auto seen = [scroll](const QWidget* control) {
            return control && onScreen(scroll->viewport()).contains(onScreen(control));
        };

        QString why = QStringLiteral("never looked");
        QList<Steps::Step> all = questionUnder(w, 4);
        all << Steps::Step(QStringLiteral("the strip scrolled down to the oldest notice"), [&] {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            return seen(OnScreen::closeOf(OnScreen::noticesIn(w).last()));
        }) << Steps::Step(QStringLiteral("F6 on the question's default button, seen"), [&] {
            XKeys::key(QStringLiteral("F6"));
            XKeys::settle();
            const QWidget* question = questionsShown(Unreadable).value(0);
            QAbstractButton* keep = question ? answerOf(question, KeepWorking) : nullptr;
            const bool reached =
                QTest::qWaitFor([&] { return keep && QApplication::focusWidget() == keep && seen(keep); }, 5000);
            why = keep ? QStringLiteral("the keyboard on %1, the button at %2, the strip's view %3")
                             .arg(QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName()
                                                              : QStringLiteral("nothing"),
                                  text(onScreen(keep)),
                                  text(onScreen(scroll->viewport())))
                       : QStringLiteral("no question");
            return reached;
        }) << Steps::Step(QStringLiteral("Tab down the strip, each control seen"), [&] {
            const QList<QWidget*> shown = listed(w);
            QList<QWidget*> controls{answerOf(shown.first(), StartNewCaption())};
            for (qsizetype i = 1; i < shown.size(); ++i)
                controls << OnScreen::closeOf(shown.at(i));
            for (QWidget* control : controls) {
                XKeys::key(QStringLiteral("Tab"));
                XKeys::settle();
                why = QStringLiteral("Tab to %1").arg(control->accessibleName());
                if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == control && seen(control); }, 5000))
                    return false;
            }
            return true;
        }) << Steps::Step([&] {
            XKeys::key(QStringLiteral("F6")); // back to Registrar
            XKeys::key(QStringLiteral("F6"));
            XKeys::key(QStringLiteral("Return"));
            return true;
        });
        Steps steps(all);
        damageTheLibrary();
        QVERIFY2(steps.finish(), qPrintable(steps.where() + QStringLiteral("\n") + why));
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(answersTo(Unreadable), QStringList{KeepWorking});
        // The keyboard stays in the strip, on the notice now on top.
        QTRY_COMPARE(QApplication::focusWidget(), OnScreen::closeOf(listed(w).value(0)));
    }

    void testNotesTypedUnderTheQuestionStayInSight_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<Place>("place");
        // Where the window has no room below it for the question, which stands over the form.
        if (NoticeStripFixture::screenAsked() == QSize(1024, 600))
            QTest::newRow("no window manager, as started") << QString() << Place::AsStarted;
        else
            QTest::newRow("no window manager, at the screen's bottom") << QString() << Place::AtTheBottom;
    }

    void testNotesTypedUnderTheQuestionStayInSight()
    {
        // The question stands over the form's bottom, over most of the Notes field. The user clicks
        // into Notes and types line after line: the caret stays in sight, above the question and
        // within the field, with each line typed; once the question is answered the form is back
        // in its place.
        QFETCH(QString, manager);
        QFETCH(Place, place);
        winMain* w = openAt(manager, place, false);
        QVERIFY2(w, qPrintable(managerName(manager)));
        QTextEdit* notes = w->fldNotes();
        const QStringList lines{QStringLiteral("first"),
                                QStringLiteral("second"),
                                QStringLiteral("third"),
                                QStringLiteral("fourth"),
                                QStringLiteral("fifth"),
                                QStringLiteral("sixth")};
        QString why = QStringLiteral("never looked");
        // Empty when the caret shows: in the field's view, above the strip, on the screen.
        const auto caretSeen = [&] {
            const QRect local = notes->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            const QRect caret(notes->mapToGlobal(local.topLeft()), local.size());
            const QRect view = onScreen(notes->viewport());
            const QRect strip = onScreen(w->noticeArea());
            const QRect body = onScreen(w->centralWidget());
            if (view.contains(caret) && caret.bottom() < strip.top() && caret.top() >= body.top() &&
                NoticeStripFixture::available(w).contains(caret))
                return QString();
            return QStringLiteral("the caret at %1, the field's view %2, the strip %3, the window's body %4")
                .arg(text(caret), text(view), text(strip), text(body));
        };
        QList<Steps::Step> all = questionUnder(w, 0);
        all << Steps::Step(QStringLiteral("the question over the form"), [&] {
            return onScreen(w->noticeArea()).top() < onScreen(w->contentArea()).bottom();
        }) << Steps::Step(QStringLiteral("a click into the line of Notes that shows"), [&] {
            XKeys::click(notes, QPoint(notes->width() / 2, 8));
            return true;
        }) << Steps::Step(QStringLiteral("the keyboard in Notes"), [&] {
            return notes->hasFocus() && XWindows::keysGoTo(notes);
        });
        qsizetype typed = 0;
        for (qsizetype i = 0; i < lines.size(); ++i)
            all << Steps::Step(QStringLiteral("“%1” typed, the caret in sight").arg(lines.at(i)), [&, i] {
                // Typed once; looked at again at each tick.
                if (typed == i) {
                    XKeys::type(lines.at(i));
                    XKeys::key(QStringLiteral("Return"));
                    XKeys::settle();
                    ++typed;
                }
                why = caretSeen();
                return notes->toPlainText().endsWith(lines.at(i) + QLatin1Char('\n')) && why.isEmpty();
            });
        all << clickOn(Unreadable, KeepWorking);
        Steps steps(all);
        damageTheLibrary();
        QVERIFY2(steps.finish(), qPrintable(steps.where() + QStringLiteral("\n") + why));
        QTRY_VERIFY(questionsShown().isEmpty());
        QCOMPARE(notes->toPlainText(), lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QTRY_COMPARE(w->contentArea()->y(), 0);
    }

private:
    static QString StartNewCaption() { return QStringLiteral("Start a New Library\u2026"); }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainQuestionStripRoom, QApplication>(argc, argv, NoticeStripFixture::screenAsked());
}

#include "TestwinMainQuestionStripRoom.moc"
