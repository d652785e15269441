#include "mainwindow/TestwinMainRunFixture.h"

#include "app/App.h"
#include "mainwindow/MainToolbar.h"
#include "platform/ALCalendarKit.h"
#include "platform/WindowToolbar.h"
#include "prefs/prefsToolbar.h"
#include "prefs/winPrefs.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <memory>

// The preferences window with the keyboard alone: real key presses through an X server, wherever
// the focus is in the window, reach every page and close the window.
class TestwinPrefsKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testKeysGoThroughThePages_data();
    void testKeysGoThroughThePages();
    void testEscapeClosesAsTheCloseBoxDoes_data();
    void testEscapeClosesAsTheCloseBoxDoes();

private:
    // Opens Preferences from the main window's toolbar and puts the focus in the named control;
    // null when the window or the control did not get the keyboard.
    winPrefs* openPrefs(const QString& focus);

    std::unique_ptr<TempHome> m_home;
    RunStart m_start;
    QPointer<winMain> m_window;
};

void TestwinPrefsKeys::init()
{
    if (!XKeys::available())
        QSKIP("needs Xvfb with the XTest extension");
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
}

void TestwinPrefsKeys::cleanup()
{
    if (winPrefs* prefs = winPrefs::current())
        delete prefs;
    delete m_window.data();
    ALCalendarKit::resetForTests();
    m_home.reset();
}

winPrefs* TestwinPrefsKeys::openPrefs(const QString& focus)
{
    if (!m_window)
        m_window = m_start.open();
    m_window->mainToolbar()->toolbar()->buttonItem(QStringLiteral("Preferences"))->trigger();
    winPrefs* prefs = winPrefs::current();
    if (!prefs)
        return nullptr;
    // The window system gives the new window the keyboard; then the control takes the focus.
    auto* control = prefs->findChild<QWidget*>(focus);
    if (!control || !QTest::qWaitFor([prefs] { return prefs->isActiveWindow(); }))
        return nullptr;
    control->setFocus();
    return QTest::qWaitFor([control] { return control->hasFocus(); }) ? prefs : nullptr;
}

void TestwinPrefsKeys::testKeysGoThroughThePages_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QList<int>>("pages"); // shown after each press, from General
    const QList<int> forward{1, 3, 0};
    const QList<int> back{3, 1, 0};
    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Tab in a text field") << int(Qt::Key_Tab) << ctrl << "fldTimeOutWait" << forward;
    QTest::newRow("Ctrl+Tab on a check box") << int(Qt::Key_Tab) << ctrl << "btnAutoUpdate" << forward;
    QTest::newRow("Ctrl+Page Down") << int(Qt::Key_PageDown) << ctrl << "fldTimeOutWait" << forward;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Tab) << ctrlShift << "fldTimeOutWait" << back;
    QTest::newRow("Ctrl+Page Up on a check box") << int(Qt::Key_PageUp) << ctrl << "btnAutoGet" << back;
}

void TestwinPrefsKeys::testKeysGoThroughThePages()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(QList<int>, pages);
    winPrefs* prefs = openPrefs(focus);
    QVERIFY(prefs);
    QCOMPARE(prefs->currentPage(), 0);
    const QHash<int, QAction*> buttons{{0, prefs->prefsToolbar1()->prefsGeneral()},
                                       {1, prefs->prefsToolbar1()->prefsiCal()},
                                       {3, prefs->prefsToolbar1()->prefsSecurity()}};
    for (int page : pages) {
        QVERIFY(XKeys::click(Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
        QTRY_COMPARE(prefs->currentPage(), page);
        QVERIFY(buttons.value(page)->isChecked()); // its toolbar button shows pressed
    }
    QCOMPARE(winPrefs::current(), prefs);
}

void TestwinPrefsKeys::testEscapeClosesAsTheCloseBoxDoes_data()
{
    QTest::addColumn<QString>("timeout"); // typed in Scanner Timeout; empty: left as it opened
    QTest::addColumn<QByteArray>("library"); // the library file at the start; empty: none
    QTest::addColumn<bool>("closes");
    const QByteArray unreadable("\x05hello this is not a library at all");
    QTest::newRow("settings taken over") << "30" << QByteArray() << true;
    QTest::newRow("a time-out of 0 refused") << "0" << QByteArray() << false;
    QTest::newRow("after an unreadable library, as opened") << "" << unreadable << true;
}

void TestwinPrefsKeys::testEscapeClosesAsTheCloseBoxDoes()
{
    QFETCH(QString, timeout);
    QFETCH(QByteArray, library);
    QFETCH(bool, closes);
    if (!library.isEmpty()) {
        // Kept read-only: the start's question answered with its default.
        Paths::ensurePrefsDir();
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::libraryFile()), library);
        m_window = m_start.open();
        QCOMPARE(m_window->run().lastLoad().status, LoadStatus::Unreadable);
        UserMessages::clearShown();
    }
    winPrefs* prefs = openPrefs(QStringLiteral("btnAutoGet"));
    QVERIFY(prefs);
    const bool autoGet = !Globals::autoGetWhoIs;
    prefs->btnAutoGet()->setChecked(autoGet);
    if (!timeout.isEmpty())
        prefs->fldTimeOutWait()->setText(timeout);

    QVERIFY(XKeys::click(Qt::Key_Escape));
    if (closes) {
        QTRY_VERIFY(!winPrefs::current());
        // (Kept read-only, the library says it could not save them.)
        QVERIFY(!titlesShown().contains(winPrefs::timeoutProblemTitle()));
        QCOMPARE(Globals::autoGetWhoIs, autoGet); // taken over, as by the close box
        if (!timeout.isEmpty())
            QCOMPARE(Globals::timeOutWait, timeout.toDouble());
        return;
    }
    // Refused with the close box's message, the field to mend selected; nothing taken over.
    QTRY_COMPARE(UserMessages::shown().size(), 1);
    QCOMPARE(UserMessages::lastShown().title, winPrefs::timeoutProblemTitle());
    QCOMPARE(winPrefs::current(), prefs);
    QVERIFY(prefs->isVisible());
    QCOMPARE(Globals::autoGetWhoIs, !autoGet);
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinPrefsKeys, App>(argc, argv);
}

#include "TestwinPrefsKeys.moc"
