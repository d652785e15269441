#include "platform/WindowPlacement.h"
#include "support/XKeys.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>

#include <atomic>
#include <thread>

// What the program reads of its window's place off the X server: whether the frame a window
// manager put around the window holds it. A window manager moves the frame in its own time, in
// between the program's requests: the frame and the window are read as one moment, however the
// frame moves meanwhile. Here the test plays the window manager with a frame of its own, on a
// connection of its own.
namespace {

// A frame of the test's: the window is put into it, and it is moved up and down, as fast as the
// server takes it, until the frame is gone.
class OwnFrame
{
public:
    OwnFrame(WId window, const QSize& size, bool moving)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        m_frame = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 50, 50, size.width(), size.height(), 0, 0, 0);
        XReparentWindow(m_display, Window(window), m_frame, 1, 20);
        XMapWindow(m_display, m_frame);
        XSync(m_display, False);
        if (moving)
            m_mover = std::thread([this] {
                for (int y = 300; !m_stop; y = y == 300 ? 50 : 300) {
                    XMoveWindow(m_display, m_frame, 50, y);
                    XSync(m_display, False);
                }
            });
    }
    ~OwnFrame()
    {
        m_stop = true;
        if (m_mover.joinable())
            m_mover.join();
        if (m_display) {
            XDestroyWindow(m_display, m_frame);
            XCloseDisplay(m_display);
        }
    }
    OwnFrame(const OwnFrame&) = delete;
    OwnFrame& operator=(const OwnFrame&) = delete;

    bool isOpen() const { return m_display != nullptr; }

private:
    Display* m_display = nullptr;
    Window m_frame = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_mover;
};

} // namespace

class TestWindowPlacementOnServer : public QObject
{
    Q_OBJECT

private slots:
    void testFrameHoldsWindow_data()
    {
        QTest::addColumn<QSize>("frame"); // empty: no frame
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("holds");
        QTest::newRow("no frame") << QSize() << false << true;
        QTest::newRow("a frame around it") << QSize(402, 321) << false << true;
        QTest::newRow("a frame around it, moved all the time") << QSize(402, 321) << true << true;
        QTest::newRow("a frame smaller than the window") << QSize(300, 200) << false << false;
    }

    void testFrameHoldsWindow()
    {
        // The window is put into the row's frame, and read many times while the frame moves: each
        // reading finds what the row's frame does, never a frame of one moment around the window
        // of another.
        QFETCH(QSize, frame);
        QFETCH(bool, moving);
        QFETCH(bool, holds);
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 20000));
        std::unique_ptr<OwnFrame> own;
        if (frame.isValid()) {
            own = std::make_unique<OwnFrame>(window.winId(), frame, moving);
            QVERIFY(own->isOpen());
        }
        int readings = 0;
        int other = 0;
        for (; readings < 2000; ++readings)
            if (WindowPlacement::frameHoldsWindow(&window) != holds)
                ++other;
        QVERIFY2(other == 0, qPrintable(QStringLiteral("%1 of %2 readings said otherwise").arg(other).arg(readings)));
    }
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestWindowPlacementOnServer, QApplication>(argc, argv);
}

#include "TestWindowPlacementOnServer.moc"
