/*
 * Checks the rule that picks what File > New creates. DomainNewCommand::target takes the count of
 * selected domains, whether the e-mail grid has focus, the e-mail column being edited (-1 for
 * none) and the current tab page, and returns a Target. caption then turns that Target into the
 * command's text. caption is fed the expected target rather than the computed one, so a row can
 * fail on either call alone.
 */
#include "mainwindow/DomainNewCommand.h"

#include <QTest>

using Target = DomainNewCommand::Target;
// Lets the enum sit in a QTest data column and come back through QFETCH, both of which carry
// values as QVariant.
Q_DECLARE_METATYPE(DomainNewCommand::Target)

// File > New goes where the user works; the e-mail grid goes before the tab pages.
class TestDomainNewCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testTarget_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("emailFocus");
        QTest::addColumn<int>("editColumn");
        QTest::addColumn<int>("page");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no domain selected") << 0 << true << 1 << 3 << Target::Domain << "New Domain";
        QTest::newRow("several selected") << 3 << true << 0 << 1 << Target::Domain << "New Domain";
        QTest::newRow("e-mail focus beats the Logins page") << 1 << true << -1 << 1 << Target::EmailRow
                                                           << "New Email Address";
        QTest::newRow("e-mail cell being edited") << 1 << false << 2 << 3 << Target::EmailRow << "New Email Address";
        // The e-mail grid's column 3 is hidden, so editing it does not count as e-mail work and
        // the page decides instead: page 0 (Notes) gives Domain.
        QTest::newRow("e-mail hidden column does not count") << 1 << false << 3 << 0 << Target::Domain << "New Domain";
        QTest::newRow("Notes page") << 1 << false << -1 << 0 << Target::Domain << "New Domain";
        QTest::newRow("Logins page") << 1 << false << -1 << 1 << Target::LoginRow << "New Login";
        QTest::newRow("Subdomains page") << 1 << false << -1 << 2 << Target::SubdomainRow << "New Subdomain";
        QTest::newRow("DNS page") << 1 << false << -1 << 3 << Target::DnsRow << "New DNS Entry";
        QTest::newRow("Owner page") << 1 << false << -1 << 4 << Target::Domain << "New Domain";
        QTest::newRow("DB page") << 1 << false << -1 << 5 << Target::DatabaseRow << "New Database Entry";
        // A page index past the six known pages gives Nothing, yet its caption still reads New
        // Domain.
        QTest::newRow("unknown page") << 1 << false << -1 << 9 << Target::Nothing << "New Domain";
    }

    void testTarget()
    {
        QFETCH(int, selected);
        QFETCH(bool, emailFocus);
        QFETCH(int, editColumn);
        QFETCH(int, page);
        QFETCH(Target, target);
        QFETCH(QString, caption);
        QCOMPARE(DomainNewCommand::target(selected, emailFocus, editColumn, page), target);
        QCOMPARE(DomainNewCommand::caption(target), caption);
    }
};

QTEST_GUILESS_MAIN(TestDomainNewCommand)
#include "TestDomainNewCommand.moc"
