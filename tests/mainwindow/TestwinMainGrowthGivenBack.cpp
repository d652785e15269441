#include "NoticeStripFixture.h"
#include "QuestionStripFixture.h"

#include <QScreen>
#include <QtMath>

// What the window grows by for a notice or a question that came on its own is the strip's, never
// the user's: on a real X server (QUILLORY_TEST_SCREEN, 1600x1000 unless told, at the scale
// QT_SCALE_FACTOR gives) with no window manager and under icewm and openbox, the window keeps the
// place and size the user gave it through the growth (maximised or full screen meanwhile, limited
// by a window manager, rounded at a scale), lies whole on the screen with the question seen
// whole, gets back exactly the size it had once the question is answered or the notice closed,
// and the window file is left unchanged by all of it; the quit stores the user's own.
namespace {

enum class State
{
    Normal,
    Maximised,
    FullScreen,
};

// Statics of the notice strip's fixture.
struct Screen : NoticeStripFixture
{
    using NoticeStripFixture::available;
    using NoticeStripFixture::settle;
    using NoticeStripFixture::text;
};

QByteArrayList stateAtoms(State state)
{
    if (state == State::FullScreen)
        return {"_NET_WM_STATE_FULLSCREEN"};
    return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"};
}

// The screen's room for windows in the server's pixels: Qt's is rounded up from them at a
// fraction (1000 pixels at 1.5 are 667), so the pixels are the whole ones within it.
QRect roomInPixels(const QWidget* w)
{
    const QScreen* screen = w->screen();
    const QRect area = screen->availableGeometry();
    const QPoint origin = screen->geometry().topLeft();
    const qreal scale = w->devicePixelRatioF();
    return QRect(origin + (area.topLeft() - origin) * scale,
                 QSize(qFloor(area.width() * scale), qFloor(area.height() * scale)));
}

} // namespace

Q_DECLARE_METATYPE(State)

class TestwinMainGrowthGivenBack : public QuestionStripFixture
{
    Q_OBJECT

    // The user's own state for the row: the window made maximised or full screen, by the window
    // manager or, where none runs, by the test playing its part.
    bool enter(winMain* w, const QString& manager, State state)
    {
        if (state == State::Normal)
            return true;
        if (manager.isEmpty()) {
            const QSize big = state == State::FullScreen ? w->screen()->size() : Screen::available(w).size();
            if (!XWindowRequests::resize(w, big) || !QTest::qWaitFor([w, big] { return w->size() == big; }, 10000))
                return false;
            XWindowRequests::tellState(w, stateAtoms(state));
        } else {
            XWindowRequests::askState(w, stateAtoms(state), true);
        }
        const bool in = QTest::qWaitFor(
            [w, state] { return state == State::FullScreen ? w->isFullScreen() : w->isMaximized(); }, 10000);
        Screen::settle(w);
        return in;
    }

    // The state taken away again, and the window given back the size it had before it, as a
    // window manager does.
    bool leave(winMain* w, const QString& manager, State state, const QSize& before)
    {
        if (state == State::Normal)
            return true;
        if (manager.isEmpty()) {
            XWindowRequests::tellState(w, {});
            if (!QTest::qWaitFor([w] { return !w->isMaximized() && !w->isFullScreen(); }, 10000))
                return false;
            XWindowRequests::resize(w, before);
        } else {
            XWindowRequests::askState(w, stateAtoms(state), false);
        }
        const bool out = QTest::qWaitFor([w] { return !w->isMaximized() && !w->isFullScreen(); }, 10000);
        Screen::settle(w);
        return out;
    }

