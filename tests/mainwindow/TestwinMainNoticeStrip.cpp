#include "TestwinMainRunFixture.h"
#include "platform/NoticeArea.h"
#include "store/WindowFile.h"
#include "support/FakeClock.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"
#include "support/XServer.h"
#include "support/XWindowRequests.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <optional>

// The notice strip and the window's place and size, met on a real X server (the screen's size is
// QUILLORY_TEST_SCREEN, 1600x1000 unless told) with no window manager and under icewm and
// openbox: notices that come on their own never put the window off the screen, move it, or change
// what the next start opens with, and a maximised window's size stays the window manager's.
namespace {

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect onScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QRect available(const QWidget* window)
{
    return window->screen() ? window->screen()->availableGeometry() : QRect();
}

QSize screenAsked()
{
    const QByteArray asked = qgetenv("QUILLORY_TEST_SCREEN");
    const QList<QByteArray> parts = asked.split('x');
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
        return QSize(parts[0].toInt(), parts[1].toInt());
    return QSize(1600, 1000);
}

} // namespace

class TestwinMainNoticeStrip : public QObject
{
    Q_OBJECT

    winMain* open()
    {
        winMain* w = m_start.open();
        m_windows << w;
        Globals::autoGetWhoIs = false;
        if (!QTest::qWaitForWindowExposed(w, 20000))
            return nullptr;
        // A window manager frames the window in its own time.
        if (m_x->windowManagerRuns() && !QTest::qWaitFor([w] { return w->frameGeometry().size() != w->size(); }, 10000))
            return nullptr;
        settle(w);
        return w;
    }
    void quit(winMain* w)
    {
        QVERIFY(!w->Event_CancelClose(true));
        delete w;
    }
    // The window manager has framed and placed the window and has nothing more to say.
    static void settle(QWidget* w)
    {
        QRect last;
        for (int still = 0, i = 0; still < 3 && i < 100; ++i) {
            XKeys::settle();
            QTest::qWait(30);
            still = w->frameGeometry() == last ? still + 1 : 0;
            last = w->frameGeometry();
        }
    }
    // Rows for each window manager (none for an empty name): the window at the screen's bottom
    // with three notices, and centred with eight, more than there is room for.
    static void placements(const QStringList& managers)
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("atTheBottom");
        QTest::addColumn<int>("count");
        for (const QString& manager : managers) {
            const QByteArray m = manager.isEmpty() ? QByteArray("no window manager") : manager.toLatin1();
            QTest::addRow("%s, at the screen's bottom, three", m.constData()) << manager << true << 3;
            QTest::addRow("%s, centred, eight", m.constData()) << manager << false << 8;
        }
    }
    // Starts the row's window manager, opens the window and puts it where the row says.
    winMain* openAsTheRowSays()
    {
        QFETCH(QString, manager);
        QFETCH(bool, atTheBottom);
        winMain* w = m_x->startWindowManager(manager) ? open() : nullptr;
        if (w)
            place(w, atTheBottom);
        return w;
    }
    // Rows under no window manager and under icewm.
    static void noneAndIcewm()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("no window manager") << QString();
        QTest::newRow("icewm") << QStringLiteral("icewm");
    }
    static void managers()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("no window manager") << QString();
        QTest::newRow("icewm") << QStringLiteral("icewm");
        QTest::newRow("openbox") << QStringLiteral("openbox");
    }
    // A notice that comes on its own, as a lookup's failure does.
    void notice(winMain* w, int n)
    {
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        const int before = w->noticeArea()->notices().size();
        UserMessages::show(w,
                           QStringLiteral("WhoIs Lookup Failed"),
                           QStringLiteral("The WhoIs lookup for this domain could not be completed."),
                           UserMessages::Kind::Warning,
                           QStringLiteral("t%1-fail.example").arg(n, 2, 10, QLatin1Char('0')));
        QTRY_COMPARE(w->noticeArea()->notices().size(), before + 1);
        settle(w);
    }
    void closeNotices(winMain* w)
    {
        while (!w->noticeArea()->notices().isEmpty()) {
            w->noticeArea()->closeNotice(0);
            settle(w);
        }
    }
    // Puts the window where the row says: its frame's bottom a pixel above the screen's, where
    // the start still opens it, or centred.
    static void place(winMain* w, bool atTheBottom)
    {
        const QRect area = available(w);
        const QRect frame = w->frameGeometry();
        const int top =
            atTheBottom ? area.bottom() - frame.height() : area.top() + (area.height() - frame.height()) / 2;
        w->move(frame.x(), qMax(area.top(), top));
        settle(w);
    }
    // Nothing of the window went off the screen because of the notices (a window that did not fit
    // before them may stay as it was), nothing in it moved, and the form kept its smallest size.
    static bool keptOnScreen(const winMain* w, const QRect& frameBefore, const QRect& contentBefore, QString* why)
    {
        const QRect area = available(w);
        const QRect frame = w->frameGeometry();
        const QRect content = onScreen(w->contentArea());
        if (frame.bottom() > qMax(area.bottom(), frameBefore.bottom()) ||
            frame.right() > qMax(area.right(), frameBefore.right()))
            *why = QStringLiteral("the window reaches past the screen: %1 on %2, was %3")
                       .arg(text(frame), text(area), text(frameBefore));
        else if (content.topLeft() != contentBefore.topLeft() || content.width() != contentBefore.width())
            *why = QStringLiteral("the form moved: %1, was %2").arg(text(content), text(contentBefore));
        else if (content.height() < winMain::MinimumHeight)
            *why = QStringLiteral("the form is below its smallest height: %1").arg(content.height());
        else
            why->clear();
        return why->isEmpty();
    }
    // Whether the window, as it is, lies whole on the screen: on 1024x600 its smallest size and a
    // window manager's frame and panel do not fit, notices or not.
    static bool fits(const QWidget* w) { return available(w).contains(w->frameGeometry()); }
    static QScrollBar* stripScrollBar(const winMain* w)
    {
        auto* scroll = w->noticeArea()->findChild<QScrollArea*>();
        return scroll ? scroll->verticalScrollBar() : nullptr;
    }

