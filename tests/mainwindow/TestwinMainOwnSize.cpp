#include "NoticeStripFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <memory>
#include <optional>

// The window's own size and place on a real X server (the screen's size is QUILLORY_TEST_SCREEN,
// 1600x1000 unless told, at the scale QT_SCALE_FACTOR gives), with no window manager and under
// icewm and openbox: a height the user gives is theirs whatever its number, the stored splitters
// leave the detail pane its room, and the start keeps the framed window on the screen.
namespace {

QByteArray rowName(const QString& manager)
{
    return manager.isEmpty() ? QByteArray("no window manager") : manager.toLatin1();
}

// The root window's word that a window manager runs, with none there to frame a window (one that
// ended without taking it back, or one that frames nothing), for as long as this lives.
class ManagersWordLeft
{
public:
    ManagersWordLeft()
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(
            m_display, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&root), 1);
        XSync(m_display, False);
    }
    ~ManagersWordLeft()
    {
        if (!m_display)
            return;
        XDeleteProperty(
            m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False));
        XCloseDisplay(m_display);
    }
    ManagersWordLeft(const ManagersWordLeft&) = delete;
    ManagersWordLeft& operator=(const ManagersWordLeft&) = delete;

private:
    Display* m_display;
};

} // namespace

class TestwinMainOwnSize : public QObject, private NoticeStripFixture
{
    Q_OBJECT

