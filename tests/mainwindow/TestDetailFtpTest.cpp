#include "platform/CommandRouter.h"
#include "controls/AKCore.h"
#include "mainwindow/DetailFtpTest.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ClipboardGuard.h"
#include "platform/editFieldSelector.h"
#include "platform/ListBox.h"
#include "platform/ProgressWheel.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "support/FakeClock.h"
#include "support/FtpTestServer.h"
#include "support/TempHome.h"
#include "support/WindowSetUp.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// The FTP settings test and the FTP menu, run from the real main window against a real FTP
// server on 127.0.0.1 (pyftpdlib), a port where nothing listens and a server that never speaks.
class TestDetailFtpTest : public QObject
{
    Q_OBJECT

public slots:
    // The stand-in for the desktop's FTP program.
    void openFtp(const QUrl& url) { m_opened << url; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void testClassify_data();
    void testClassify();
    void testSettingsTest_data();
    void testSettingsTest();
    void testSelectionEndsATest();
    void testLateResultForOtherSettings_data();
    void testLateResultForOtherSettings();
    void testLoginItemOpensAddress_data();
    void testLoginItemOpensAddress();
    void testLoginItemWithoutFtpProgramLeavesNoPassword();
    void testUntrustedCertificate();
    void testLineBreakInLoginIsNeverSent_data();
    void testLineBreakInLoginIsNeverSent();

private:
    // Appends two records with identical FTP fields, fills the window from the library and selects
    // row 0, which must then show the given server.
    void showDomain(const QString& server, const QString& login, const QString& password);
    // Runs Test Domain's FTP Settings to its end, which must be the one failure message shown.
    void runFailingTest(UserMessages::Shown* shown);
    // The mark counts as hidden while this left edge is at or beyond the content area's width, and
    // as shown once it is less.
    int checkMarkLeft() const { return m_window->cnvFTPCheck()->geometry().left(); }

    // Shared by every test and started once; its received() list keeps growing across tests, so a
    // test that checks it counts only what came after its own start.
    FtpTestServer m_server;
    // Copied into each window's ftpTest(), since init() builds a new window for every test.
    int m_port = 0;
    TempHome* m_home = nullptr;
    FakeClock* m_clock = nullptr;
    winMain* m_window = nullptr;
    // Every address handed to openFtp(); cleared in init() so each test sees only its own.
    QList<QUrl> m_opened;
};

void TestDetailFtpTest::initTestCase()
{
    QString why;
    // A QSKIP here skips every test in the case, not only one.
    if (!m_server.start(&why))
        QSKIP(qPrintable(why));
    m_port = m_server.port();
    QDesktopServices::setUrlHandler(QStringLiteral("ftp"), this, "openFtp");
}

void TestDetailFtpTest::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("ftp"));
}

void TestDetailFtpTest::init()
{
    // Home and clock are made before the window and deleted after it in cleanup(), so both outlive
    // it.
    m_home = new TempHome;
    m_clock = new FakeClock;
    Globals::resetToStartValues();
    // Set after the reset, which would otherwise restore their start values.
    Globals::autoGetWhoIs = false;
    Globals::playSounds = false;
    // Messages are recorded instead of shown; clearing the record lets tests compare its size with
    // 0 or 1 for this test alone.
    UserMessages::setTestMode(true);
    UserMessages::clearShown();
    m_opened.clear();
    m_window = new winMain;
    m_window->show();
    // The window must be on screen so the geometry behind checkMarkLeft() and the field positions
    // is real.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->ftpTest()->port = m_port;
    // Short enough that the silent-server rows end well within the 15 s the tests wait for
    // isRunning() to fall.
    m_window->ftpTest()->timeoutMs = 2000;
}

void TestDetailFtpTest::cleanup()
{
    // Deleted in the reverse order of init(): the window first, then the clock and home it was
    // built over.
    delete m_window;
    m_window = nullptr;
    delete m_clock;
    delete m_home;
}

void TestDetailFtpTest::showDomain(const QString& server, const QString& login, const QString& password)
{
    DomainLibrary& lib = m_window->library();
    // On an empty library the ids come out as "200" then "201"; noteUsedID reserves each, and
    // totalDomains is bumped by hand because the records go straight into myDomains.
    for (const char* name : {"files.example", "other.example"}) {
        qvryDomain r;
        r.name = QLatin1String(name);
        r.ftpServer = server;
        r.ftpLogin = login;
        r.ftpPass = password;
        r.active = true;
        r.id = QString::number(200 + lib.count());
        lib.noteUsedID(r.id);
        lib.myDomains << r;
        ++lib.totalDomains;
    }
    // Sorted by domain, files.example lands in row 0 and other.example in row 1, which the
    // selection-switching tests use as "the same settings, another domain".
    lib.sortBy = QStringLiteral("Domain");
    WindowSetUp::fillFromLibrary(*m_window);
    m_window->boxDomains()->setListIndex(0);
    QCOMPARE(m_window->fldServer()->text(), server);
}

