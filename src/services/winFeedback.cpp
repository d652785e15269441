/*
 * Sends user feedback to a web form by HTTP POST. instance() shares one window, while the public
 * constructor lets other code make windows of its own. Send checks the e-mail, disables itself,
 * and shows a spinner. It then starts a single-shot timer and posts the encoded fields, and the
 * reply's finished signal leads to replyFinished. A 2xx answer closes the window and thanks the
 * user. A failure or the timer's timeout shows an error and calls endSending, which gives back the
 * Send button and keeps what was typed. The destructor aborts any reply still running.
 */
#include "services/winFeedback.h"

#include "platform/AppConfig.h"
#include "platform/editFieldSelector.h"
#include "platform/Menu.h"
#include "platform/ProgressWheel.h"
#include "platform/SystemInfo.h"
#include "platform/UserMessages.h"
#include "platform/WindowPlacement.h"
#include "services/StartupUpdateCheck.h"
#include "store/Globals.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
// The shared window that instance() returns; it clears itself when that window is deleted.
QPointer<winFeedback> s_shared;
// Forty hyphens that frame the message body.
const QString Rule(40, QLatin1Char('-'));
} // namespace

winFeedback* winFeedback::instance()
{
    if (!s_shared)
        s_shared = new winFeedback();
    return s_shared;
}

QStringList winFeedback::topics()
{
    // The combo box lists these in this order, and index 0 is the default.
    return {QStringLiteral("General Questions"),
            QStringLiteral("Comments/Feedback"),
            QStringLiteral("Bug"),
            QStringLiteral("Feature Request"),
            QStringLiteral("Purchasing Inquiry"),
            QStringLiteral("Distribution Inquiry"),
            QStringLiteral("Something Else")};
}

QString winFeedback::formPath()
{
    return QStringLiteral("/cgi-bin/newsletter/supportform.pl");
}

QString winFeedback::messageBody(const QString& topic,
                                 double version,
                                 const QString& system,
                                 bool dark,
                                 const QString& message)
{
    // The header lines are split by a carriage return (13), and the MESSAGE block by "\n".
    // Example: topic "Bug", version 3.0 and dark true give "Regarding: Bug", "Version: v3", and
    // the system followed by " D.M.". QString::number drops the ".0".
    const QChar cr(13);
    const QString eol = QStringLiteral("\n");
    return cr + QStringLiteral("Regarding: ") + topic + cr + QStringLiteral("Version: v") + QString::number(version) +
           cr + QStringLiteral("System: ") + system + (dark ? QStringLiteral(" D.M.") : QString()) + cr + Rule + eol +
           eol + QStringLiteral("MESSAGE") + eol + eol + message + cr + Rule;
}

