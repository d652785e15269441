/*
 * Downloads the new version into a file the user chooses, in a modal progress window. instance()
 * reuses the open window or builds one whose UpdateDownload child reports progress, completion or
 * failure through signals. The first showEvent queues Event_Open, which asks for a save path. An
 * empty answer closes the window; otherwise the download starts with the archive and digest
 * addresses. Completion and failure each hide the window, show a message, then close it. Cancel,
 * closeEvent and the destructor all call cancel().
 */
#include "services/winDownload.h"

#include "platform/AppConfig.h"
#include "platform/FileDialogs.h"
#include "platform/UserMessages.h"
#include "platform/WindowPlacement.h"
#include "services/ProgressControls.h"
#include "services/StartupUpdateCheck.h"
#include "services/UpdateDownload.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <climits>

namespace {
QPointer<winDownload> s_open;
}

winDownload* winDownload::instance()
{
    if (!s_open)
        s_open = new winDownload();
    return s_open;
}

winDownload* winDownload::current()
{
    return s_open;
}

// Worked values: 1 of 4 gives "25.00", then "25.", then "25%". 1 of 200 gives "0.50", then "0.5",
// then ".5%". 1 of 3 gives "33.33%". A total of zero or less gives the words alone.
QString winDownload::progressText(qint64 received, qint64 total)
{
    const QString words = QStringLiteral("Downloading. . . ");
    if (total <= 0)
        return words;
    QString percent = QString::number(100.0 * double(received) / double(total), 'f', 2);
    while (percent.endsWith(QLatin1Char('0')) && percent.contains(QLatin1Char('.')))
        percent.chop(1);
    if (percent.endsWith(QLatin1Char('.')))
        percent.chop(1);
    if (percent.startsWith(QLatin1String("0.")))
        percent.remove(0, 1); // no leading zero: ".5%"
    return words + percent + QLatin1Char('%');
}

QString winDownload::suggestedPath()
{
    // If Qt reports no Downloads folder, the home folder is used.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Quillory.zip"));
}

winDownload::winDownload()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint)
    , m_download(new UpdateDownload(this))
{
    setObjectName(QStringLiteral("winDownload"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Downloading Quillory"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(Width, Height);

    const ProgressControls controls = ProgressControls::create(
        this, QStringLiteral("pBar"), QStringLiteral("fldHeader"), QStringLiteral("Downloading... 0%"), 249);
    pBar = controls.bar; // runs until the first report
    fldHeader = controls.label;
    PushButton1 = controls.cancel;
    connect(PushButton1, &QPushButton::clicked, this, &winDownload::PushButton1_Action);

    connect(m_download, &UpdateDownload::progress, this, &winDownload::sktDownload_ReceiveProgress);
    connect(m_download, &UpdateDownload::completed, this, &winDownload::sktDownload_DownloadComplete);
    connect(m_download, &UpdateDownload::failed, this, &winDownload::downloadFailed);

    WindowPlacement::centreOnMainScreen(this);
}

winDownload::~winDownload()
{
    // The download is stopped before the window it reports to goes away.
    m_download->cancel();
}

void winDownload::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring the window after a minimize fires showEvent again. m_opened keeps the save dialog
    // to the first show.
    if (m_opened)
        return;
    m_opened = true;
    // Once the window is up, so the save dialog comes over it.
    QTimer::singleShot(0, this, &winDownload::Event_Open);
}

void winDownload::Event_Open()
{
    const QString path = FileDialogs::saveFile(this, QStringLiteral("Save the New Version"), suggestedPath());
    // An empty path means the user declined. close() then deletes the window.
    if (path.isEmpty()) {
        close();
        return;
    }
    // The archive comes from the download server and its digest from the maker server; both are
    // passed with the chosen path.
    m_download->start(StartupUpdateCheck::makerFileUrl(AppConfig::downloadServer(), UpdateDownload::archivePath()),
                      StartupUpdateCheck::makerFileUrl(AppConfig::makerServer(), UpdateDownload::digestPath()),
                      path);
}

void winDownload::sktDownload_ReceiveProgress(qint64 received, qint64 total)
{
    // Example: a total of 3,000,000,000 exceeds INT_MAX. With 1,500,000,000 received, the bar
    // shows 5000 of 10000. qMin keeps an overrun at the maximum.
    if (total > INT_MAX) {
        // The bar counts in ints: a size beyond them is shown in ten-thousandths.
        pBar->setMaximum(10000);
        pBar->setValue(int(double(qMin(received, total)) / double(total) * 10000));
    } else if (total > 0) {
        pBar->setMaximum(int(total));
        pBar->setValue(int(qMin(received, total)));
    } else {
        // A range of 0 to 0 makes QProgressBar show a busy indicator while the size is unknown.
        pBar->setRange(0, 0);
    }
    fldHeader->setText(progressText(received, total));
}

void winDownload::sktDownload_DownloadComplete(const QString& path)
{
    // The window goes first: the message is modal and the download is over.
    hide();
    UserMessages::show(nullptr,
                       QStringLiteral("Download Complete!"),
                       QStringLiteral("Please quit QVRY and launch the new version. You will find it at \"%1\".")
                           .arg(QDir::toNativeSeparators(path)));
    close();
}

void winDownload::downloadFailed(const QString& explanation)
{
    hide();
    UserMessages::show(nullptr, QStringLiteral("Download Failed"), explanation, UserMessages::Kind::Error);
    close();
}

void winDownload::PushButton1_Action()
{
    m_download->cancel();
    close();
}

void winDownload::keyPressEvent(QKeyEvent* event)
{
    // Escape is not Cancel here; only the button stops the download.
    if (event->key() == Qt::Key_Escape) {
        // Accepting Escape here keeps QDialog from treating it as reject and closing the window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void winDownload::closeEvent(QCloseEvent* event)
{
    // Any close, including the window manager's, stops the download.
    m_download->cancel();
    QDialog::closeEvent(event);
}
