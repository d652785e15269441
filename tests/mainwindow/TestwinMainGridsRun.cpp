#include "TestGridFixture.h"
#include "TestwinMainRunFixture.h"
#include "platform/ClickLabel.h"
#include "platform/Menu.h"
#include "store/GridTexts.h"
#include "support/FakeClock.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <memory>

// A user's whole way through the logins grid: typed in, reordered, the window closed, the program
// started again, and every value back where it was put.
class TestwinMainGridsRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testTypedLoginsSurviveARestart();

private:
    winMain* open();
    QLineEdit* editor(dclistbox* list, int column);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    QList<QPointer<winMain>> m_windows;
    RunStart m_start;
};

void TestwinMainGridsRun::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_start = RunStart{};
    UserMessages::setTestMode(true);
    UserMessages::clearShown();
}

void TestwinMainGridsRun::cleanup()
{
    for (const QPointer<winMain>& w : m_windows)
        delete w.data();
    m_windows.clear();
    m_clock.reset();
    m_home.reset();
}

winMain* TestwinMainGridsRun::open()
{
    winMain* w = m_start.open();
    m_windows << w;
    return w;
}

// The cell editor, once it is open on the given column.
QLineEdit* TestwinMainGridsRun::editor(dclistbox* list, int column)
{
    if (!QTest::qWaitFor([&] { return list->ActiveCell() && list->ActiveColumn == column; }))
        return nullptr;
    return list->ActiveCell();
}

void TestwinMainGridsRun::testTypedLoginsSurviveARestart()
{
    // A library with one domain, written by a first run.
    winMain* w = open();
    addDomain(w, QStringLiteral("shop.example"));
    w->tmrWrite_Action();
    delete w;

    w = open();
    QCOMPARE(w->boxDomains()->ListCount(), 1);
    w->boxDomains()->setListIndex(0);
    dclistbox* logins = w->boxLogins();
    w->tabPanel1()->setCurrentIndex(w->tabPanel1()->indexOf(logins->parentWidget()));
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    Menu::instance()->item(QStringLiteral("viewPasswords"))->trigger();
    QVERIFY(w->showPasswords);

    // Two rows, each typed cell by cell with Tab, as a user fills them.
    const QList<QStringList> typed{{"cPanel", "admin", "ab|cd", "shop.example:2083"},
                                   {"Blog", "editor", "e<--==-->f\\", "shop.example/wp-admin"}};
    for (const QStringList& values : typed) {
        ClickLabel* plus = w->btnAddLogin();
        QTest::mouseClick(plus, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        for (int column = 0; column < values.size(); ++column) {
            QLineEdit* cell = editor(logins, column);
            QVERIFY(cell);
            QTest::keyClicks(cell, values.at(column));
            QTest::keyClick(cell, column + 1 < values.size() ? Qt::Key_Tab : Qt::Key_Return);
        }
        QTRY_VERIFY(!logins->isEditing());
    }
    QCOMPARE(w->library().myDomains.at(1).logins, GridTexts::encode(typed, GridTexts::logins()));

    // The second row dragged to the top; the order is stored shortly after the drop.
    dropListRows(logins, {1}, 0);
    const QList<QStringList> reordered{typed.at(1), typed.at(0)};
    const QString stored = GridTexts::encode(reordered, GridTexts::logins());
    QTRY_COMPARE(w->library().myDomains.at(1).logins, stored);

    // A shown password copied with Ctrl+C is still on the clipboard when the window closes.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    logins->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(logins->hasfocus);
    logins->SelectOnly({1});
    QTest::keyClick(logins, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), typed.at(0).join(QLatin1Char('\t')));

    // Closed the way a window manager closes it: saved, the clipboard put back, and the
    // program quits.
    QVERIFY(w->close());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
    QCOMPARE(m_start.quits, 1);
    delete w;

    // Started again: the rows in their new order, exactly as typed.
    w = open();
    QCOMPARE(w->library().myDomains.at(1).logins, stored);
    w->boxDomains()->setListIndex(0);
    logins = w->boxLogins();
    QCOMPARE(logins->ListCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QStringList& values = reordered.at(row);
        QCOMPARE(logins->Cell(row, 0), values.at(0));
        QCOMPARE(logins->Cell(row, 1), values.at(1));
        QCOMPARE(w->detailGrids()->password(DetailGrids::Logins, row), values.at(2));
        QCOMPARE(logins->Cell(row, 2), GridTexts::mask(values.at(2))); // a new run starts masked
        QCOMPARE(logins->Cell(row, 3), values.at(3));
    }
    QVERIFY(UserMessages::shown().isEmpty());
}

QTEST_MAIN(TestwinMainGridsRun)
#include "TestwinMainGridsRun.moc"