private slots:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to try the window on");
        m_x.emplace(RealXFixture::Messages::Shown);
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
    }

    void cleanup()
    {
        RealXFixture::recordMessages();
        for (const QPointer<winMain>& w : std::as_const(m_windows))
            delete w.data();
        m_windows.clear();
        m_clock.reset();
        m_x.reset();
    }

    void testNoticesKeepTheWindowOnTheScreen_data()
    {
        placements({QString(), QStringLiteral("icewm"), QStringLiteral("openbox")});
    }

    void testNoticesKeepTheWindowOnTheScreen()
    {
        // Notices come one after another: the window takes the room below it while its frame stays
        // on the screen, then room from the form down to the form's smallest size, and the strip
        // scrolls beyond that. Closing them gives back exactly the window there was.
        QFETCH(int, count);
        winMain* w = openAsTheRowSays();
        QVERIFY2(w, "the window manager did not start, or the window did not show");
        const QRect frame = w->frameGeometry();
        const QRect content = onScreen(w->contentArea());

        QString why;
        for (int n = 1; n <= count; ++n) {
            notice(w, n);
            QVERIFY2(keptOnScreen(w, frame, content, &why), qPrintable(QStringLiteral("notice %1: ").arg(n) + why));
            // Some of it shows wherever the window has any room for it.
            if (fits(w))
                QVERIFY(w->noticeArea()->height() > 0);
        }
        QVERIFY(w->isVisible() && !w->isMaximized());
        // More than the room there is: the strip scrolls to the rest.
        QScrollBar* bar = stripScrollBar(w);
        QVERIFY(bar);
        QVERIFY2(bar->maximum() > 0, qPrintable(QStringLiteral("strip %1 high").arg(w->noticeArea()->height())));

        closeNotices(w);
        QTRY_COMPARE(w->frameGeometry(), frame);
        QTRY_COMPARE(onScreen(w->contentArea()), content);
        QVERIFY(!w->noticeArea()->isVisible());
    }

    void testANoticeGivenRoomShowsWhole_data() { noneAndIcewm(); }

    void testANoticeGivenRoomShowsWhole()
    {
        // A lookup's failure whose text wraps over two lines, in a centred window with room below
        // it: the strip gets all it asks for and shows the whole notice, with no scroll bar that
        // would narrow it and wrap its text a line further than the room it was given.
        QFETCH(QString, manager);
        winMain* w = m_x->startWindowManager(manager) ? open() : nullptr;
        QVERIFY2(w, "the window manager did not start, or the window did not show");
        place(w, false);
        const QRect frame = w->frameGeometry();
        if (!fits(w) || available(w).bottom() - frame.bottom() < 150)
            QSKIP("no room below the window on this screen");
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        UserMessages::show(w,
                           QStringLiteral("WhoIs Lookup Failed"),
                           QStringLiteral("The whois program ended with an error (\"fgets: Connection reset by peer\") "
                                          "and its answer holds no registrar and no expiration date; it is under "
                                          "WhoIs Results. The registrar and expiration date of mid-name.example "
                                          "were left as they were."),
                           UserMessages::Kind::Warning,
                           QStringLiteral("mid-name.example"));
        QTRY_COMPARE(w->noticeArea()->notices().size(), 1);
        settle(w);
        QVERIFY2(w->frameGeometry().height() > frame.height(), "the window did not grow for the notice");
        QVERIFY(!stripScrollBar(w)->isVisible());
        const QWidget* notice = w->noticeArea()->findChild<QWidget*>(QStringLiteral("notice"));
        QVERIFY(notice);
        QVERIFY2(onScreen(w->noticeArea()).contains(onScreen(notice)),
                 qPrintable(QStringLiteral("notice %1 in a strip %2")
                                .arg(text(onScreen(notice)), text(onScreen(w->noticeArea())))));
    }

    void testStoredSizeIsTheContentsAlone_data() { placements({QString(), QStringLiteral("icewm")}); }

    void testStoredSizeIsTheContentsAlone()
    {
        // The program quits with notices open, twice: what it stores is the form's size as the
        // user made it, so each start opens as the one before it did.
        QFETCH(bool, atTheBottom);
        QFETCH(int, count);
        winMain* w = openAsTheRowSays();
        QVERIFY2(w, "the window manager did not start, or the window did not show");
        const QSize first = w->contentArea()->size();
        const bool fitted = fits(w);
        for (int run = 1; run <= 2; ++run) {
            const QSize content = w->contentArea()->size();
            for (int n = 1; n <= count; ++n)
                notice(w, n);
            quit(w);
            m_windows.clear();
            const std::optional<WindowFile::Frame> stored = WindowFile::read(Paths::windowFile());
            QVERIFY(stored);
            QCOMPARE(QSize(stored->width, stored->height), content);
            w = open();
            QVERIFY(w);
            // A window larger than the screen is made to fit it at the start, notices or not.
            if (fitted)
                QCOMPARE(w->contentArea()->size(), first);
            place(w, atTheBottom);
        }
    }

    void testMaximisedSizeIsTheWindowManagers_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("before");
        for (const QString& manager : {QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            QTest::addRow("%s, notices before maximising", qPrintable(manager)) << manager << true;
            QTest::addRow("%s, a notice while maximised", qPrintable(manager)) << manager << false;
        }
    }

    void testMaximisedSizeIsTheWindowManagers()
    {
        // Notices that came before the window was maximised close while it is; or one comes while
        // it is. The maximised window keeps the window manager's size and state throughout, and
        // restored it is the window it was before the notices.
        QFETCH(QString, manager);
        QFETCH(bool, before);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        winMain* w = open();
        QVERIFY(w);
        place(w, false);
        const QRect normal = w->frameGeometry();
        const bool fitted = fits(w);
        if (before) {
            notice(w, 1);
            notice(w, 2);
        }
        w->showMaximized();
        QTRY_VERIFY(w->isMaximized());
        settle(w);
        // Its borders may lie past the screen's edges; what it shows is on the screen.
        const QRect maximised = w->frameGeometry();
        if (fitted)
            QVERIFY2(available(w).contains(w->geometry()), qPrintable(text(w->geometry())));
        if (before) {
            closeNotices(w);
        } else {
            notice(w, 1);
        }
        settle(w);
        QVERIFY(w->isMaximized());
        QCOMPARE(w->frameGeometry(), maximised);

        w->showNormal();
        QTRY_VERIFY(!w->isMaximized());
        settle(w);
        // Where a window manager puts back a window too large for the screen is its own choice.
        const auto restored = [&] {
            return fitted ? w->frameGeometry() == normal : w->frameGeometry().size() == normal.size();
        };
        QTRY_VERIFY2(restored(), qPrintable(text(w->frameGeometry()) + QStringLiteral(", was ") + text(normal)));
        if (fitted)
            QVERIFY2(fits(w), qPrintable(text(w->frameGeometry())));
        if (!before) {
            closeNotices(w);
            QTRY_VERIFY2(restored(), qPrintable(text(w->frameGeometry()) + QStringLiteral(", was ") + text(normal)));
        }
    }

    void testWindowFileHoldingTextOpensInItsOwnPlace_data() { managers(); }

    void testWindowFileHoldingTextOpensInItsOwnPlace()
    {
        // Text where the numbers belong is no placement: the window opens as with no file, and
        // what the quit writes back is the window's real place and size.
        QFETCH(QString, manager);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        winMain* first = open();
        QVERIFY(first);
        const QRect own = first->contentFrame();
        const bool fitted = fits(first);
        delete first;
        m_windows.clear();

        Paths::ensurePrefsDir();
        m_x->home().writeFile(QDir(m_x->home().path()).relativeFilePath(Paths::windowFile()),
                          "quillory: saved library at 10:02, 3 domains.\n");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("holds no window's placement")));
        winMain* w = open();
        QVERIFY(w);
        // Where a window manager puts a new window is its own choice; the size is the window's.
        if (fitted)
            QCOMPARE(w->contentFrame().size(), own.size());
        if (manager.isEmpty())
            QCOMPARE(w->contentFrame(), own);
        // The user moves it a little; the quit writes where it is.
        w->move(w->pos() + QPoint(12, 8));
        settle(w);
        const QRect content = w->contentFrame();
        quit(w);
        m_windows.clear();
        const std::optional<WindowFile::Frame> stored = WindowFile::read(Paths::windowFile());
        QVERIFY(stored);
        QCOMPARE(QRect(stored->x, stored->y, stored->width, stored->height), content);
    }

    void testRestoredByTheWindowManagerGivesBackClosedNotices_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("keys"); // the window manager's keys, else a pager's message
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("icewm, Alt+F10 and Alt+F5") << QStringLiteral("icewm") << true << false;
        QTest::newRow("icewm, Alt+F11 twice") << QStringLiteral("icewm") << true << true;
        for (const QString& manager : {QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            QTest::addRow("%s, maximised by a message", qPrintable(manager)) << manager << false << false;
            QTest::addRow("%s, full screen by a message", qPrintable(manager)) << manager << false << true;
        }
    }

    void testRestoredByTheWindowManagerGivesBackClosedNotices()
    {
        // Notices grow the window; the user maximises it (or makes it full screen) the window
        // manager's own way, closes the notices, and restores it: whichever the window manager
        // tells first, its size or its state, the window is as it was before the notices, and
        // that is what the quit stores.
        QFETCH(QString, manager);
        QFETCH(bool, keys);
        QFETCH(bool, fullScreen);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        winMain* w = open();
        QVERIFY(w);
        place(w, false);
        const QRect normal = w->frameGeometry();
        const QSize content = w->contentArea()->size();
        const bool fitted = fits(w);
        notice(w, 1);
        notice(w, 2);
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
        quit(w);
        m_windows.clear();
        const std::optional<WindowFile::Frame> stored = WindowFile::read(Paths::windowFile());
        QVERIFY(stored);
        QCOMPARE(QSize(stored->width, stored->height), content);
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

    void testFramedWindowStartsOnTheScreen_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QPoint>("stored"); // where the last quit left the form; none when null
        for (const QString& manager : {QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            QTest::addRow("%s, a first start", qPrintable(manager)) << manager << QPoint();
            QTest::addRow("%s, stored at the screen's top", qPrintable(manager)) << manager << QPoint(20, 4);
        }
    }

    void testFramedWindowStartsOnTheScreen()
    {
        // Once the window manager has framed the window at the start, its whole frame lies in the
        // room the screen leaves to windows, the title bar first: where the window's smallest
        // size does not fit, the title bar stays on the screen and the bottom goes.
        QFETCH(QString, manager);
        QFETCH(QPoint, stored);
        if (!stored.isNull()) {
            Paths::ensurePrefsDir();
            QVERIFY(WindowFile::write(Paths::windowFile(),
                                      {stored.x(), stored.y(), winMain::DesignWidth, winMain::DesignHeight, 170, 129}));
        }
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        winMain* w = open();
        QVERIFY(w);
        // As the user sees it: the window manager may have refused where the program asked for.
        const QRect area = available(w);
        const QRect frame = XWindowRequests::frameOnServer(w);
        const QString where = text(frame) + QStringLiteral(" on ") + text(area);
        const QSize smallest = w->minimumSize() + (frame.size() - w->size());
        const bool fitting = smallest.height() <= area.height();
        QVERIFY2(frame.left() >= area.left() && frame.right() <= area.right(), qPrintable(where));
        // icewm keeps a frame taller than its work area with the title bar above it, whatever
        // place the program asks for (a user's drag may still move it down).
        if (!fitting && manager == QLatin1String("icewm"))
            QSKIP("icewm places a frame taller than its work area itself");
        QVERIFY2(frame.top() >= area.top(), qPrintable(where));
        if (fitting)
            QVERIFY2(area.contains(frame), qPrintable(where));
        else
            QVERIFY2(frame.top() == area.top(), qPrintable(where));
    }

    void testStoredSplittersOpenWithinTheirWidths_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("sidebar");
        QTest::newRow("a sidebar 2000 wide") << 170 << 2000;
        QTest::newRow("a sidebar 31000 wide") << 170 << 31000;
        QTest::newRow("a list 2000 wide") << 2000 << 129;
    }

    void testStoredSplittersOpenWithinTheirWidths()
    {
        // A window file whose splitter gives a sidebar or a list far wider than any splitter
        // drags it: the window opens with the widest the splitter gives, no wider than the screen,
        // and the quit stores that.
        QFETCH(int, list);
        QFETCH(int, sidebar);
        // A library from an earlier start: a first start has splitters of its own.
        winMain* first = open();
        QVERIFY(first);
        QString error;
        QVERIFY2(first->run().saveLibraryNow(&error), qPrintable(error));
        quit(first);
        m_windows.clear();
        QVERIFY(WindowFile::write(Paths::windowFile(),
                                  {100, 100, winMain::DesignWidth, winMain::DesignHeight, list, sidebar}));
        winMain* w = open();
        QVERIFY(w);
        QVERIFY2(w->frameGeometry().width() <= available(w).width(), qPrintable(text(w->frameGeometry())));
        QVERIFY(w->boxGroups()->width() <= WindowFile::SidebarWidest);
        QVERIFY(w->boxDomains()->width() <= WindowFile::ListWidest);
        quit(w);
        m_windows.clear();
        const std::optional<WindowFile::Frame> stored = WindowFile::read(Paths::windowFile());
        QVERIFY(stored);
        QCOMPARE(stored->groupSplitterOffset, qMin(sidebar, WindowFile::SidebarWidest));
        QCOMPARE(stored->splitterOffset, qMin(list, WindowFile::ListWidest));
    }

    void testTabGoesDownTheStrip_data() { noneAndIcewm(); }

    void testTabGoesDownTheStrip()
    {
        // Three notices, the newest on top: from the newest, Tab goes down the strip to the
        // oldest and then out of it; Shift+Tab comes back up the same way.
        QFETCH(QString, manager);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        winMain* w = open();
        QVERIFY(w);
        QVERIFY(XKeys::activate(w));
        for (int n = 1; n <= 3; ++n)
            notice(w, n);
        const QList<QAbstractButton*> closes = w->noticeArea()->closeButtons(); // newest first
        QCOMPARE(closes.size(), 3);
        const auto inStrip = [w] {
            return w->noticeArea()->isAncestorOf(QApplication::focusWidget());
        };
        XKeys::key(QStringLiteral("F6"));
        QTRY_COMPARE(QApplication::focusWidget(), closes.at(0));
        XKeys::key(QStringLiteral("Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), closes.at(1));
        XKeys::key(QStringLiteral("Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), closes.at(2));
        XKeys::key(QStringLiteral("Tab"));
        QTRY_VERIFY(QApplication::focusWidget() && !inStrip());
        XKeys::key(QStringLiteral("shift+Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), closes.at(2));
        XKeys::key(QStringLiteral("shift+Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), closes.at(1));
        XKeys::key(QStringLiteral("shift+Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), closes.at(0));
        XKeys::key(QStringLiteral("shift+Tab"));
        QTRY_VERIFY(QApplication::focusWidget() && !inStrip());
    }

private:
    std::optional<RealXFixture> m_x;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    QList<QPointer<winMain>> m_windows;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainNoticeStrip, QApplication>(argc, argv, screenAsked());
}

#include "TestwinMainNoticeStrip.moc"
