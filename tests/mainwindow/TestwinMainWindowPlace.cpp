#include "NoticeStripFixture.h"
#include "app/LockedLibrary.h"
#include "calendar/CalendarButton.h"
#include "calendar/winCalendar.h"
#include "controls/AutoButton.h"
#include "platform/DateText.h"
#include "platform/ListBox.h"
#include "prefs/winLogin.h"
#include "support/OnScreen.h"

// The window's place and size as the quit stores them and the start opens them, on a real X
// server under no window manager, icewm and openbox, with notices open or none: the stored size is
// the form's alone, a maximised window's size stays the window manager's, a window file that
// holds no placement or splitters far too wide opens within the screen, a framed window starts
// on the screen (locked too, while the start's login asks), and the date picker opens whole on it,
// in the server's pixels too at a scale.
class TestwinMainWindowPlace : public QObject, private NoticeStripFixture
{
    Q_OBJECT

    // Whether the window's smallest size, with the frame it has, fits the screen's room.
    static bool smallestFits(const QWidget* w, const QRect& frame, const QRect& area)
    {
        return (w->minimumSize() + (frame.size() - w->size())).height() <= area.height();
    }

    // The window's frame lies whole in the screen's room; where its smallest size does not fit,
    // the title bar stays on the screen (at the room's top) and the bottom goes.
    static bool standsInTheRoom(const QWidget* w, const QRect& frame, const QRect& area)
    {
        if (frame.left() < area.left() || frame.right() > area.right())
            return false;
        return smallestFits(w, frame, area) ? area.contains(frame) : frame.top() == area.top();
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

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
        QVERIFY2(frame.left() >= area.left() && frame.right() <= area.right(), qPrintable(where));
        // icewm keeps a frame taller than its work area with the title bar above it, whatever
        // place the program asks for (a user's drag may still move it down).
        if (!smallestFits(w, frame, area) && manager == QLatin1String("icewm"))
            QSKIP("icewm places a frame taller than its work area itself");
        QVERIFY2(standsInTheRoom(w, frame, area), qPrintable(where));
    }