QByteArray winFeedback::encodeForm(const FormFields& fields)
{
    // Example: ("Name","A B") and ("email","a@b") encode as "Name=A%20B&email=a%40b". An empty
    // list gives an empty body. '&' goes only between pairs.
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

winFeedback::winFeedback()
    : QWidget(nullptr, Qt::Dialog)
    , m_network(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("winFeedback"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Send Feedback to Fernwick"));
    setFixedSize(Width, Height);

    // The field captions are left unnamed. They all sit at x 14 and belong to the window.
    auto label = [this](const QString& text, int top, int width, int height) {
        auto* l = new QLabel(text, this);
        l->setGeometry(14, top, width, height);
        return l;
    };
    label(QStringLiteral("Name:"), 17, 71, 15);
    fldName = new editFieldSelector(this);
    fldName->setObjectName(QStringLiteral("fldName"));
    fldName->setGeometry(87, 14, 426, 21);
    label(QStringLiteral("Email:"), 45, 71, 15);
    fldEmail = new editFieldSelector(this);
    fldEmail->setObjectName(QStringLiteral("fldEmail"));
    fldEmail->setGeometry(87, 42, 426, 21);
    label(QStringLiteral("Subject:"), 70, 65, 20);
    popRegarding = new QComboBox(this);
    popRegarding->setObjectName(QStringLiteral("popRegarding"));
    popRegarding->setGeometry(87, 70, 426, 20);
    popRegarding->addItems(topics());
    popRegarding->setCurrentIndex(0);
    label(QStringLiteral("Message:"), 98, 71, 20);

    fldMessage = new QPlainTextEdit(this);
    fldMessage->setObjectName(QStringLiteral("fldMessage"));
    fldMessage->setGeometry(87, 98, 426, 242);
    // Tab moves on to Send instead of typing a tab into the message.
    fldMessage->setTabChangesFocus(true);

    arwSending = new ProgressWheel(this);
    arwSending->setObjectName(QStringLiteral("arwSending"));
    arwSending->setGeometry(12, 345, 27, 24);
    // The spinner and "Sending..." show only while a send is running.
    arwSending->hide();
    fldSending = new QLabel(QStringLiteral("Sending..."), this);
    fldSending->setObjectName(QStringLiteral("fldSending"));
    fldSending->setGeometry(46, 348, 80, 20);
    fldSending->hide();

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(253, 345, 99, 26);
    // Only Send is default, so Return never presses Cancel.
    PushButton2->setAutoDefault(false);
    connect(PushButton2, &QPushButton::clicked, this, &QWidget::close);
    btnSend = new QPushButton(QStringLiteral("Send"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setGeometry(364, 345, 149, 26);
    btnSend->setDefault(true);
    connect(btnSend, &QPushButton::clicked, this, &winFeedback::btnSend_Action);

    // The timer fires once per send and is restarted by each btnSend_Action.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &winFeedback::tmrTimeout_Action);

    addMenuHandler(QStringLiteral("fileClose"), this, &winFeedback::_fileClose_Action);
    Menu::instance()->attachShortcuts(this);
    // The name is filled in before the window is first shown.
    fldName_Open();
    // On its own (the error report) it opens in the middle of the screen.
    WindowPlacement::centreOnMainScreen(this);
}

winFeedback::~winFeedback()
{
    // An answer that comes after the window has gone acts on nothing.
    for (QNetworkReply* reply : findChildren<QNetworkReply*>()) {
        // abort() emits finished. Disconnecting first keeps replyFinished from running on a
        // half-destroyed window.
        reply->disconnect(this);
        reply->abort();
    }
}

void winFeedback::fldName_Open()
{
    // No address book here: the login name stands in for the card's name.
    fldName->setText(qEnvironmentVariable("USER"));
}

void winFeedback::showWithin(QWidget* window)
{
    // A null window leaves the form parentless. It is re-parented only when the window differs,
    // and WindowModal then blocks only that window.
    if (window && parentWidget() != window) {
        setParent(window, windowFlags() | Qt::Sheet);
        setWindowModality(Qt::WindowModal);
    }
    // Hung from the top of the main window; a form already up stays where the user left it.
    if (!isVisible())
        WindowPlacement::placeAsSheet(this, window);
    show();
    raise();
    activateWindow();
}

void winFeedback::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // The disabled Send button blocks a second post while one runs. Return typed in the message
    // box is taken by that box and does not reach this handler.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btnSend->isEnabled()) {
        btnSend_Action();
        return;
    }
    QWidget::keyPressEvent(event);
}

void winFeedback::Event_EnableMenuItems()
{
    FileClose()->setEnabled(true);
}

bool winFeedback::_fileClose_Action()
{
    close();
    return true;
}

void winFeedback::btnSend_Action()
{
    // The only check is for an '@' anywhere, so "a@" passes.
    if (!fldEmail->text().contains(QLatin1Char('@'))) {
        UserMessages::show(this,
                           QStringLiteral("No Email Address"),
                           QStringLiteral("Please enter an email address so that we may follow up with you on your "
                                          "feedback. Thanks!"),
                           UserMessages::Kind::Error);
        fldEmail->setFocus();
        return;
    }
    // Send stays off until endSending runs or the window closes.
    btnSend->setEnabled(false);
    // The server sends to its own support mailbox: no recipient goes with the form.
    const FormFields fields{
        {QStringLiteral("Name"), fldName->text()},
        {QStringLiteral("email"), fldEmail->text()},
        {QStringLiteral("subject"), QStringLiteral("QVRY Feedback (In-App)")},
        {QStringLiteral("message"),
         messageBody(popRegarding->currentText(),
                     Globals::currentVersion,
                     SystemInfo::osVersionHumanReadable(),
                     Globals::isDarkAppearance(),
                     fldMessage->toPlainText())},
    };
    arwSending->show();
    fldSending->show();
    // The default m_timeoutMs is 12000, so the user waits 12 seconds before the not-sent message.
    m_timer->start(m_timeoutMs);

    QNetworkRequest request(StartupUpdateCheck::makerFileUrl(AppConfig::makerServer(), formPath()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_network->post(request, encodeForm(fields));
    // Making the reply a child lets the destructor find it with findChildren.
    reply->setParent(this);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

void winFeedback::tmrTimeout_Action()
{
    UserMessages::show(this,
                       QStringLiteral("Message Not Sent"),
                       QStringLiteral("Your email message was not sent. Please make sure you have an active "
                                      "connection to the internet and try again."),
                       UserMessages::Kind::Error);
    endSending();
}

void winFeedback::replyFinished(QNetworkReply* reply)
{
    // deleteLater, because this runs inside the reply's own finished signal.
    reply->deleteLater();
    // Stopping the timer keeps the timeout message from following a real answer.
    m_timer->stop();
    // A reply with no HTTP status gives 0 here and counts as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // The window closes first and the thanks has no parent, because closing deletes the
        // window.
        close();
        UserMessages::show(nullptr,
                           QStringLiteral("Thank You For Your Feedback!"),
                           QStringLiteral("Your message has been delivered and will be replied to shortly."));
        return;
    }
    // A refused connection and an error page alike: the message did not arrive.
    const int code = status >= 400 ? status : int(reply->error());
    UserMessages::show(this,
                       QStringLiteral("Error Sending Feedback"),
                       QStringLiteral("Your message wasn't sent to Fernwick because a connection error occured. "
                                      "Please check your internet connection and try again.\n\nError Code: %1")
                           .arg(code),
                       UserMessages::Kind::Error);
    endSending();
}

void winFeedback::endSending()
{
    // Stopping the timer here covers the error path, where replyFinished has already stopped it,
    // and the timeout path.
    m_timer->stop();
    arwSending->hide();
    fldSending->hide();
    btnSend->setEnabled(true);
}
