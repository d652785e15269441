#pragma once

#include "TestwinMainRunFixture.h"
#include "platform/NoticeArea.h"
#include "store/WindowFile.h"
#include "support/FakeClock.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"
#include "support/XServer.h"
#include "support/XWindowRequests.h"
#include "support/XWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

// What the notice strip's tests on a real X server stand on (the screen's size is
// QUILLORY_TEST_SCREEN, 1600x1000 unless told): the row's window manager, windows opened as the
// program opens them and given the window manager's time to frame them, notices that come on
// their own, and the window's place as the user and the screen see it.
class NoticeStripFixture
{
public:
    static QString text(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    static QRect onScreen(const QWidget* widget)
    {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }

    static QRect available(const QWidget* window)
    {
        return window->screen() ? window->screen()->availableGeometry() : QRect();
    }

    static QSize screenAsked()
    {
        const QByteArray asked = qgetenv("QUILLORY_TEST_SCREEN");
        const QList<QByteArray> parts = asked.split('x');
        if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
            return QSize(parts[0].toInt(), parts[1].toInt());
        return QSize(1600, 1000);
    }

protected:
    // For the test's init(): skips the row where there is no X server.
    void setUp()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to try the window on");
        m_x.emplace(RealXFixture::Messages::Shown);
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
    }

    // For the test's cleanup().
    void tearDown()
    {
        RealXFixture::recordMessages();
        for (const QPointer<winMain>& w : std::as_const(m_windows))
            delete w.data();
        m_windows.clear();
        m_clock.reset();
        m_x.reset();
    }

    // Opened from the event loop where fromTheLoop, as the program's start opens it: a question
    // the start asks then waits in the window's notices.
    winMain* open(bool fromTheLoop = false)
    {
        winMain* w = nullptr;
        if (fromTheLoop) {
            QTimer::singleShot(0, [this, &w] { w = m_start.open(); });
            if (!QTest::qWaitFor([&w] { return w != nullptr; }, 10000))
                return nullptr;
        } else {
            w = m_start.open();
        }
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
    // A notice; a long one wraps at the window's width, in fewer lines in a wider window.
    void notice(winMain* w, int n, bool longText = false)
    {
        m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
        const int before = w->noticeArea()->notices().size();
        UserMessages::show(w,
                           QStringLiteral("WhoIs Lookup Failed"),
                           longText ? QStringLiteral("The whois program ended with an error and printed nothing. The "
                                                     "registrar and expiration date of this domain were left as they "
                                                     "were, and it is under WhoIs Results.")
                                    : QStringLiteral("The WhoIs lookup for this domain could not be completed."),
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
    // Whether the newest notice, on top of the strip, shows whole: within the strip's view as it is
    // scrolled and within the screen's room for windows.
    static bool newestShowsWhole(const winMain* w, QString* why)
    {
        const QWidget* newest = nullptr;
        for (const QWidget* n : w->noticeArea()->findChildren<QWidget*>(QStringLiteral("notice")))
            if (n->isVisible() && (!newest || n->mapTo(w, QPoint()).y() < newest->mapTo(w, QPoint()).y()))
                newest = n;
        const auto* scroll = w->noticeArea()->findChild<QScrollArea*>();
        if (!newest || !scroll) {
            *why = QStringLiteral("no notice shown");
            return false;
        }
        const QRect place = onScreen(newest);
        const QRect view = onScreen(scroll->viewport());
        if (!view.contains(place) || !available(w).contains(place) || !XWindows::showsWhole(newest))
            *why = QStringLiteral("the newest notice %1 in a strip showing %2 on %3")
                       .arg(text(place), text(view), text(available(w)));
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

    std::optional<RealXFixture> m_x;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    QList<QPointer<winMain>> m_windows;
};