// Its QVERIFY and QCOMPARE return only from this helper, so callers check
// QTest::currentTestFailed() before going on.
void TestDetailFtpTest::runFailingTest(UserMessages::Shown* shown)
{
    QVERIFY(CommandRouter::dispatch(QStringLiteral("DomainTestDomainsFTPSettings")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->ftpTest()->isRunning(), 15000);
    QVERIFY(!m_window->ProgressWheel1()->isVisible());
    // Exactly one message: a second one would mean the failure was reported twice or something
    // else went wrong too.
    QCOMPARE(UserMessages::shown().size(), 1);
    *shown = UserMessages::lastShown();
    QCOMPARE(shown->title, QStringLiteral("files.example FTP Problem"));
    QVERIFY(shown->buttons.isEmpty()); // a plain notice
}

void TestDetailFtpTest::testClassify_data()
{
    using F = DetailFtpTest::Failure;
    // Each row gives a reply line, the last command sent before it, and the Failure expected from
    // classify().
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("lastCommand");
    QTest::addColumn<int>("failure");
    QTest::newRow("host out of reach") << "Socket error 103: Unable to contact host."
                                       << "" << int(F::Contact);
    QTest::newRow("contact, any case") << "UNABLE TO CONTACT host"
                                       << "" << int(F::Contact);
    QTest::newRow("authentication failed") << "530 Authentication failed."
                                           << "PASS" << int(F::Login);
    QTest::newRow("other words to PASS") << "530 Login incorrect."
                                         << "PASS" << int(F::Login);
    QTest::newRow("user refused") << "421 Too many users"
                                  << "USER" << int(F::Login);
    QTest::newRow("password asked") << "331 Password required"
                                    << "USER" << int(F::None);
    // A refused AUTH is not a failure here, and neither is 331 to USER, which only asks for the
    // password.
    QTest::newRow("TLS not offered") << "500 AUTH not understood"
                                     << "AUTH" << int(F::None);
    // A hyphen after the code marks a reply that continues on later lines, so even a 530 to PASS
    // is not yet a verdict.
    QTest::newRow("continued reply") << "530-More to come"
                                     << "PASS" << int(F::None);
    QTest::newRow("greeting") << "220 Welcome"
                              << "" << int(F::None);
}

void TestDetailFtpTest::testClassify()
{
    QFETCH(QString, line);
    QFETCH(QString, lastCommand);
    QFETCH(int, failure);
    // Compared as int, the form in which the data table stores the enum.
    QCOMPARE(int(DetailFtpTest::classify(line, lastCommand)), failure);
}

void TestDetailFtpTest::testSettingsTest_data()
{
    QTest::addColumn<QString>("server"); // "silent": a server that accepts and never speaks; "closed": nothing listens
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("explanation"); // empty: success
    const QString contact = QStringLiteral("because the server could not be contacted");
    const QString refused = QStringLiteral("because the login was incorrect");
    // Per these rows, the test server accepts exactly one login and password pair; every other
    // pairing is refused.
    QTest::newRow("accepted") << "127.0.0.1"
                              << "alice"
                              << "s3cret" << QString();
    QTest::newRow("wrong password") << "127.0.0.1"
                                    << "alice"
                                    << "wrong" << refused;
    QTest::newRow("refused in other words") << "127.0.0.1"
                                            << "bob"
                                            << "wrong" << refused;
    QTest::newRow("unknown user") << "127.0.0.1"
                                  << "mallory"
                                  << "s3cret" << refused;
    QTest::newRow("no server") << "closed"
                               << "alice"
                               << "s3cret" << contact;
    QTest::newRow("silent server") << "silent"
                                   << "alice"
                                   << "s3cret" << contact;
}

void TestDetailFtpTest::testSettingsTest()
{
    QFETCH(QString, server);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, explanation);

    QTcpServer silent;
    QList<QTcpSocket*> held;
    // Accepts connections and keeps the sockets in held, open and silent, so the test connects but
    // gets no greeting and must run into its time-out.
    if (server == QLatin1String("silent")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        connect(&silent, &QTcpServer::newConnection, &silent, [&] { held << silent.nextPendingConnection(); });
        m_window->ftpTest()->port = silent.serverPort();
    } else if (server == QLatin1String("closed")) {
        // Binds a free port only to learn its number, then closes it, so the connection is refused
        // at once.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_window->ftpTest()->port = probe.serverPort();
        probe.close(); // a free port nothing listens on
    }
    showDomain(QStringLiteral("127.0.0.1"), login, password);
    const int markOut = checkMarkLeft();
    // Before the test, the check mark waits outside the content area.
    QVERIFY(markOut >= m_window->contentArea()->width());

    QVERIFY(CommandRouter::dispatch(QStringLiteral("DomainTestDomainsFTPSettings")));
    // Already visible right after the dispatch: the test runs on without blocking, and the wheel
    // must be gone once it ends.
    QVERIFY(m_window->ProgressWheel1()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->ftpTest()->isRunning(), 15000);
    QVERIFY(!m_window->ProgressWheel1()->isVisible());

    if (explanation.isEmpty()) {
        QVERIFY(UserMessages::shown().isEmpty());
        // The check mark slides in over the right end of the server field.
        const QPoint field = m_window->fldServer()->mapTo(m_window->contentArea(), QPoint(0, 0));
        // The mark slides in, hence QTRY; for a field at x 300 that is 200 wide, it comes to rest
        // at 478.
        QTRY_COMPARE(checkMarkLeft(), field.x() + m_window->fldServer()->width() - 22);
    } else {
        QCOMPARE(UserMessages::shown().size(), 1);
        const UserMessages::Shown shown = UserMessages::lastShown();
        QCOMPARE(shown.title, QStringLiteral("files.example FTP Problem"));
        // Only the start is fixed; whatever the message adds after the reason is left open.
        QVERIFY2(shown.explanation.startsWith(QStringLiteral("Unable to connect to 127.0.0.1 ") + explanation),
                 qPrintable(shown.explanation));
        // A plain notice, closed by its own button: it holds nothing back.
        QVERIFY(shown.buttons.isEmpty());
        QVERIFY(checkMarkLeft() >= m_window->contentArea()->width());
    }
    // Nothing of a test is an edit of the domain.
    QVERIFY(!m_window->changed);
    // The sockets handed out by the silent server are freed before it goes out of scope.
    qDeleteAll(held);
}

