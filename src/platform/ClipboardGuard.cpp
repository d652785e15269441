/*
 * Saves whatever the clipboard holds, puts a secret marked with the hint format in its place, and
 * puts the saved copy back when the single-shot timer fires or the application is about to quit.
 * copySecret takes a snapshot into m_saved only when none is pending or the clipboard no longer
 * shows our secret, so copies made back to back keep the first contents. restore uses up m_saved
 * and writes it back only if the clipboard still holds our secret; otherwise it drops it.
 */
#include "platform/ClipboardGuard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>

namespace {

// Fifteen seconds until restore, unless setRestoreDelay changes it.
constexpr int DefaultRestoreDelay = 15000;

// Qt keeps a picture as a variant under this format; its bytes cannot be copied by format.
const QString QtImageFormat = QStringLiteral("application/x-qt-image");

QMimeData* copyOf(const QMimeData* source)
{
    auto* copy = new QMimeData;
    if (!source)
        return copy;
    // The picture is carried as image data, because the loop below skips its internal format.
    if (source->hasImage())
        copy->setImageData(source->imageData());
    const QStringList formats = source->formats();
    for (const QString& format : formats)
    {
        if (format != QtImageFormat)
            copy->setData(format, source->data(format));
    }
    return copy;
}

} // namespace

ClipboardGuard& ClipboardGuard::instance()
{
    static ClipboardGuard* guard = [] {
        auto* created = new ClipboardGuard(qApp);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, created, &ClipboardGuard::restore);
        return created;
    }();
    return *guard;
}

ClipboardGuard::ClipboardGuard(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(DefaultRestoreDelay);
    connect(m_timer, &QTimer::timeout, this, &ClipboardGuard::restore);
}

ClipboardGuard::~ClipboardGuard()
{
    delete m_saved;
}

const QString& ClipboardGuard::secretHintFormat()
{
    // Clipboard managers (Klipper and others that honour it) keep no history of such an entry.
    static const QString format = QStringLiteral("x-kde-passwordManagerHint");
    return format;
}

void ClipboardGuard::copySecret(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A second password copied while the first is pending must not save the first as "earlier".
    if (!m_saved || !holdsOurSecret())
    {
        delete m_saved;
        m_saved = copyOf(clipboard->mimeData());
    }
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(secretHintFormat(), QByteArrayLiteral("secret"));
    m_secret = text;
    clipboard->setMimeData(data);
    // Starting again resets the countdown on each copy.
    m_timer->start();
}

bool ClipboardGuard::holdsOurSecret() const
{
    const QMimeData* current = QGuiApplication::clipboard()->mimeData();
    return current && current->hasFormat(secretHintFormat()) && current->text() == m_secret;
}

void ClipboardGuard::restore()
{
    m_timer->stop();
    if (!m_saved)
        return;
    QMimeData* saved = m_saved;
    // Cleared first, so a second call (the timer and the quit both firing) finds nothing to do.
    m_saved = nullptr;
    // If the user copied something else since, the snapshot is dropped and their copy stays.
    if (holdsOurSecret())
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // No formats means the clipboard was empty before, so it is cleared instead of being set
        // to an empty object.
        if (saved->formats().isEmpty())
        {
            clipboard->clear();
            delete saved;
        }
        else
        {
            clipboard->setMimeData(saved); // the clipboard takes ownership
        }
    }
    else
    {
        delete saved;
    }
    m_secret.clear();
    emit restored();
}

bool ClipboardGuard::pending() const
{
    return m_timer->isActive();
}

int ClipboardGuard::restoreDelay() const
{
    return m_timer->interval();
}

void ClipboardGuard::setRestoreDelay(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}