    // Empty when the window's frame lies whole in the screen's room in the server's pixels, and
    // what shows of the strip shows the newest notice or question whole; else what is wrong.
    static QString wholeOnTheScreen(const winMain* w)
    {
        QString why;
        const QRect frame = XWindowRequests::framePixelsOnServer(w);
        if (!roomInPixels(w).contains(frame))
            why = QStringLiteral("the frame %1 px on the room %2 px; ")
                      .arg(Screen::text(frame), Screen::text(roomInPixels(w)));
        for (const QWidget* question : questionsShown())
            for (const QAbstractButton* button :
                 question->findChildren<QAbstractButton*>(QStringLiteral("questionButton")))
                if (!XWindows::showsWhole(button))
                    why += QStringLiteral("“%1” not seen whole at %2; ")
                               .arg(button->text(), Screen::text(NoticeStripFixture::onScreen(button)));
        return why;
    }

private slots:
    void initTestCase() { WindowClicks::keepTheKeyboardAfterCloses(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testTheUsersPlaceAndSizeStay_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QSize>("usersSize"); // given by the user before anything comes; empty: as started
        QTest::addColumn<State>("state");     // the window's state while it comes
        QTest::addColumn<bool>("question");   // the read's question, else a lookup's notice
        const QSize screen = NoticeStripFixture::screenAsked();
        const QString icewm = QStringLiteral("icewm");
        const QString openbox = QStringLiteral("openbox");
        const QSize own(820, 576);
        if (qgetenv("QT_SCALE_FACTOR") == "1.5") {
            QTest::newRow("icewm, a notice") << icewm << QSize() << State::Normal << false;
            QTest::newRow("no window manager, a notice") << QString() << QSize() << State::Normal << false;
            QTest::newRow("openbox, the question") << openbox << QSize() << State::Normal << true;
        } else if (screen == QSize(1280, 720) || screen == QSize(1366, 768)) {
            QTest::newRow("openbox, the question") << openbox << QSize() << State::Normal << true;
            QTest::newRow("icewm, the question") << icewm << QSize() << State::Normal << true;
        } else if (screen == QSize(1024, 600)) {
            QTest::newRow("openbox, the question") << openbox << QSize() << State::Normal << true;
            QTest::newRow("no window manager, a notice") << QString() << QSize() << State::Normal << false;
        } else {
            for (const QString& manager : {QString(), icewm, openbox}) {
                const QByteArray m = managerName(manager).toLatin1();
                QTest::addRow("%s, the user's size, the question while maximised", m.constData())
                    << manager << own << State::Maximised << true;
                QTest::addRow("%s, the user's size, the question while full screen", m.constData())
                    << manager << own << State::FullScreen << true;
                QTest::addRow("%s, as started, a notice", m.constData())
                    << manager << QSize() << State::Normal << false;
            }
            QTest::newRow("openbox, as started, the question while maximised")
                << openbox << QSize() << State::Maximised << true;
        }
    }

    void testTheUsersPlaceAndSizeStay()
    {
        // The user leaves the window as the row says and the window file is written. A question or
        // a notice comes (while the window is maximised or full screen, which the user then takes
        // away). The window stands where the user left it, grown for the strip within the screen,
        // the question seen whole; answered or closed, the window has exactly its former place and
        // size. Nothing of it changed the window file, and the quit stores the user's own frame.
        QFETCH(QString, manager);
        QFETCH(QSize, usersSize);
        QFETCH(State, state);
        QFETCH(bool, question);
        winMain* w = openWatched(manager);
        QVERIFY2(w, qPrintable(managerName(manager)));
        Screen::settle(w);
        if (usersSize.isValid()) {
            QVERIFY(XWindowRequests::resize(w, usersSize));
            QTRY_COMPARE_WITH_TIMEOUT(w->size(), usersSize, 10000);
            const qreal scale = w->devicePixelRatioF();
            QVERIFY(XWindowRequests::move(w->winId(), QPoint(387, 148) * scale));
            QTRY_VERIFY_WITH_TIMEOUT(XWindowRequests::frameOnServer(w).topLeft() != QPoint(), 10000);
            Screen::settle(w);
        }
        QString error;
        QVERIFY2(w->run().saveWindowFile(&error), qPrintable(error));
        QVERIFY(!w->changedLocal);
        const QRect before = XWindowRequests::frameOnServer(w);
        const QRect content = NoticeStripFixture::onScreen(w->contentArea());
        const bool fitted = Screen::available(w).contains(w->frameGeometry());

        QVERIFY2(enter(w, manager, state), "the window's state did not change");
        pause();
        if (question) {
            // The library file turns unreadable, and the read asks about it from the event loop.
            replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));
            QTimer::singleShot(0, m_watcher.get(), [this] { m_watcher->check(); });
        } else {
            lookupFails(w, 1);
        }
        QTRY_COMPARE(w->noticeArea()->notices().size(), 1);
        Screen::settle(w);
        QVERIFY2(leave(w, manager, state, before.size() - (w->frameGeometry().size() - w->size())),
                 "the window's state did not change back");

