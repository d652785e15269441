#include "TestwinMainRunFixture.h"

#include "platform/WindowClicks.h"
#include "prefs/winPrefs.h"
#include "support/FakeClock.h"
#include "support/OtherXClient.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

// With no window manager the X server leaves the keyboard on the screen's root as a window that
// had it closes, and the program gives it back to the window under the closed one. Met through a
// real X server beside another program (a terminal): a window of the program that closes while the
// terminal has the keyboard leaves it there, however the terminal holds it; a box that closes with
// the keyboard gives it back to the window under it.
namespace {

// How the terminal holds the keyboard.
enum class Terminal
{
    Focused,         // the server's focus is on its window
    UnderThePointer, // the keyboard follows the pointer (PointerRoot), which rests in its window
    AfterItsBox,     // on the screen's root, left there by a box of the terminal's own that closed
};

} // namespace

Q_DECLARE_METATYPE(Terminal)

class TestwinMainKeyboardAfterCloses : public QObject
{
    Q_OBJECT

private slots:
    // As the application does at its start.
    void initTestCase() { WindowClicks::keepTheKeyboardAfterCloses(); }

    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_x.emplace();
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
    }

    void cleanup()
    {
        delete m_ours.data();
        delete m_prefs.data();
        delete m_window.data();
        m_terminal.reset();
        m_clock.reset();
        m_x.reset();
    }

    void testTheTerminalKeepsTheKeyboard_data()
    {
        QTest::addColumn<QString>("window"); // "box" over the main window, or "Preferences"
        QTest::addColumn<Terminal>("terminal");
        for (const char* window : {"box", "Preferences"}) {
            QTest::addRow("%s, the terminal focused", window) << window << Terminal::Focused;
            QTest::addRow("%s, the keyboard under the pointer", window) << window << Terminal::UnderThePointer;
            QTest::addRow("%s, after the terminal's own box", window) << window << Terminal::AfterItsBox;
        }
    }

    void testTheTerminalKeepsTheKeyboard()
    {
        // The user works in a window of the program, goes to the terminal and types there; the
        // window closes meanwhile (the program closes it). The terminal has the keys typed after.
        QFETCH(QString, window);
        QFETCH(Terminal, terminal);
        QVERIFY(openWith(window));
        switch (terminal) {
        case Terminal::Focused:
            m_terminal->takeFocus();
            break;
        case Terminal::UnderThePointer:
            m_terminal->takeKeyboardUnderThePointer();
            break;
        case Terminal::AfterItsBox:
            m_terminal->closeABoxWithTheKeyboard();
            break;
        }
        XKeys::type(QStringLiteral("ab"));
        QTRY_COMPARE(m_terminal->typed(), QStringLiteral("ab"));
        // Qt has let the window go too.
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::focusWindow(), 10000);

        m_ours->close();
        afterTheClose();
        QVERIFY(!XWindows::withInputFocus());
        XKeys::type(QStringLiteral("cd"));
        QTRY_COMPARE(m_terminal->typed(), QStringLiteral("abcd"));
        QVERIFY(!QGuiApplication::focusWindow());
    }

    void testTheKeyboardIsBackUnderOurBox_data()
    {
        QTest::addColumn<QString>("window");    // "box" over the main window, or "box over Preferences"
        QTest::addColumn<QString>("close");     // "Escape", or a "click" on its button
        QTest::addColumn<bool>("fromTerminal"); // the user came back from the terminal by a click on the box
        QTest::newRow("Escape") << "box" << "Escape" << false;
        QTest::newRow("a click on its button") << "box" << "click" << false;
        QTest::newRow("Escape, back from the terminal") << "box" << "Escape" << true;
        QTest::newRow("a click, back from the terminal") << "box" << "click" << true;
        QTest::newRow("over Preferences, Escape") << "box over Preferences" << "Escape" << false;
        QTest::newRow("over Preferences, a click, back from the terminal")
            << "box over Preferences" << "click" << true;
    }

    void testTheKeyboardIsBackUnderOurBox()
    {
        // The user closes a box that has the keyboard: the window under it (the main window, or
        // Preferences) has the keyboard again at the X server and for Qt, and the terminal beside
        // gets no key. The user may have gone to the terminal, where the keyboard follows the
        // pointer, and come back by a click on the box.
        QFETCH(QString, window);
        QFETCH(QString, close);
        QFETCH(bool, fromTerminal);
        QVERIFY(openWith(window));
        auto* box = static_cast<QMessageBox*>(m_ours.data());
        QWidget* under = box->parentWidget();
        if (fromTerminal) {
            m_terminal->takeKeyboardUnderThePointer();
            XKeys::type(QStringLiteral("ab"));
            QTRY_COMPARE(m_terminal->typed(), QStringLiteral("ab"));
            QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::focusWindow(), 10000);
            // Back to the box by a click on its text.
            XKeys::click(box, QPoint(box->width() / 2, box->height() / 4));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == box && XWindows::withInputFocus() == box, 10000);
        }
        const QString typedBefore = m_terminal->typed();
        if (close == QLatin1String("click")) {
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            XKeys::click(ok, ok->rect().center());
        } else {
            XKeys::key(close);
        }
        QTRY_VERIFY(!m_ours);
        QTRY_VERIFY_WITH_TIMEOUT(XWindows::withInputFocus() == under && QApplication::activeWindow() == under, 10000);
        afterTheClose();
        QCOMPARE(XWindows::withInputFocus(), under);
        QCOMPARE(QApplication::activeWindow(), under);
        XKeys::type(QStringLiteral("z"));
        QCOMPARE(m_terminal->typed(), typedBefore);
    }

private:
    // The main window with the keyboard, the terminal below it, and the window named over the
    // main window with the keyboard: "Preferences", a "box" (a message of the program's), or a
    // "box over Preferences".
    bool openWith(const QString& window)
    {
        m_window = m_start.open();
        Globals::autoGetWhoIs = false;
        if (!XKeys::activate(m_window))
            return false;
        const QRect frame = m_window->frameGeometry();
        m_terminal = std::make_unique<OtherXClient>(QRect(frame.left(), frame.bottom() + 40, 400, 120));
        if (!m_terminal->isOpen())
            return false;
        QWidget* under = m_window;
        if (window.contains(QLatin1String("Preferences"))) {
            m_prefs = winPrefs::instance();
            m_prefs->show();
            if (!XKeys::activate(m_prefs))
                return false;
            under = m_prefs;
        }
        if (window.startsWith(QLatin1String("box"))) {
            auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Saved"),
                                        QStringLiteral("The library was saved."), QMessageBox::Ok, under);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            m_ours = box;
        } else {
            m_ours = m_prefs;
        }
        return XKeys::activate(m_ours) && XWindows::withInputFocus() == m_ours;
    }

    // What the program does once a window has closed is done: it looks again a moment later, as
    // Qt lets the keyboard go only then; a call set going after it comes after that.
    static void afterTheClose()
    {
        bool done = false;
        QTimer::singleShot(800, qApp, [&done] { done = true; });
        QVERIFY(QTest::qWaitFor([&done] { return done; }, 30000));
        XKeys::settle();
    }

    std::optional<RealXFixture> m_x;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<OtherXClient> m_terminal;
    RunStart m_start;
    QPointer<winMain> m_window;
    QPointer<QWidget> m_prefs;
    QPointer<QWidget> m_ours; // the window that closes
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainKeyboardAfterCloses, QApplication>(argc, argv);
}

#include "TestwinMainKeyboardAfterCloses.moc"
