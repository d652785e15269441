/*
 * Announces a newer version and shows its release notes as plain text fetched from the maker
 * server. instance() builds the window once, and Event_Open beeps and starts the GET.
 * sktDownload_PageReceived then replaces the placeholder with the notes or an error line.
 * showUnasked serves a check nobody asked for: it shows the window modeless and hands the keyboard
 * back. Download Now closes this window and shows the download window. Remind Me Later, or a
 * reject, just closes it. resizeEvent lays out every control from the current size.
 */
#include "services/winNotes.h"

#include "platform/AppConfig.h"
#include "platform/Pictures.h"
#include "platform/UserMessages.h"
#include "platform/WindowPlacement.h"
#include "services/StartupUpdateCheck.h"
#include "services/winDownload.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

namespace {
// This clears itself when the window deletes itself on close.
QPointer<winNotes> s_open;
const QString Placeholder = QStringLiteral("Getting release information...");
} // namespace

winNotes* winNotes::instance()
{
    if (!s_open) {
        s_open = new winNotes();
        // The fetch runs only for a newly built window, never on a repeat call.
        s_open->Event_Open();
    }
    return s_open;
}

void winNotes::showUnasked(QWidget* over)
{
    // The active window is taken before show(), which may change it.
    QWidget* typedIn = QApplication::activeWindow();
    if (!isVisible()) {
        // These settings apply only to a hidden window. They replace the ApplicationModal setting
        // from the constructor.
        setWindowModality(Qt::NonModal);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // A window manager that keeps the keyboard where it is (openbox) opens a new window behind
        // the one in front; one that belongs to that window stays above it.
        if (over && over->isVisible() && parentWidget() != over)
            setParent(over, windowFlags());
    }
    show();
    raise();
    // A platform that activates every window shown anyway: the keyboard goes back at once.
    if (typedIn && typedIn != this)
        typedIn->activateWindow();
}

QString winNotes::notesFilePath()
{
    return QStringLiteral("/software/qvry/notes.txt");
}

QString winNotes::notesText(const QByteArray& body)
{
    QString text = QString::fromUtf8(body);
    // Every copy of the marker is removed, not just a leading one. "# encoding: UTF-8\nHi" becomes
    // "\nHi".
    text.remove(QStringLiteral("# encoding: UTF-8"));
    return text;
}

winNotes::winNotes()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_network(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("winNotes"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Release Notes"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(350, 64);
    resize(Width, Height);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    // The icon is scaled to 128, and resizeEvent lets only part of it show.
    Canvas1->setPixmap(qvryicon().scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Canvas1->setFocusPolicy(Qt::NoFocus);

    StaticText1 = new QLabel(QStringLiteral("New Quillory version available!"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setAlignment(Qt::AlignCenter);
    QFont bold = StaticText1->font();
    bold.setBold(true);
    StaticText1->setFont(bold);

    fldNotes = new QPlainTextEdit(Placeholder, this); // plain text: no markup from the server is read
    fldNotes->setObjectName(QStringLiteral("fldNotes"));
    fldNotes->setReadOnly(true);
    fldNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont notesFont = fldNotes->font();
    notesFont.setPointSize(11);
    fldNotes->setFont(notesFont);

    PushButton1 = new QPushButton(QStringLiteral("Download Now"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &winNotes::PushButton1_Action);

    PushButton2 = new QPushButton(QStringLiteral("Remind Me Later"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setAutoDefault(false);
    connect(PushButton2, &QPushButton::clicked, this, &QWidget::close); // Escape rejects, which closes too
    connect(this, &QDialog::rejected, this, &QWidget::close);

    setTabOrder(StaticText1, fldNotes);
    setTabOrder(fldNotes, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    WindowPlacement::centreOnMainScreen(this);
}

winNotes::~winNotes()
{
    // The reply is disconnected before abort(), whose finished signal would otherwise reach
    // sktDownload_PageReceived during destruction.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void winNotes::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    Canvas1->setGeometry(w - 96, h - 96, 128, 128); // only its top-left 96 x 96 shows
    StaticText1->setGeometry(5, 4, w - 10, 20);
    // At 547 by 315, the notes sit at (20,26) with size 507 by 239, and both buttons sit at y 277.
    // Download Now sits at x 284.
    fldNotes->setGeometry(20, 26, w - 40, h - 76);
    PushButton1->setGeometry(w - 263, h - 38, 152, 20 + 6);
    PushButton2->setGeometry(20, h - 38, 145, 20 + 6);
}

void winNotes::Event_Open()
{
    UserMessages::beep();
    QNetworkRequest request(StartupUpdateCheck::makerFileUrl(AppConfig::makerServer(), notesFilePath()));
    // AlwaysNetwork skips the cache, so the notes are current.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &winNotes::sktDownload_PageReceived);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Past MaxNotesBytes (1,048,576 bytes) the fetch is aborted. The finished handler then
        // reports an error instead of showing the cut-off text.
        if (received > MaxNotesBytes && m_reply)
            m_reply->abort();
    });
}

void winNotes::sktDownload_PageReceived()
{
    // Clearing m_reply first makes the progress lambda's check fail once the reply is done, and
    // makes a second call return early.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error page is not release notes.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        fldNotes->setPlainText(QStringLiteral("The release notes could not be fetched."));
        return;
    }
    // The 2xx body goes through notesText before it is shown.
    fldNotes->setPlainText(notesText(reply->readAll()));
}

void winNotes::PushButton1_Action()
{
    // This window closes first. Showing the download window then triggers its save dialog.
    close();
    winDownload* download = winDownload::instance();
    download->show();
    download->raise();
}
