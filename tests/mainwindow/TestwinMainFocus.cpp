#include "mainwindow/TestwinMainRunFixture.h"

#include "domain/DomainRow.h"
#include "support/FakeClock.h"
#include "support/FakeCommands.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>

#include <memory>

// Work that ends on its own while the user types in the real main window: a WHOIS answer, the
// end of a lookup, the re-read of another computer's save and the start-up update check. What is
// being typed, and the keyboard itself, stay where the user put them.
class TestwinMainFocus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testAnswerLeavesTheFieldBeingTyped_data();
    void testAnswerLeavesTheFieldBeingTyped();

private:
    // The window, active, as the user finds it.
    winMain* open();
    void select(const QString& name);
    // Keys as the user presses them: each goes wherever the keyboard is at that moment.
    static void typeAtFocus(const QString& text) { QTest::keyClicks(nullptr, text); }
    static void pressAtFocus(Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeCommands> m_commands;
    RunStart m_start;
    QPointer<winMain> m_window;
};

void TestwinMainFocus::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_commands = std::make_unique<FakeCommands>();
    m_commands->setPing(QStringLiteral("up"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_start = RunStart{};
    UserMessages::clearShown();
}

void TestwinMainFocus::cleanup()
{
    delete m_window.data();
    m_commands.reset();
    m_clock.reset();
    m_home.reset();
    QLocale::setDefault(QLocale::c());
}

winMain* TestwinMainFocus::open()
{
    m_window = m_start.open();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window))
        return nullptr;
    UserMessages::clearShown();
    return m_window;
}

void TestwinMainFocus::select(const QString& name)
{
    ListBox* list = m_window->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Cell(row, DomainRow::Name) == name)
            list->setListIndex(row);
}

void TestwinMainFocus::testAnswerLeavesTheFieldBeingTyped_data()
{
    QTest::addColumn<bool>("queue");  // the automatic update, else a lookup the user asked for
    QTest::addColumn<bool>("expiry"); // typing in the expiry field, else in the registrar field
    QTest::newRow("automatic update, Registrar typed") << true << false;
    QTest::newRow("automatic update, Expires typed") << true << true;
    QTest::newRow("Update from WhoIs, Registrar typed") << false << false;
    QTest::newRow("Update from WhoIs, Expires typed") << false << true;
}

void TestwinMainFocus::testAnswerLeavesTheFieldBeingTyped()
{
    // The answer arrives between two keystrokes in one of the domain's own fields: the typing
    // wins there, and the other part is taken.
    QFETCH(bool, queue);
    QFETCH(bool, expiry);
    winMain* w = open();
    QVERIFY(w);
    addDomain(w,
              QStringLiteral("alpha.example.com"),
              QStringLiteral("Old Registrar"),
              QStringLiteral("1/1/2030"),
              true);
    m_commands->setWhoisAnswer(QStringLiteral("alpha.example.com"),
                               FakeCommands::whoisAnswer("New Registrar", "2031-05-06"));
    m_commands->setWhoisMode(QStringLiteral("held"));
    select(QStringLiteral("alpha.example.com"));
    if (queue)
        QVERIFY(w->runMenuHandler(QStringLiteral("domainUpdateDomainsfromWhoIs")).value_or(false));
    else
        w->ToolbarAction(QStringLiteral("WhoIs"));
    QTRY_COMPARE(m_commands->whoisRuns().size(), 1);

    QLineEdit* typed = expiry ? w->fldExpires() : w->fldRegistrar();
    QLineEdit* other = expiry ? w->fldRegistrar() : w->fldExpires();
    typed->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(typed->hasFocus());
    typed->end(false);
    typeAtFocus(QStringLiteral("x01"));
    m_commands->releaseHeldWhois();
    const QString answered = expiry ? QStringLiteral("New Registrar") : QStringLiteral("5/6/2031");
    QTRY_COMPARE(other->text(), answered);
    QTRY_VERIFY(!w->runningAutoUpate && w->boxDomains()->isEnabled());
    typeAtFocus(QStringLiteral("x02"));

    const QString kept = (expiry ? QStringLiteral("1/1/2030") : QStringLiteral("Old Registrar")) + "x01x02";
    QCOMPARE(typed->text(), kept);
    const qvryDomain& alpha = w->library().myDomains.at(1);
    QCOMPARE(expiry ? alpha.expiration : alpha.registrar, kept);
    QCOMPARE(expiry ? alpha.registrar : alpha.expiration, answered);
    QCOMPARE(w->boxDomains()->Cell(0, expiry ? DomainRow::Expiry : DomainRow::Registrar), kept);
    // Nothing is said about a part the user was typing.
    QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));

    w->tmrWrite_Action();
    const auto stored = libraryOnDisk();
    QVERIFY(stored);
    QCOMPARE(expiry ? stored->domains.at(1).expiration : stored->domains.at(1).registrar, kept);
    QCOMPARE(expiry ? stored->domains.at(1).registrar : stored->domains.at(1).expiration, answered);
}

QTEST_MAIN(TestwinMainFocus)
#include "TestwinMainFocus.moc"