void TestDetailFtpTest::testSelectionEndsATest()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    m_window->ftpTest()->port = silent.serverPort();
    // Shortened to 1000 ms so the wait below stays short.
    m_window->ftpTest()->timeoutMs = 1000;
    showDomain(QStringLiteral("127.0.0.1"), QStringLiteral("alice"), QStringLiteral("s3cret"));
    m_window->testFTPServer();
    QVERIFY(m_window->ftpTest()->isRunning());
    // Selecting the other row must stop the test at once, with no wait.
    m_window->boxDomains()->setListIndex(1);
    QVERIFY(!m_window->ftpTest()->isRunning());
    QVERIFY(!m_window->ProgressWheel1()->isVisible());
    // Past the test's time-out, shortened here: nothing more may come of it. Nothing marks that
    // nothing came, so the test waits the time-out out.
    QTest::qWait(m_window->ftpTest()->timeoutMs + 500);
    QVERIFY(UserMessages::shown().isEmpty());
}

void TestDetailFtpTest::testLateResultForOtherSettings_data()
{
    // Only "nothing changed, refused" expects a message; every other row expects none.
    QTest::addColumn<QString>("password"); // the one tried
    QTest::addColumn<QString>("edit");     // what changes before the server answers: a field, "domain" or nothing
    QTest::addColumn<QString>("typed");    // the field's new text
    QTest::addColumn<QString>("explanation"); // empty: success
    QTest::newRow("server changed") << "s3cret"
                                    << "server"
                                    << "ftp.files.example" << QString();
    QTest::newRow("login changed") << "s3cret"
                                   << "login"
                                   << "bob" << QString();
    QTest::newRow("password changed") << "s3cret"
                                      << "password"
                                      << "other" << QString();
    QTest::newRow("refused password corrected") << "wrong"
                                                << "password"
                                                << "s3cret" << QString();
    QTest::newRow("domain switched") << "s3cret"
                                     << "domain"
                                     << "" << QString();
    QTest::newRow("nothing changed") << "s3cret"
                                     << ""
                                     << "" << QString();
    QTest::newRow("nothing changed, refused") << "wrong"
                                              << ""
                                              << "" << QStringLiteral("because the login was incorrect");
}

