/*
 * Runs the detail pane's FTP log-in test and the FTP action pop-up. start() copies the shown
 * settings into the window's FTP client, arms a single-shot timer and connects. The client's log
 * lines arrive through logLine(), which remembers the last command sent and passes each line to
 * classify(): a 230 reply to USER or PASS leads to loggedIn(), and a refusal leads to fail(). Both
 * go through finish(), which stops the timer, the client and the wheel, and lets a result show
 * only while the settings on show still equal those tried. m_running makes the first ending
 * (success, failure, time-out or client signal) the only one that counts.
 */
#include "mainwindow/DetailFtpTest.h"

#include "controls/AKCore.h"
#include "domain/DomainRow.h"
#include "mainwindow/DetailPane.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ClipboardGuard.h"
#include "platform/editFieldSelector.h"
#include "platform/FtpClient.h"
#include "platform/ListBox.h"
#include "platform/PopupMenu.h"
#include "platform/ProgressWheel.h"
#include "platform/Sounds.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"

#include <QDesktopServices>
#include <QMenu>
#include <QSoundEffect>

namespace {

// These texts are both the menu labels and what runMenuItem matches against, so changing one
// changes both.
const QString LoginItem = QStringLiteral("Login to FTP Server");
const QString TestItem = QStringLiteral("Test FTP Settings");

// Takes the function that returns the effect, so the effect is fetched only when sounds are on; a
// null effect is skipped.
void play(QSoundEffect* (*sound)())
{
    if (!Globals::playSounds)
        return;
    if (QSoundEffect* effect = sound())
        effect->play();
}

} // namespace

DetailFtpTest::DetailFtpTest(winMain* window)
    : QObject(window)
    , m_window(window)
{
    // One time-out per start(); finish() stops it, and a late fire is ignored because fail()
    // checks m_running.
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { fail(Failure::Contact); });
    // A log-in that ends without any line the test understands (a broken connection, a TLS
    // failure) must not leave the wheel spinning either.
    connect(window->FTPTester(), &FtpClient::finished, this, [this](bool loggedIn) {
        // A successful finish is left to logLine's 230 handling; only a failed end counts here,
        // and only while no verdict has been given yet.
        if (m_running && !loggedIn)
            fail(Failure::Contact);
    });
    connect(window->FTPTester(), &FtpClient::certificateRejected, this, [this](const QString& reason) {
        fail(Failure::Certificate, reason);
    });
    connect(window->FTPTester(), &FtpClient::settingRefused, this, [this](FtpClient::Setting setting) {
        fail(Failure::LineBreak,
             setting == FtpClient::Setting::Username ? QStringLiteral("Login") : QStringLiteral("Password"));
    });
}

DetailFtpTest::Failure DetailFtpTest::classify(const QString& line, const QString& lastCommand)
{
    // The text checks come first and match regardless of the last command sent.
    if (line.contains(QLatin1String("unable to contact"), Qt::CaseInsensitive))
        return Failure::Contact;
    if (line.contains(QLatin1String("authentication failed"), Qt::CaseInsensitive))
        return Failure::Login;
    // Servers word their refusals in many ways ("530 Login incorrect."): any error reply to the
    // user name or the password is a refused log-in.
    const bool isFinalReply = line.size() >= 3 && line.at(0).isDigit() && line.at(1).isDigit() &&
                              line.at(2).isDigit() && (line.size() == 3 || line.at(3) == u' ');
    const bool toLogin = lastCommand.compare(QLatin1String("USER"), Qt::CaseInsensitive) == 0 ||
                         lastCommand.compare(QLatin1String("PASS"), Qt::CaseInsensitive) == 0;
    // Example: "530 Login incorrect." after "PASS" gives digits, then a space, then a leading 5,
    // so the result is Login. "530-..." is a continuation line (fourth character '-'), so a
    // multi-line refusal counts once, at its last line. "331" after "USER" starts with 3 and gives
    // None.
    if (isFinalReply && toLogin && (line.at(0) == u'4' || line.at(0) == u'5'))
        return Failure::Login;
    return Failure::None;
}