    void testLockedStartStandsOnTheScreen_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("no window manager") << QString();
        QTest::newRow("openbox") << QStringLiteral("openbox");
    }

    void testLockedStartStandsOnTheScreen()
    {
        // With the access lock on, the start asks for the password before the rest of the open:
        // meanwhile the window stands within the screen's room as an open one does, its menu bar
        // and title bar on the screen. The password typed opens it.
        QFETCH(QString, manager);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        Paths::ensurePrefsDir();
        m_x->home().writeFile(QDir(m_x->home().path()).relativeFilePath(Paths::libraryFile()), lockedLibrary());
        QPointer<winMain> locked;
        QPointer<winLogin> login;
        QRect frame;
        QRect area;
        Steps steps({
            {QStringLiteral("the login up over the window, framed where a window manager runs"),
             [&] {
                 locked = winMain::existing();
                 login = winLogin::current();
                 if (!locked || !login || !XWindows::isViewable(locked) || !XWindows::isViewable(login))
                     return false;
                 return manager.isEmpty() || XWindowRequests::frameOnServer(locked).height() > locked->height();
             }},
            {QStringLiteral("the locked window within the screen's room"),
             [&] {
                 if (!locked || !locked->isLocked())
                     return false;
                 frame = XWindowRequests::frameOnServer(locked);
                 area = available(locked);
                 return standsInTheRoom(locked, frame, area);
             }},
            {QStringLiteral("the password typed at the login"),
             [&] {
                 if (!login || !XWindows::keysGoTo(login->fldPassword()))
                     return false;
                 XKeys::type(QStringLiteral("Secret"));
                 XKeys::key(QStringLiteral("Return"));
                 return true;
             }},
        });
        winMain* w = open();
        const bool done = steps.finish();
        QVERIFY2(done,
                 qPrintable(steps.where() + QStringLiteral(", the window at ") + text(frame) + QStringLiteral(" on ") +
                            text(area)));
        QVERIFY(w);
        QVERIFY(!w->isLocked());
    }

    void testDatePickerOpensWholeOnTheScreen_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("where");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QByteArray m = manager.isEmpty() ? QByteArray("no window manager") : manager.toLatin1();
            QStringList places{QStringLiteral("as started"), QStringLiteral("at the screen's right and bottom")};
            if (!manager.isEmpty())
                places << QStringLiteral("maximised");
            for (const QString& where : std::as_const(places))
                QTest::addRow("%s, %s", m.constData(), qPrintable(where)) << manager << where;
        }
    }

    void testDatePickerOpensWholeOnTheScreen()
    {
        // The calendar button opens the date picker over itself, their top-left corners together.
        // Where the screen ends first (a small screen, the window at its right edge or bottom,
        // maximised) the picker moves in until it shows whole, and a day clicked in it is written.
        QFETCH(QString, manager);
        QFETCH(QString, where);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));
        winMain* w = open();
        QVERIFY(w);
        addDomain(w, QStringLiteral("one.example"), QStringLiteral("Registrar One"), QString());
        w->boxDomains()->setListIndex(0);
        QTRY_VERIFY(w->btnCalendar()->isEnabled());
        if (where == QLatin1String("maximised")) {
            w->showMaximized();
            QTRY_VERIFY(w->isMaximized());
        } else if (where != QLatin1String("as started")) {
            const QRect area = available(w);
            const QRect frame = w->frameGeometry();
            w->move(qMax(area.left(), area.right() + 1 - frame.width()),
                    qMax(area.top(), area.bottom() + 1 - frame.height()));
        }
        settle(w);
        const QRect area = available(w);

        QWidget* button = w->btnCalendar();
        QPointer<winCalendar> picker;
        QRect pickerFrame;
        QRect pickerPixels; // the same in the server's pixels
        std::optional<QDate> clicked;
        Steps steps({
            {QStringLiteral("the calendar button on screen"),
             [&] {
                 if (!XWindows::showsWhole(button))
                     return false;
                 // From a call of its own: the picker runs its loop, and the steps go on in it.
                 QTimer::singleShot(0, button, [button] { XKeys::click(button, QPoint(5, 5)); });
                 return true;
             }},
            {QStringLiteral("the picker mapped"),
             [&] {
                 for (QWidget* top : QApplication::topLevelWidgets())
                     if (auto* shown = qobject_cast<winCalendar*>(top); shown && shown->isVisible())
                         picker = shown;
                 if (!picker || !XWindows::isViewable(picker))
                     return false;
                 pickerFrame = XWindowRequests::frameOnServer(picker);
                 pickerPixels = XWindowRequests::framePixelsOnServer(picker);
                 return true;
             }},
            {QStringLiteral("the 20th of the month shown whole, to click it"),
             [&] {
                 if (!picker)
                     return false;
                 for (int i = 0; i < 42; ++i) {
                     QPointer<CalendarButton> day = picker->calButton(i);
                     if (day->caption != QLatin1String("20"))
                         continue;
                     // A day off the screen cannot be clicked: the picker is closed then.
                     if (!area.contains(QRect(day->mapToGlobal(QPoint(0, 0)), day->size()))) {
                         picker->reject();
                         return true;
                     }
                     if (!XWindows::showsWhole(day))
                         return false;
                     clicked = QDate(picker->shownYear(), picker->shownMonth(), 20);
                     QTimer::singleShot(0, day, [day] { XKeys::click(day, day->rect().center()); });
                     return true;
                 }
                 return false;
             }},
            {QStringLiteral("the picker closed"),
             [&] {
                 return !picker;
             }},
        });
        QVERIFY_STEPS_DONE(steps);
        const QString seen = text(pickerFrame) + QStringLiteral(" on ") + text(area) +
                             QStringLiteral(", the button at ") + text(onScreen(button));
        QVERIFY2(area.contains(pickerFrame), qPrintable(seen));
        // On a screen scaled by a fraction, in the server's pixels too: Qt's rounding of the
        // picker's place and size may not carry it past the screen's edge.
        const QRect pixels(QPoint(0, 0), screenAsked());
        QVERIFY2(pixels.contains(pickerPixels),
                 qPrintable(text(pickerPixels) + QStringLiteral(" on the screen's ") + text(pixels)));
        // As near the button as the screen lets it be: on its corner, or against the screen's edge
        // (short of it by what a fraction's rounding takes).
        const int slack = qFuzzyCompare(w->devicePixelRatioF(), qRound(w->devicePixelRatioF())) ? 0 : 1;
        const QPoint corner = onScreen(button).topLeft();
        QVERIFY2(pickerFrame.left() == corner.x() || pickerFrame.right() >= area.right() - slack, qPrintable(seen));
        QVERIFY2(pickerFrame.top() == corner.y() || pickerFrame.bottom() >= area.bottom() - slack, qPrintable(seen));
        QVERIFY(clicked);
        QCOMPARE(DateText::parse(w->fldExpires()->text()), clicked);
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
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainWindowPlace, QApplication>(argc, argv, NoticeStripFixture::screenAsked());
}

#include "TestwinMainWindowPlace.moc"