void TestDetailFtpTest::testLateResultForOtherSettings()
{
    QFETCH(QString, password);
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, explanation);
    // The test connects to late's port instead of the server's; release() comes only after the
    // edit, so the edit lands while the test still runs.
    LateReplies late(m_port);
    m_window->ftpTest()->port = late.port();
    showDomain(QStringLiteral("127.0.0.1"), QStringLiteral("alice"), password);
    QVERIFY(CommandRouter::dispatch(QStringLiteral("DomainTestDomainsFTPSettings")));
    if (edit == QLatin1String("domain")) {
        m_window->boxDomains()->setListIndex(1); // the same FTP settings, another domain
    } else if (!edit.isEmpty()) {
        // Any edit name other than "server" or "login" means the password field.
        editFieldSelector* field = edit == QLatin1String("server") ? m_window->fldServer()
                                   : edit == QLatin1String("login") ? m_window->fldUsername()
                                                                    : m_window->fldPassword();
        field->setFocus();
        field->selectAll();
        // Typed key by key over the selection, so the field sees a user's edit.
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed);
    }
    late.release();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->ftpTest()->isRunning(), 15000);
    QVERIFY(!m_window->ProgressWheel1()->isVisible());
    // Any check mark still on its way has to arrive before its position is read.
    QTRY_VERIFY(AKCore::Tasks().isEmpty()); // a check mark on its way has arrived
    const bool markIn = checkMarkLeft() < m_window->contentArea()->width();
    // Any edit, even the corrected password that would pass now, discards the verdict: no message
    // and no mark.
    if (!edit.isEmpty()) {
        // A verdict on settings no longer on show says nothing: the user tests again.
        QVERIFY(UserMessages::shown().isEmpty());
        QVERIFY(!markIn);
    } else if (explanation.isEmpty()) {
        QVERIFY(UserMessages::shown().isEmpty());
        QVERIFY(markIn);
    } else {
        QCOMPARE(UserMessages::shown().size(), 1);
        QVERIFY(UserMessages::lastShown().explanation.contains(explanation));
        QVERIFY(!markIn);
    }
}

void TestDetailFtpTest::testLoginItemOpensAddress_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("opened"); // empty: nothing opened
    QTest::newRow("plain") << "ftp.files.example"
                           << "alice"
                           << "ftp://alice@ftp.files.example";
    QTest::newRow("login with @ and :") << "ftp.files.example"
                                        << "me@home:x"
                                        << "ftp://me%40home%3Ax@ftp.files.example";
    QTest::newRow("no login") << "ftp.files.example"
                              << ""
                              << "ftp://ftp.files.example";
    // A server holding @ would put another host in the address, so nothing is opened.
    QTest::newRow("server smuggling a host") << "files.example@evil.example"
                                             << "alice"
                                             << "";
    QTest::newRow("empty server does nothing") << ""
                                               << "alice"
                                               << "";
}

void TestDetailFtpTest::testLoginItemOpensAddress()
{
    QFETCH(QString, server);
    QFETCH(QString, login);
    QFETCH(QString, opened);
    // A password with : and @ makes any leak into the address visible in the comparison.
    showDomain(server, login, QStringLiteral("pa:ss@word"));
    QStringList offered;
    // Replaces the pop-up menu: it records the items offered and picks the login item without
    // showing anything.
    m_window->ftpTest()->chooseMenuItem = [&offered](const QStringList& items) {
        offered = items;
        return QStringLiteral("Login to FTP Server");
    };
    m_window->btnFTPAction_MouseDown(5, 5);
    QCOMPARE(offered, (QStringList{QStringLiteral("Login to FTP Server"), QStringLiteral("Test FTP Settings")}));
    if (opened.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
        return;
    }
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().toString(QUrl::FullyEncoded), opened);
    // Checks that the address handed on carries no password.
    QVERIFY(m_opened.first().password().isEmpty()); // never on another program's command line
    // The password waits on the clipboard instead, marked for clipboard managers to skip.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(clip->text(), QStringLiteral("pa:ss@word"));
    QCOMPARE(clip->data(ClipboardGuard::secretHintFormat()), QByteArray("secret"));
    QVERIFY(ClipboardGuard::instance().pending());
    // Puts the clipboard back, so no secret is left behind for later tests.
    ClipboardGuard::instance().restore();
}

