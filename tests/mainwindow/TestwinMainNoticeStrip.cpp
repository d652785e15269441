#include "NoticeStripFixture.h"

// Notices that come on their own, met on a real X server with no window manager and under icewm
// and openbox: they never put the window off the screen nor move what is in it, the strip shows
// a notice whole where it has the room, and Tab goes down the strip.
class TestwinMainNoticeStrip : public QObject, private NoticeStripFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testNoticesKeepTheWindowOnTheScreen_data()
    {
        placements({QString(), QStringLiteral("icewm"), QStringLiteral("openbox")});
    }

    void testNoticesKeepTheWindowOnTheScreen()
    {
        // Notices come one after another: the window takes the room below it while its frame stays
        // on the screen, then room from the form down to the form's smallest size, and the strip
        // scrolls beyond that; the newest is seen whole all the same, over the form's bottom where
        // the window is at its smallest. Closing them gives back exactly the window there was.
        QFETCH(int, count);
        winMain* w = openAsTheRowSays();
        QVERIFY2(w, "the window manager did not start, or the window did not show");
        const QRect frame = w->frameGeometry();
        const QRect content = onScreen(w->contentArea());

        QString why;
        for (int n = 1; n <= count; ++n) {
            notice(w, n);
            QVERIFY2(keptOnScreen(w, frame, content, &why), qPrintable(QStringLiteral("notice %1: ").arg(n) + why));
            // The newest shows whole, even where the window has no room left for it.
            QVERIFY2(newestShowsWhole(w, &why), qPrintable(QStringLiteral("notice %1: ").arg(n) + why));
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
        const QList<QAbstractButton*> closes = w->noticeArea()->keyButtons(); // newest first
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
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainNoticeStrip, QApplication>(argc, argv, NoticeStripFixture::screenAsked());
}

#include "TestwinMainNoticeStrip.moc"
