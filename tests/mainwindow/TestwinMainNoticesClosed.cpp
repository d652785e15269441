#include "NoticeStripFixture.h"
#include "QuestionStripFixture.h"

// Notices closed again, on a real X server under no window manager, icewm and openbox: after the
// window manager maximised the window or made it full screen and restored it, and after the user
// gave the window a height of their own, the window is as high as it was without them, and the
// quit stores that.
class TestwinMainNoticesClosed : public QObject, private NoticeStripFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testRestoredByTheWindowManagerGivesBackClosedNotices_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("keys"); // the window manager's keys, else a pager's message
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("longText"); // notices laid out anew, shorter, at the maximised width
        QTest::newRow("icewm, Alt+F10 and Alt+F5") << QStringLiteral("icewm") << true << false << 2 << false;
        QTest::newRow("icewm, Alt+F11 twice") << QStringLiteral("icewm") << true << true << 2 << false;
        for (const QString& manager : {QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            QTest::addRow("%s, maximised by a message", qPrintable(manager)) << manager << false << false << 2 << false;
            QTest::addRow("%s, full screen by a message", qPrintable(manager)) << manager << false << true << 2 << false;
        }
        for (int count : {1, 2})
            QTest::addRow("icewm, Alt+F10 and Alt+F5, %d long notices", count)
                << QStringLiteral("icewm") << true << false << count << true;
    }

    void testRestoredByTheWindowManagerGivesBackClosedNotices()
    {
        // Notices grow the window; the user maximises it (or makes it full screen) the window
        // manager's own way, closes the notices, and restores it: whichever the window manager
        // tells first, its size or its state, the window is as it was before the notices, and
        // that is what the quit stores. Notices that wrap take less height at the maximised width:
        // the strip asks for that between the size and the state icewm tells after it.
        QFETCH(QString, manager);
        QFETCH(bool, keys);
        QFETCH(bool, fullScreen);
        QFETCH(int, count);
        QFETCH(bool, longText);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        winMain* w = open();
        QVERIFY(w);
        place(w, false);
        const QRect normal = w->frameGeometry();
        const QSize content = w->contentArea()->size();
        const bool fitted = fits(w);
        for (int n = 1; n <= count; ++n)
            notice(w, n, longText);
        const auto ask = [&](bool on) {
            if (!keys) {
                const QByteArrayList states =
                    fullScreen ? QByteArrayList{"_NET_WM_STATE_FULLSCREEN"}
                               : QByteArrayList{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"};
                return XWindowRequests::askState(w, states, on);
            }
            if (!XKeys::activate(w))
                return false;
            XKeys::key(fullScreen ? QStringLiteral("alt+F11") : on ? QStringLiteral("alt+F10") : QStringLiteral("alt+F5"));
            return true;
        };
        const auto sizedByManager = [w, fullScreen] { return fullScreen ? w->isFullScreen() : w->isMaximized(); };

        QVERIFY(ask(true));
        QTRY_VERIFY_WITH_TIMEOUT(sizedByManager(), 10000);
        settle(w);
        const QRect big = w->frameGeometry();
        closeNotices(w);
        QVERIFY(sizedByManager());
        QCOMPARE(w->frameGeometry(), big);

        QVERIFY(ask(false));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isMaximized() && !w->isFullScreen(), 10000);
        settle(w);
        // Where a window manager puts back a window too large for the screen is its own choice.
        QTRY_VERIFY2(fitted ? w->frameGeometry() == normal : w->frameGeometry().size() == normal.size(),
                     qPrintable(text(w->frameGeometry()) + QStringLiteral(", was ") + text(normal)));
        QCOMPARE(w->contentArea()->size(), content);
        quitStoring(w, content);
    }

    void testStateToldLongAfterTheSize_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<int>("stateAfterMs"); // after the program has the size
        QTest::newRow("maximised, the state at once") << false << 0;
        QTest::newRow("maximised, the state 2.5 s later") << false << 2500;
        QTest::newRow("full screen, the state 2.5 s later") << true << 2500;
    }

    void testStateToldLongAfterTheSize()
    {
        // A window manager on a busy machine may tell the maximised size and the state seconds
        // apart. Played here where none runs, from a connection of the test's own as a window
        // manager's: the size first, the state after it; the notices close; the state taken
        // away, then the former size given back. The size was the window manager's all the same:
        // the window is as high as it was before the notices, and the quit stores that.
        QFETCH(bool, fullScreen);
        QFETCH(int, stateAfterMs);
        QVERIFY(m_x->startWindowManager(QString()));
        winMain* w = open();
        QVERIFY(w);
        place(w, false);
        const QRect normal = w->frameGeometry();
        const QSize content = w->contentArea()->size();
        notice(w, 1);
        notice(w, 2);
        const QSize grown = w->size();
        if (grown.height() <= normal.height())
            QSKIP("the notices found no room to grow the window on this screen");
        const QSize big = fullScreen ? w->screen()->size() : available(w).size();

        QVERIFY(XWindowRequests::resize(w, big));
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), big, 10000);
        // Nothing here to wait for: it is the time that passes.
        QTest::qWait(stateAfterMs);
        QVERIFY(XWindowRequests::tellState(
            w,
            fullScreen ? QByteArrayList{"_NET_WM_STATE_FULLSCREEN"}
                       : QByteArrayList{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}));
        QTRY_VERIFY_WITH_TIMEOUT(fullScreen ? w->isFullScreen() : w->isMaximized(), 10000);
        settle(w);
        closeNotices(w);
        QCOMPARE(w->size(), big);

        QVERIFY(XWindowRequests::tellState(w, {}));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isMaximized() && !w->isFullScreen(), 10000);
        QVERIFY(XWindowRequests::resize(w, grown));
        QTRY_VERIFY2(w->frameGeometry() == normal, qPrintable(text(w->frameGeometry()) + QStringLiteral(", was ") + text(normal)));
        QCOMPARE(w->contentArea()->size(), content);
        quitStoring(w, content);
    }

    void testUsersHeightStaysWhenNoticesClose_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("above"); // the user's height over the window's before the notices
        QTest::addColumn<bool>("closed"); // the notices are closed before the quit
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QByteArray m = manager.isEmpty() ? QByteArray("no window manager") : manager.toLatin1();
            QTest::addRow("%s, two notices closed", m.constData()) << manager << 2 << 80 << true;
            QTest::addRow("%s, eight notices open at the quit", m.constData()) << manager << 8 << 30 << false;
        }
    }

    void testUsersHeightStaysWhenNoticesClose()
    {
        // Notices grow the window; the user gives it a height of their own, lower than the grown
        // one, as a drag of its edge does. That height is the user's: closing the notices gives
        // their room to the form and leaves the window as high, the quit stores it (never below
        // the form's smallest), and the next start opens at it.
        QFETCH(QString, manager);
        QFETCH(int, count);
        QFETCH(int, above);
        QFETCH(bool, closed);
        winMain* w = m_x->startWindowManager(manager) ? open() : nullptr;
        QVERIFY2(w, "the window manager did not start, or the window did not show");
        place(w, false);
        const int users = w->height() + above;
        const int chrome = w->height() - w->centralWidget()->height();
        for (int n = 1; n <= count; ++n)
            notice(w, n);
        if (w->height() <= users)
            QSKIP("the notices found no room to grow the window on this screen");
        QVERIFY(XWindowRequests::resize(w, QSize(w->width(), users)));
        QTRY_COMPARE_WITH_TIMEOUT(w->height(), users, 10000);
        settle(w);
        const QSize content(w->contentArea()->width(), users - chrome);
        if (closed) {
            closeNotices(w);
            QCOMPARE(w->height(), users);
            QCOMPARE(w->contentArea()->size(), content);
            // A notice that comes now grows the window beyond the user's height, and gives back
            // just that when it closes.
            notice(w, count + 1);
            QVERIFY2(w->height() > users, qPrintable(QString::number(w->height())));
            QCOMPARE(w->contentArea()->size(), content);
            closeNotices(w);
            QCOMPARE(w->height(), users);
        }
        quit(w);
        m_windows.clear();
        const std::optional<WindowFile::Frame> stored = WindowFile::read(Paths::windowFile());
        QVERIFY(stored);
        QCOMPARE(QSize(stored->width, stored->height), content);
        QVERIFY(stored->height >= winMain::MinimumHeight);
        w = open();
        QVERIFY(w);
        QCOMPARE(w->contentArea()->size(), content);
    }

    void testQuestionAtTheStartGivesItsRoomBack_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("startNew"); // answered "Start a New Library…", then Cancel; else F6 and Escape
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QByteArray m = manager.isEmpty() ? QByteArray("no window manager") : manager.toLatin1();
            QTest::addRow("%s, F6 and Escape", m.constData()) << manager << false;
            QTest::addRow("%s, a new library called off", m.constData()) << manager << true;
        }
    }

    void testQuestionAtTheStartGivesItsRoomBack()
    {
        // The program starts where its library file holds bytes it cannot read: the read's
        // question comes with the window, which grows for it. Answered, the window is as high as
        // it opens without the question, the form as large as the user left it; the quit stores
        // that, and the next start (the library readable again) opens at it.
        QFETCH(QString, manager);
        QFETCH(bool, startNew);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        winMain* w = open();
        QVERIFY(w);
        QString error;
        QVERIFY2(w->run().saveLibraryNow(&error), qPrintable(error));
        const QSize content = w->contentArea()->size();
        const int height = w->height();
        quitStoring(w, content);
        QFile library(Paths::libraryFile());
        QVERIFY(library.open(QIODevice::ReadOnly));
        const QByteArray readable = library.readAll();
        library.close();

        replaceLibraryFile("\x05not a library", Globals::prefModDate.addSecs(10));
        w = open(true);
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(!questionsShown(Unreadable).isEmpty(), 10000);
        settle(w);
        QVERIFY(XKeys::activate(w));
        if (startNew) {
            Steps steps(newLibraryCalledOff(*m_x));
            QVERIFY_STEPS_DONE(steps);
        } else {
            XKeys::key(QStringLiteral("F6"));
            XKeys::key(QStringLiteral("Escape"));
            QTRY_VERIFY(questionsShown().isEmpty());
        }
        settle(w);
        QTRY_COMPARE(w->height(), height);
        QCOMPARE(w->contentArea()->size(), content);
        quitStoring(w, content);
        replaceLibraryFile(readable, Globals::prefModDate.addSecs(20));
        w = open();
        QVERIFY(w);
        QCOMPARE(w->contentArea()->size(), content);
    }

private:
    // Quits; the window file then holds this content area's size.
    void quitStoring(winMain* w, const QSize& content)
    {
        quit(w);
        m_windows.clear();
        const std::optional<WindowFile::Frame> stored = WindowFile::read(Paths::windowFile());
        QVERIFY(stored);
        QCOMPARE(QSize(stored->width, stored->height), content);
    }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainNoticesClosed, QApplication>(argc, argv, NoticeStripFixture::screenAsked());
}

#include "TestwinMainNoticesClosed.moc"