void TestDetailFtpTest::testLoginItemWithoutFtpProgramLeavesNoPassword()
{
    // Nothing on this computer opens ftp:// addresses: the platform is asked, with no program on
    // PATH it could hand the address to.
    QDesktopServices::unsetUrlHandler(QStringLiteral("ftp"));
    QTemporaryDir emptyBin;
    const QByteArray path = qgetenv("PATH");
    // An empty temporary directory as PATH leaves no program to find.
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    // The clipboard takes ownership of this QMimeData.
    auto* earlier = new QMimeData;
    earlier->setText(QStringLiteral("what the user copied"));
    QGuiApplication::clipboard()->setMimeData(earlier);
    showDomain(QStringLiteral("ftp.files.example"), QStringLiteral("alice"), QStringLiteral("pa:ss@word"));
    m_window->ftpTest()->chooseMenuItem = [](const QStringList&) { return QStringLiteral("Login to FTP Server"); };
    m_window->btnFTPAction_MouseDown(5, 5);
    // PATH and the handler come back before the first check, so a failing comparison cannot leave
    // them changed for later tests.
    qputenv("PATH", path);
    QDesktopServices::setUrlHandler(QStringLiteral("ftp"), this, "openFtp");

    QCOMPARE(UserMessages::shown().size(), 1);
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("No FTP program"));
    // Back at once, not 15 s later: no program is going to ask for the password.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("what the user copied"));
    // The secret hint is gone too, and nothing remains pending to restore.
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(ClipboardGuard::secretHintFormat()));
    QVERIFY(!ClipboardGuard::instance().pending());
}

void TestDetailFtpTest::testUntrustedCertificate()
{
    // A reachable server offering TLS with a certificate this computer cannot verify (self-signed).
    QTemporaryDir dir;
    const QString pem = dir.filePath(QStringLiteral("server.pem"));
    // The certificate and key are made in the temporary directory; without openssl the test is
    // skipped.
    if (!FtpTestServer::makeCertificate(pem, dir.filePath(QStringLiteral("cert.pem"))))
        QSKIP("openssl is not available");
    // A server of its own with TLS on its own port; the shared server is left untouched.
    FtpTestServer server;
    QString why;
    if (!server.startWithTls(pem, &why))
        QSKIP(qPrintable(why));
    m_window->ftpTest()->port = server.port();
    showDomain(QStringLiteral("127.0.0.1"), QStringLiteral("alice"), QStringLiteral("s3cret"));

    UserMessages::Shown shown;
    runFailingTest(&shown);
    // A failure inside runFailingTest returns only from it, so the test stops here.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(shown.explanation.startsWith(
                 QStringLiteral("Unable to connect to 127.0.0.1 because its security certificate could not be "
                                "verified (SSL certificate problem: self-signed certificate).")),
             qPrintable(shown.explanation));
    // The certificate failure must not be reported as a server out of reach.
    QVERIFY(!shown.explanation.contains(QStringLiteral("could not be contacted")));
    QVERIFY(checkMarkLeft() >= m_window->contentArea()->width());
    // No second try in plain text: the server never saw the user name or the password.
    QCOMPARE(server.received(), (QStringList{QStringLiteral("CONNECT"), QStringLiteral("AUTH")}));
    QVERIFY(!m_window->changed);
}

void TestDetailFtpTest::testLineBreakInLoginIsNeverSent_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("field"); // the field the message names
    QTest::newRow("password carrying a command") << "alice"
                                                 << "s3cret\r\nDELE important.html"
                                                 << "Password";
    QTest::newRow("login carrying a command") << "alice\r\nDELE important.html"
                                              << "s3cret"
                                              << "Login";
}

void TestDetailFtpTest::testLineBreakInLoginIsNeverSent()
{
    // As a library another computer wrote can hold them: the fields show what the record has.
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, field);
    // m_server's list already holds earlier tests' lines; only what comes after this count belongs
    // to this test.
    const qsizetype seen = m_server.received().size();
    showDomain(QStringLiteral("127.0.0.1"), login, password);
    // The field shows the line break as the record holds it, so the check has to happen when the
    // command is sent.
    QCOMPARE(m_window->fldPassword()->text(), password);

    UserMessages::Shown shown;
    runFailingTest(&shown);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(shown.explanation,
             QStringLiteral("Unable to connect to 127.0.0.1 because the %1 holds a line break or a null character, "
                            "which the server would take as a command of its own, so nothing was sent. Please check "
                            "the %1 field.")
                 .arg(field));
    // Waits for pending work so a late check mark would be caught by the check that follows.
    QTRY_VERIFY(AKCore::Tasks().isEmpty());
    QVERIFY(checkMarkLeft() >= m_window->contentArea()->width());
    // The server saw nothing of it: no connection, no log-in, no DELE.
    QCOMPARE(m_server.received().mid(seen), QStringList());
    QVERIFY(!m_window->changed);
}

QTEST_MAIN(TestDetailFtpTest)
#include "TestDetailFtpTest.moc"