        // Grown at its bottom edge, where it was, within the screen.
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                const QRect grown = XWindowRequests::frameOnServer(w);
                why = fitted ? wholeOnTheScreen(w) : QString();
                if (grown.topLeft() != before.topLeft() || grown.width() != before.width()
                    || grown.height() < before.height())
                    why += QStringLiteral("the frame %1, was %2").arg(Screen::text(grown), Screen::text(before));
                return why.isEmpty();
            }(),
            qPrintable(why),
            10000);

        if (question) {
            QPointer<QAbstractButton> keep = answerOf(questionsShown(Unreadable).value(0), KeepWorking);
            QVERIFY(keep);
            XKeys::click(keep, keep->rect().center());
        } else {
            w->noticeArea()->closeNotice(0);
        }
        QTRY_VERIFY(w->noticeArea()->notices().isEmpty());
        Screen::settle(w);
        QTRY_VERIFY2_WITH_TIMEOUT(XWindowRequests::frameOnServer(w) == before,
                                  qPrintable(Screen::text(XWindowRequests::frameOnServer(w))
                                             + QStringLiteral(", was ") + Screen::text(before)),
                                  10000);
        QVERIFY2(!w->changedLocal, "the window file is to be written again");

        QVERIFY(!w->Event_CancelClose(true));
        delete w;
        const std::optional<WindowFile::Frame> stored = WindowFile::read(Paths::windowFile());
        QVERIFY(stored);
        QCOMPARE(QRect(stored->x, stored->y, stored->width, stored->height), content);
    }

    void testTheStartsQuestionGivesBackItsRoom_data()
    {
        QTest::addColumn<QString>("manager");
        const QSize screen = NoticeStripFixture::screenAsked();
        const QString icewm = QStringLiteral("icewm");
        const QString openbox = QStringLiteral("openbox");
        if (screen == QSize(1024, 600)) {
            QTest::newRow("openbox") << openbox;
        } else if (qgetenv("QT_SCALE_FACTOR") == "1.5") {
            QTest::newRow("no window manager") << QString();
        } else if (screen == QSize(1280, 720) || screen == QSize(1366, 768)) {
            QTest::newRow("openbox") << openbox;
            QTest::newRow("icewm") << icewm;
        } else {
            QTest::newRow("no window manager") << QString();
            QTest::newRow("openbox") << openbox;
        }
    }

    void testTheStartsQuestionGivesBackItsRoom()
    {
        // The window file holds the place the window had at the last quit, and the library file
        // is unreadable: the start opens the window there and the read's question grows it, before
        // or after the window manager framed it, within the screen. Answered, the window has the
        // size it opened with; the window file is left as it was, and the next start opens there.
        QFETCH(QString, manager);
        winMain* first = openOnADomain(manager);
        QVERIFY2(first, qPrintable(managerName(manager)));
        Screen::settle(first);
        QVERIFY(!first->Event_CancelClose(true));
        delete first;
        m_windows.clear();
        const std::optional<WindowFile::Frame> before = WindowFile::read(Paths::windowFile());
        QVERIFY(before);
        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));

        // Opened from the event loop, as the program's start opens it: the question waits in the
        // window's notices.
        winMain* w = nullptr;
        QTimer::singleShot(0, [this, &w] { w = m_start.open(); });
        QTRY_VERIFY_WITH_TIMEOUT(w, 10000);
        m_windows << w;
        QVERIFY(QTest::qWaitForWindowExposed(w, 20000));
        QTRY_VERIFY_WITH_TIMEOUT(!questionsShown(Unreadable).isEmpty(), 10000);
        if (!manager.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(w->frameGeometry().size() != w->size(), 10000);
        Screen::settle(w);
        const QRect opened(before->x, before->y, before->width, before->height);
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                // On 1024x600 the window's smallest size and openbox's frame do not fit.
                const int frame = w->frameGeometry().height() - w->height();
                why = w->minimumHeight() + frame <= Screen::available(w).height() ? wholeOnTheScreen(w) : QString();
                const QRect content = NoticeStripFixture::onScreen(w->contentArea());
                if (content.topLeft() != opened.topLeft() || content.width() != opened.width())
                    why += QStringLiteral("the form at %1, opened at %2").arg(Screen::text(content), Screen::text(opened));
                return why.isEmpty();
            }(),
            qPrintable(why),
            10000);

        QPointer<QAbstractButton> keep = answerOf(questionsShown(Unreadable).value(0), KeepWorking);
        QVERIFY(keep);
        XKeys::click(keep, keep->rect().center());
        QTRY_VERIFY(questionsShown().isEmpty());
        Screen::settle(w);
        QTRY_VERIFY2_WITH_TIMEOUT(NoticeStripFixture::onScreen(w->contentArea()) == opened,
                                  qPrintable(Screen::text(NoticeStripFixture::onScreen(w->contentArea()))
                                             + QStringLiteral(", opened at ") + Screen::text(opened)),
                                  10000);
        QVERIFY2(!w->changedLocal, "the window file is to be written again");
        QVERIFY(!w->Event_CancelClose(true));
        delete w;
        const std::optional<WindowFile::Frame> stored = WindowFile::read(Paths::windowFile());
        QVERIFY(stored);
        QCOMPARE(QRect(stored->x, stored->y, stored->width, stored->height), opened);
    }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainGrowthGivenBack, QApplication>(argc, argv, NoticeStripFixture::screenAsked());
}

#include "TestwinMainGrowthGivenBack.moc"
