#include "app/AppRunFixture.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"

#include <QApplication>
#include <QPointer>

#include <optional>

// The first keys after the program starts, typed through a real X server into the real window,
// with and without a window manager: they go to the domain list, where the start leaves the
// keyboard, not to the groups sidebar.
class TestStartKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_x.emplace();
    }

    void cleanup()
    {
        AppRun::end(m_window);
        m_x.reset();
    }

    void testFirstKeysGoToTheDomainList_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::newRow("no window manager") << QString();
        QTest::newRow("icewm") << QStringLiteral("icewm");
    }

    void testFirstKeysGoToTheDomainList()
    {
        QFETCH(QString, manager);
        // A library of three domains, saved by an earlier run.
        m_window = AppRun::start();
        for (const char* name : {"alpha.example", "bravo.example", "charlie.example"})
            addDomain(m_window, QString::fromLatin1(name));
        m_window->domainList()->refilter();
        QString error;
        QVERIFY2(m_window->run().saveLibraryNow(&error), qPrintable(error));
        AppRun::end(m_window);
        QVERIFY2(m_x->startWindowManager(manager), qPrintable(manager));

        winMain* w = m_window = AppRun::start();
        ListBox* domains = w->boxDomains();
        ListBox* groups = w->boxGroups();
        QCOMPARE(domains->ListCount(), 3);
        // The user comes to the new window: a click on it gives it the keyboard.
        XKeys::focusWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(domains));

        const int groupRow = groups->ListIndex();
        const int groupCount = groups->ListCount();
        const int row = domains->ListIndex();
        XKeys::key(QStringLiteral("Down"));
        QTRY_VERIFY(domains->ListIndex() != row);
        QCOMPARE(groups->ListIndex(), groupRow);

        XKeys::key(QStringLiteral("ctrl+n"));
        QTRY_COMPARE(w->library().myDomains.size(), 5); // the record at index 0 is no domain
        QCOMPARE(groups->ListCount(), groupCount);
        QVERIFY2(UserMessages::shown().isEmpty(), qPrintable(titlesShown().join(QLatin1Char(','))));
    }

private:
    std::optional<RealXFixture> m_x;
    QPointer<winMain> m_window;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestStartKeys, App>(argc, argv);
}

#include "TestStartKeys.moc"