QUrl DetailFtpTest::addressFor(const QString& login, const QString& server)
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    // The server text is trimmed first; StrictMode leaves the host empty or the URL invalid for
    // text that is no host name, and either case returns an empty QUrl.
    url.setHost(server.trimmed(), QUrl::StrictMode);
    if (url.host().isEmpty() || !url.isValid())
        return {};
    // Without a login the address carries no user part at all.
    if (!login.isEmpty())
        url.setUserName(login);
    return url;
}

void DetailFtpTest::slideCheckOut()
{
    Canvas* mark = m_window->cnvFTPCheck();
    const QRect now = mark->geometry();
    // The target lies 15 px past the content area's right edge at the same top, so the mark slides
    // sideways out of sight.
    AKCore::Animate(
        mark, QRect(m_window->contentArea()->width() + 15, now.top(), now.width() + 10, now.height()), 0.3, 26);
}

void DetailFtpTest::settingsEdited()
{
    // Only a user's edit slides the mark out, and only while the mark's x is still inside the
    // content area, which is when it is in sight.
    if (m_window->userChanged && m_window->cnvFTPCheck()->x() < m_window->contentArea()->width())
        slideCheckOut();
}

void DetailFtpTest::slideCheckIn()
{
    Canvas* mark = m_window->cnvFTPCheck();
    editFieldSelector* server = m_window->fldServer();
    // The mark is placed in content-area coordinates, so the server field's corner is mapped
    // there; the target x is 22 px left of the field's right end.
    const QPoint topLeft = server->mapTo(m_window->contentArea(), QPoint(0, 0));
    const QRect now = mark->geometry();
    AKCore::Animate(
        mark, QRect(topLeft.x() + server->width() - 22, now.top(), now.width() + 10, now.height()), 0.3, 26);
}

void DetailFtpTest::reset()
{
    m_window->FTPTester()->disconnectFromServer();
    // Clearing m_running makes any client signal still on its way find no test and show nothing.
    m_running = false;
    m_timeout.stop();
    slideCheckOut();
    m_window->ProgressWheel1()->hide();
}

DetailFtpTest::Settings DetailFtpTest::shownSettings() const
{
    return {m_window->detailPane()->recordId(),
            m_window->fldServer()->text(),
            m_window->fldUsername()->text(),
            m_window->fldPassword()->text()};
}

// The mark leaves and the wheel shows before connecting, so an earlier result never stays visible
// during a new try.
void DetailFtpTest::start()
{
    slideCheckOut();
    m_window->ProgressWheel1()->show();
    m_tried = shownSettings();
    FtpClient* client = m_window->FTPTester();
    client->username = m_tried.login;
    client->password = m_tried.password;
    client->address = m_tried.server;
    client->port = port;
    // The client's own limit in whole seconds, at least 1: 20000 ms gives 20 s and 500 ms gives 1
    // s.
    client->timeoutSeconds = qMax(1, timeoutMs / 1000);
    // Cleared so that a reply before any command is never taken for a reply to an earlier test's
    // USER or PASS.
    m_lastCommand.clear();
    m_running = true;
    m_timeout.start(timeoutMs);
    client->connectToServer();
}

void DetailFtpTest::logLine(const QString& line)
{
    if (!m_running)
        return;
    // A line of at least three characters starting with a digit is a reply. Any other line is a
    // command, and its first word, upper-cased, becomes the last command: "pass xyz" gives "PASS".
    const bool isReply = line.size() >= 3 && line.at(0).isDigit();
    if (!isReply)
        m_lastCommand = line.section(QLatin1Char(' '), 0, 0).toUpper();
    const Failure failure = classify(line, m_lastCommand);
    if (failure != Failure::None) {
        fail(failure);
        return;
    }
    // 230 to the user name or the password: the server took the log-in.
    if (line.startsWith(QLatin1String("230 ")) &&
        (m_lastCommand == QLatin1String("USER") || m_lastCommand == QLatin1String("PASS")))
        loggedIn();
}

void DetailFtpTest::loggedIn()
{
    // finish() returns false when the settings on show changed; then neither the check mark nor
    // the sound appears.
    if (!m_running || !finish())
        return;
    slideCheckIn();
    play(&success);
}