    // Starts the row's window manager and opens the window, framed where a manager runs.
    winMain* open(const QString& manager)
    {
        return m_x->startWindowManager(manager) ? NoticeStripFixture::open() : nullptr;
    }
    static std::optional<WindowFile::Frame> stored() { return WindowFile::read(Paths::windowFile()); }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testUsersHeightIsTheirsWhateverItsNumber_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<int>("earlier"); // the height the user gives: the window's before that many notices
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            QTest::addRow("%s, the height before the notices", rowName(manager).constData()) << manager << 0;
            QTest::addRow("%s, the height the first notice gave", rowName(manager).constData()) << manager << 1;
        }
    }

    void testUsersHeightIsTheirsWhateverItsNumber()
    {
        // Three notices grow the window a step each; the user then gives it a height it had on the
        // way, as a drag of its edge does. That height is the user's all the same: closing the
        // notices leaves the window as high, and the quit stores it.
        QFETCH(QString, manager);
        QFETCH(int, earlier);
        winMain* w = open(manager);
        QVERIFY2(w, "the window manager did not start, or the window did not show");
        const QRect area = available(w);
        w->move(w->x(), area.top() + qMax(0, (area.height() - w->frameGeometry().height()) / 4));
        settle(w);
        QList<int> heights{w->height()};
        for (int n = 1; n <= 3; ++n) {
            notice(w, n);
            heights << w->height();
        }
        if (heights.at(earlier + 1) <= heights.at(earlier) || heights.last() <= heights.at(earlier + 1))
            QSKIP("the notices found no room to grow the window step by step on this screen");
        const int users = heights.at(earlier);
        const int chrome = w->height() - w->centralWidget()->height();

        QVERIFY(XWindowRequests::resize(w, QSize(w->width(), users)));
        QTRY_COMPARE_WITH_TIMEOUT(w->height(), users, 10000);
        settle(w);
        while (!w->noticeArea()->notices().isEmpty()) {
            w->noticeArea()->closeNotice(0);
            settle(w);
            QCOMPARE(w->height(), users);
        }
        quit(w);
        const std::optional<WindowFile::Frame> frame = stored();
        QVERIFY(frame);
        QCOMPARE(frame->height, users - chrome);
    }

    void testStoredSplittersLeaveTheDetailPaneItsRoom_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("pastTheEdge"); // stored past the screen's right edge, else narrow
        for (const QString& manager : {QString(), QStringLiteral("openbox")}) {
            QTest::addRow("%s, stored past the screen's right edge", rowName(manager).constData()) << manager << true;
            QTest::addRow("%s, stored narrower than the widths", rowName(manager).constData()) << manager << false;
        }
    }

    void testStoredSplittersLeaveTheDetailPaneItsRoom()
    {
        // A window file with the widest list and sidebar, written where the screen was wider: the
        // window opens with room for both and the detail pane beside them (the sidebar gives way
        // where the screen has not that room), no narrower than that, and the quit stores what
        // it shows.
        QFETCH(QString, manager);
        QFETCH(bool, pastTheEdge);
        // A library from an earlier start: a first start has splitters of its own.
        winMain* first = open(QString());
        QVERIFY(first);
        const QRect area = available(first);
        QString error;
        QVERIFY2(first->run().saveLibraryNow(&error), qPrintable(error));
        quit(first);
        const QRect content = pastTheEdge ? QRect(area.right() - 600, 100, 1000, winMain::DesignHeight)
                                          : QRect(60, 100, 700, winMain::DesignHeight);
        QVERIFY(WindowFile::write(Paths::windowFile(),
                                  {content.x(),
                                   content.y(),
                                   content.width(),
                                   content.height(),
                                   WindowFile::ListWidest,
                                   WindowFile::SidebarWidest}));
        winMain* w = open(manager);
        QVERIFY2(w, "the window manager did not start, or the window did not show");

        const int sidebar = w->boxGroups()->width();
        const int list = w->boxDomains()->width();
        const int needed = sidebar + list + WindowFile::DetailRoom;
        const QString what = QStringLiteral("sidebar %1, list %2, window %3 on %4")
                                 .arg(sidebar)
                                 .arg(list)
                                 .arg(text(XWindowRequests::frameOnServer(w)), text(area));
        QCOMPARE(list, WindowFile::ListWidest);
        QVERIFY2(sidebar >= WindowFile::SidebarNarrowest, qPrintable(what));
        QVERIFY2(w->contentArea()->width() >= needed, qPrintable(what));
        QVERIFY2(w->contentArea()->minimumWidth() >= needed, qPrintable(what));
        // A window manager's border, not known yet as the window opens, may reach past the edge of
        // a screen only just wide enough.
        QVERIFY2(w->width() <= area.width() && w->frameGeometry().left() >= area.left(), qPrintable(what));
        // The FTP fields are wide enough to read what they hold.
        for (const char* name : {"fldServer", "fldUsername", "fldPassword"}) {
            const auto* field = w->findChild<QWidget*>(QLatin1String(name));
            QVERIFY(field);
            QVERIFY2(field->width() >= 300,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), text(field->geometry()))));
        }
        quit(w);
        const std::optional<WindowFile::Frame> after = stored();
        QVERIFY(after);
        QCOMPARE(after->splitterOffset, list);
        QCOMPARE(after->groupSplitterOffset, sidebar);
    }

    void testWindowStartsOnTheScreen_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("wordLeft"); // the root says a window manager runs, with none there
        QTest::addColumn<bool>("slowed");   // the window manager runs a moment now and then
        for (const QString& manager : {QStringLiteral("icewm"), QStringLiteral("openbox"), QString()})
            QTest::newRow(rowName(manager).constData()) << manager << false << false;
        for (const QString& manager : {QStringLiteral("icewm"), QStringLiteral("openbox")})
            QTest::addRow("%s, slowed", rowName(manager).constData()) << manager << false << true;
        QTest::newRow("no window manager, one's word left on the root") << QString() << true << false;
    }

    void testWindowStartsOnTheScreen()
    {
        // Stored at the screen's top: once the window manager has framed the window at the start,
        // its title bar is on the screen too, whatever the screen's scale; and the start stops
        // watching for the frame, there being one or none.
        QFETCH(QString, manager);
        QFETCH(bool, wordLeft);
        QFETCH(bool, slowed);
        std::optional<ManagersWordLeft> word;
        if (wordLeft)
            word.emplace();
        Paths::ensurePrefsDir();
        QVERIFY(
            WindowFile::write(Paths::windowFile(), {20, 4, winMain::DesignWidth, winMain::MinimumHeight, 170, 129}));
        QVERIFY2(m_x->startWindowManager(manager), "the window manager did not start");
        m_x->slowDownWindowManager(slowed);
        winMain* w = NoticeStripFixture::open();
        QVERIFY2(w, "the window did not show");
        // Looked at once the start has done with the frame (on a busy machine the window manager
        // may frame the window after the program has shown it).
        QTRY_VERIFY2_WITH_TIMEOUT(!w->findChild<QObject*>(QStringLiteral("frameWatch")),
                                  "the start still watches for the window's frame",
                                  20000);
        m_x->slowDownWindowManager(false);
        const QRect area = available(w);
        QRect frame = XWindowRequests::frameOnServer(w);
        // icewm keeps a frame taller than its work area with the title bar above it, whatever place
        // the program asks for.
        const bool fitting = w->minimumHeight() + frame.height() - w->height() <= area.height();
        if (fitting || manager != QLatin1String("icewm")) {
            // The window manager's answer to the place asked may come a moment later.
            QTRY_VERIFY2_WITH_TIMEOUT(
                (frame = XWindowRequests::frameOnServer(w)).top() >= area.top() && frame.left() >= area.left(),
                qPrintable(text(frame) + QStringLiteral(" on ") + text(area)),
                10000);
        }
    }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainOwnSize, QApplication>(argc, argv, NoticeStripFixture::screenAsked());
}

#include "TestwinMainOwnSize.moc"
