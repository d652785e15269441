#include "LateAnswersFixture.h"
#include "platform/ConnectionTest.h"
#include "platform/Menu.h"

#include <QMenuBar>

// A command chosen from a menu (the domain list's own, whose loop has ended when the command runs,
// or the menu bar), by mouse or by keys, met through the real program on a real X server with no
// window manager, under icewm and openbox: it is the user's own act as its shortcut is. What it
// opens (the Delete question, "No Connection" for a scan) opens at once and takes the keys, while
// the clock stands still so that nothing waiting for a pause in the user's work could open.
using OnScreen::boxesShown;
using OnScreen::noticesIn;

class TestwinMainChosenCommands : public QObject, private LateAnswersFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testAChosenCommandOpensAtOnce_data();
    void testAChosenCommandOpensAtOnce();

private:
    // Opens the menu bar's Domain menu with a click on its title.
    bool openDomainMenu();
};

bool TestwinMainChosenCommands::openDomainMenu()
{
    QMenuBar* bar = m_window->menuBar();
    QAction* domain = Menu::instance()->menu(QStringLiteral("Domain"))->menuAction();
    XKeys::click(bar, bar->actionGeometry(domain).center());
    return QTest::qWaitFor([domain] { return domain->menu()->isVisible(); });
}

void TestwinMainChosenCommands::testAChosenCommandOpensAtOnce_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("menuBar"); // else the list's menu
    QTest::addColumn<bool>("byKeys");  // else by mouse
    QTest::addColumn<bool>("scan");    // Scan Domains with no connection, else Delete
    const auto row = [](bool menuBar, bool byKeys, bool scan) {
        return [=](QTestData& data) { data << menuBar << byKeys << scan; };
    };
    windowManagers(QStringLiteral("Delete, list's menu by mouse"), row(false, false, false), WithOpenbox);
    windowManagers(QStringLiteral("Delete, list's menu by keys"), row(false, true, false), WithOpenbox);
    windowManagers(QStringLiteral("Scan Domains, list's menu by mouse"), row(false, false, true), WithOpenbox);
    windowManagers(QStringLiteral("Scan Domains, menu bar by mouse"), row(true, false, true), WithOpenbox);
    windowManagers(QStringLiteral("Scan Domains, menu bar by keys"), row(true, true, true), WithOpenbox);
}

void TestwinMainChosenCommands::testAChosenCommandOpensAtOnce()
{
    QFETCH(bool, menuBar);
    QFETCH(bool, byKeys);
    // The command chosen opens its box at once, though the click or key that chose it was the
    // last input and the clock never lets a pause come.
    QFETCH(bool, scan);
    m_clock = std::make_unique<FakeClock>();
    winMain* w = open();
    QVERIFY(w);
    if (scan)
        m_commands->setPing(QStringLiteral("down"));
    const QString caption = scan ? QStringLiteral("Scan Domains...") : QStringLiteral("Delete ") + Delta;
    const QString answer = scan ? ConnectionTest::noConnectionTitle() : DeleteQuestion;

    bool chosen = false;
    bool takesTheKeys = false;
    QList<Steps::Step> steps;
    if (!menuBar) {
        steps << [&] {
            QAction* item = nullptr;
            QMenu* menu = openMenuWith(caption, &item);
            chosen = menu && choose(menu, item, byKeys);
            return menu != nullptr;
        };
    }
    // The box has the keys (the window manager may give them a moment after it maps), or the
    // answer came with no box: a notice.
    steps << [&] {
        takesTheKeys = activeBox(answer);
        return takesTheKeys || (titlesShown().contains(answer) && boxesShown().isEmpty());
    };
    steps << [] {
        // Escape: the question is called off, the message closed.
        XKeys::key(QStringLiteral("Escape"));
        return true;
    };
    // The scanner's sheet, which had the keys under the message, is closed the same way.
    steps << [] { return boxesShown().isEmpty(); };
    steps << [scan] {
        if (scan)
            XKeys::key(QStringLiteral("Escape"));
        return true;
    };
    Steps run(steps);
    if (menuBar) {
        QVERIFY(openDomainMenu());
        QAction* item = nullptr;
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = openMenuWith(caption, &item)));
        chosen = choose(menu, item, byKeys);
    } else {
        rightClickTheRow();
    }
    QVERIFY_STEPS_DONE(run);

    QVERIFY(chosen);
    QVERIFY2(takesTheKeys, qPrintable(titlesShown().join(QLatin1Char('|'))));
    QCOMPARE(titlesShown(), QStringList{answer});
    QVERIFY(noticesIn(w).isEmpty());
    QCOMPARE(domainNames(w), QStringList{Delta}); // Escape is Cancel
}

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainChosenCommands, App>(argc, argv);
}

#include "TestwinMainChosenCommands.moc"