bool DetailFtpTest::finish()
{
    m_running = false;
    m_timeout.stop();
    m_window->FTPTester()->disconnectFromServer();
    m_window->ProgressWheel1()->hide();
    // Domain ID, server, login and password must all match what was tried. Showing another domain
    // or editing any field during the test silences the result.
    return shownSettings() == m_tried;
}

void DetailFtpTest::fail(Failure failure, const QString& detail)
{
    // The same guard as loggedIn: a test that already ended, or whose settings changed, shows no
    // message.
    if (!m_running || !finish())
        return;
    play(&error1);
    ListBox* list = m_window->boxDomains();
    const int row = list->ListIndex();
    // With no row selected the title is just " FTP Problem".
    const QString name = row >= 0 ? list->Cell(row, DomainRow::Name) : QString();
    const QString server = m_window->fldServer()->text();
    QString why;
    switch (failure) {
    case Failure::Contact:
        why = QStringLiteral(" because the server could not be contacted. Please make sure you are connected to the "
                             "internet and the FTP Server is entered correctly.");
        break;
    case Failure::Login:
        why = QStringLiteral(" because the login was incorrect. Please check your username and password and try "
                             "again.");
        break;
    case Failure::LineBreak:
        why = QStringLiteral(" because the %1 holds a line break or a null character, which the server would take "
                             "as a command of its own, so nothing was sent. Please check the %1 field.")
                  .arg(detail);
        break;
    default:
        // The login was never sent: over a connection whose other end is unproven it could reach anyone.
        why = QStringLiteral(" because its security certificate could not be verified (%1). The server offers an "
                             "encrypted connection, but this computer does not trust its certificate, so the login "
                             "was not sent. Please make sure the FTP Server is entered as the name the certificate "
                             "is made out to (your hosting company can tell you).")
                  .arg(detail);
        break;
    }
    UserMessages::show(m_window,
                       name + QStringLiteral(" FTP Problem"),
                       QStringLiteral("Unable to connect to ") + server + why,
                       UserMessages::Kind::Warning);
}

void DetailFtpTest::showMenu()
{
    // With no domain selected there is no pop-up.
    if (m_window->boxDomains()->ListIndex() < 0)
        return;
    const QStringList items{LoginItem, TestItem};
    // The seam's answer takes the same path as a menu click.
    if (chooseMenuItem) {
        runMenuItem(chooseMenuItem(items));
        return;
    }
    QMenu menu(m_window);
    for (const QString& item : items)
        menu.addAction(item);
    Canvas* button = m_window->btnFTPAction();
    // The menu opens at the button's bottom-left corner.
    PopupMenu::exec(menu, button->mapToGlobal(QPoint(0, button->height())), [this](const QAction* chosen) {
        runMenuItem(chosen->text());
    });
}

void DetailFtpTest::runMenuItem(const QString& chosen)
{
    // A dismissed menu (empty choice) or an empty server field does nothing for either item.
    if (chosen.isEmpty() || m_window->fldServer()->text().isEmpty())
        return;
    if (chosen == LoginItem)
        openInFtpProgram();
    else if (chosen == TestItem)
        start();
}

void DetailFtpTest::openInFtpProgram()
{
    const QUrl url = addressFor(m_window->fldUsername()->text(), m_window->fldServer()->text());
    if (!url.isValid()) {
        UserMessages::show(m_window,
                           QStringLiteral("Not an FTP server"),
                           QStringLiteral("\"") + m_window->fldServer()->text() +
                               QStringLiteral("\" is not the name of a server. Please check the FTP Server field."),
                           UserMessages::Kind::Warning);
        return;
    }
    // The FTP program asks for the password; it waits on the clipboard for a short while.
    const QString password = m_window->fldPassword()->text();
    // The password goes onto the clipboard before the address opens, so it is already there when
    // the FTP program asks.
    if (!password.isEmpty())
        ClipboardGuard::instance().copySecret(password);
    if (!QDesktopServices::openUrl(url)) {
        // Nobody will ask for the password: it leaves the clipboard before the message shows.
        if (!password.isEmpty())
            ClipboardGuard::instance().restore();
        UserMessages::show(m_window,
                           QStringLiteral("No FTP program"),
                           QStringLiteral("No program on this computer opens FTP addresses such as ") +
                               url.toDisplayString() + QStringLiteral("."),
                           UserMessages::Kind::Warning);
    }
}
