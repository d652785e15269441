/*
 * Checks how cell text becomes a link to open: loginUrl turns a login cell into a web address and
 * mailtoUrl turns an e-mail cell into a mailto link. Each _data row pairs an input with the exact
 * URL expected, and an empty expectation means the builder must refuse it.
 */
#include "mainwindow/GridLinks.h"

#include <QTest>

class TestGridLinks : public QObject
{
    Q_OBJECT

private slots:
    void testLoginUrl_data();
    void testLoginUrl();
    void testMailto_data();
    void testMailto();
};

void TestGridLinks::testLoginUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened"); // empty: nothing is opened
    QTest::newRow("no scheme") << "alpha.com/wp-admin" << "http://alpha.com/wp-admin";
    QTest::newRow("host and port") << "alpha.com:2083" << "http://alpha.com:2083";
    QTest::newRow("https kept") << "https://alpha.com/login?next=/" << "https://alpha.com/login?next=/";
    QTest::newRow("capital scheme") << "HTTP://Alpha.com" << "http://alpha.com";
    QTest::newRow("host that looks like ftp") << "ftp.alpha.com/panel" << "http://ftp.alpha.com/panel";
    QTest::newRow("blanks around") << "  alpha.com  " << "http://alpha.com";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("ftp scheme") << "ftp://files.alpha.com" << "";
    QTest::newRow("file with http inside") << "file:///home/u/x?http://" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
    QTest::newRow("other handler mentioning https") << "someapp://run?https://x" << "";
    QTest::newRow("local path") << "/etc/passwd" << "";
}

void TestGridLinks::testLoginUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    const QUrl url = GridLinks::loginUrl(text);
    // A refused login link must come back invalid; the URL text is printed if it does not.
    if (opened.isEmpty())
        QVERIFY2(!url.isValid(), qPrintable(url.toString()));
    else
        QCOMPARE(url.toString(), opened);
}

void TestGridLinks::testMailto_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened");
    // An address is accepted only as a lone user@host: a question mark, a comma, a blank, a
    // missing host or a missing @ refuses it.
    QTest::newRow("plain") << "ann@alpha.com" << "mailto:ann@alpha.com";
    QTest::newRow("plus and dots") << "ann.b+tag@mail.alpha.com" << "mailto:ann.b+tag@mail.alpha.com";
    QTest::newRow("query smuggled in") << "a@b.com?attach=/home/u/.ssh/id_rsa" << "";
    QTest::newRow("second recipient") << "a@b.com,c@d.com" << "";
    QTest::newRow("blank inside") << "a b@c.com" << "";
    QTest::newRow("no host") << "ann@" << "";
    QTest::newRow("no at") << "alpha.com" << "";
    QTest::newRow("empty") << "" << "";
}

void TestGridLinks::testMailto()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    const QUrl url = GridLinks::mailtoUrl(address);
    if (opened.isEmpty()) {
        // A refusal may come as an invalid or an empty URL; an accepted one must also carry no
        // query.
        QVERIFY(!url.isValid() || url.isEmpty());
    } else {
        QCOMPARE(url.toString(), opened);
        QVERIFY(!url.hasQuery());
    }
}

QTEST_GUILESS_MAIN(TestGridLinks)
#include "TestGridLinks.moc"
