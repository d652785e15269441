/*
 * Runs one key press per data row against a real main window: init builds six active domains
 * sorted by name, fills the window and puts the focus in the domain list, then the test sets a
 * starting selection, presses the key through the X server and checks where the selection lands.
 * Each row gets a fresh window, and cleanup deletes it before the fake clock and temporary home it
 * was built under.
 */
#include "mainwindow/winMain.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/WindowSetUp.h"
#include "support/XKeys.h"
#include "support/XServer.h"

#include <QApplication>
#include <QTest>

#include <memory>

// The domain list's moving keys as a keyboard user presses them: real key presses through an X
// server, into the real main window, with the focus in the list.
class TestwinMainListKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testKeysMoveTheSelection_data();
    void testKeysMoveTheSelection();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    winMain* m_window = nullptr;
};

void TestwinMainListKeys::init()
{
    // Skipping here leaves m_window null, so cleanup deletes nothing.
    if (!XKeys::available())
        QSKIP("needs Xvfb with the XTest extension");
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    Globals::resetToStartValues();
    Globals::autoGetWhoIs = false;
    UserMessages::clearShown();
    m_window = new winMain;
    DomainLibrary& lib = m_window->library();
    // Six rows, site1.com to site6.com, so the last row index is 5, as End and Up expect.
    for (int i = 1; i <= 6; ++i) {
        qvryDomain r;
        r.name = QStringLiteral("site%1.com").arg(i);
        r.active = true;
        r.id = QString::number(100 + i);
        lib.noteUsedID(r.id);
        lib.myDomains << r;
        ++lib.totalDomains;
    }
    lib.sortBy = QStringLiteral("Domain");
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    WindowSetUp::fillFromLibrary(*m_window);
    m_window->changed = false;
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    // The key goes to whatever widget has focus, so the test waits until the list has it.
    m_window->boxDomains()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_window->boxDomains());
}

void TestwinMainListKeys::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_clock.reset();
    m_home.reset();
}

void TestwinMainListKeys::testKeysMoveTheSelection_data()
{
    QTest::addColumn<int>("selected"); // -1: none since row 3 was; -2: none ever
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("Home") << 3 << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << 2 << int(Qt::Key_End) << 5;
    QTest::newRow("Home, none selected") << -1 << int(Qt::Key_Home) << 0;
    QTest::newRow("End, none selected") << -1 << int(Qt::Key_End) << 5;
    QTest::newRow("Down, none selected") << -1 << int(Qt::Key_Down) << 0;
    QTest::newRow("Up, none selected") << -1 << int(Qt::Key_Up) << 5;
    QTest::newRow("Down, none selected yet") << -2 << int(Qt::Key_Down) << 0;
    QTest::newRow("Up, none selected yet") << -2 << int(Qt::Key_Up) << 5;
    QTest::newRow("Down") << 2 << int(Qt::Key_Down) << 3;
    QTest::newRow("Up") << 2 << int(Qt::Key_Up) << 1;
}

void TestwinMainListKeys::testKeysMoveTheSelection()
{
    QFETCH(int, selected);
    QFETCH(int, key);
    QFETCH(int, expected);
    ListBox* list = m_window->boxDomains();
    QCOMPARE(list->ListCount(), 6);
    // A row selected and then none (as a click on the empty part of the list leaves it): the
    // item view still has a current row, which nothing shows.
    if (selected != -2)
        list->setListIndex(selected < 0 ? 3 : selected);
    // For -1 row 3 is selected and then cleared, leaving a current row with nothing selected; for
    // -2 nothing is ever set.
    if (selected < 0)
        list->setListIndex(-1);
    // qMax maps both -1 and -2 to -1, so each "none" row starts with no index, while a row like 2
    // must read back 2.
    QCOMPARE(list->ListIndex(), qMax(selected, -1));
    QVERIFY(XKeys::click(Qt::Key(key)));
    // The press comes back through the X server asynchronously, so the index is polled until it
    // settles.
    QTRY_COMPARE(list->ListIndex(), expected);
    QCOMPARE(list->SelCount(), 1);
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainListKeys, QApplication>(argc, argv);
}

#include "TestwinMainListKeys.moc"
