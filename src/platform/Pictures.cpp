/*
 * Renders SVG files into pixmaps and keeps each result. A PictureCache holds one file, logical
 * size and ratio; its get renders through the static render the first time it is needed, then
 * returns the held pixmap. A failed render leaves the held pixmap null, so the next get tries
 * again and counts another load. Each accessor below owns a function-local static cache, made on
 * its first call, for a path under the ":/pictures/" resource prefix.
 */
#include "platform/Pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>

PictureCache::PictureCache(QString file, QSize size, qreal ratio)
    : m_file(std::move(file))
    , m_size(size)
    , m_ratio(ratio)
{}

const QPixmap& PictureCache::get()
{
    // A null pixmap means nothing is held yet or the last render failed, and both cases render
    // again.
    if (m_pic.isNull()) {
        // Counted before the render, so failed attempts count too, as loadCount reports.
        ++m_loads;
        m_pic = render(m_file, m_size, m_ratio);
    }
    return m_pic;
}

QPixmap PictureCache::render(const QString& file, QSize size, qreal ratio)
{
    // A missing file, a size with a zero or negative side, or a non-positive ratio gives a null
    // pixmap without building a renderer.
    if (!QFile::exists(file) || size.isEmpty() || ratio <= 0)
        return {};
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return {};
    // The image is sized in device pixels, with each side of the QSize scaled by the ratio: 22 x
    // 22 at ratio 2 gives a 44 x 44 image.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined bytes, so it is filled transparent to keep the area outside the
    // drawing clear.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope, so it has finished painting before the image is
        // converted below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing is stretched over the whole image, so its own aspect ratio is not kept.
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    QPixmap pic = QPixmap::fromImage(image);
    // With the ratio set, Qt draws the pixmap at its logical size: 44 x 44 device pixels at ratio
    // 2 cover 22 x 22.
    pic.setDevicePixelRatio(ratio);
    return pic;
}

// Every accessor keeps its own cache, even where two share a drawing.
#define QUILLORY_PICTURE(accessor, file, width, height, ratio)                                                         \
    const QPixmap& accessor()                                                                                          \
    {                                                                                                                  \
        static PictureCache cache(QStringLiteral(":/pictures/" file), QSize(width, height), ratio);                    \
        return cache.get();                                                                                            \
    }

// clang-format off
QUILLORY_PICTURE(calButton,         "calButton.svg",        27, 22, 1)
QUILLORY_PICTURE(calButton2x,       "calButton.svg",        54, 44, 1)
QUILLORY_PICTURE(calButtonhl,       "calButtonhl.svg",      27, 22, 1)
QUILLORY_PICTURE(calButtonhl2x,     "calButtonhl.svg",      54, 44, 1)
QUILLORY_PICTURE(emailButton,       "emailButton.svg",      20, 20, 1)
QUILLORY_PICTURE(emailButton2x,     "emailButton.svg",      40, 40, 1)
QUILLORY_PICTURE(emailButtonhl,     "emailButtonhl.svg",    20, 20, 1)
QUILLORY_PICTURE(emailButtonhl2x,   "emailButtonhl.svg",    40, 40, 1)
QUILLORY_PICTURE(actionbutton,      "actionbutton.svg",     15, 16, 1)
QUILLORY_PICTURE(actionbutton2x,    "actionbutton.svg",     30, 32, 1)
QUILLORY_PICTURE(actionbuttonhl,    "actionbuttonhl.svg",   15, 16, 1)
QUILLORY_PICTURE(actionbuttonhl2x,  "actionbuttonhl.svg",   30, 32, 1)
QUILLORY_PICTURE(trigroups,         "trigroups.svg",         6, 16, 1)
QUILLORY_PICTURE(trigroups2x,       "trigroups.svg",        12, 32, 1)
QUILLORY_PICTURE(trigroupshl,       "trigroupshl.svg",       6, 16, 1)
QUILLORY_PICTURE(trigroupshl2x,     "trigroupshl.svg",      12, 32, 1)
QUILLORY_PICTURE(bigactionbutton,   "bigactionbutton.svg",  22, 22, 1)
QUILLORY_PICTURE(bigactionbutton2x, "bigactionbutton.svg",  44, 44, 1)
QUILLORY_PICTURE(item2x,            "item.svg",             40, 40, 1)
QUILLORY_PICTURE(item,              "item.svg",             20, 20, 1)
QUILLORY_PICTURE(itemDown,          "itemDown.svg",         22, 22, 2)
QUILLORY_PICTURE(itemUp,            "itemUp.svg",           22, 22, 2)
QUILLORY_PICTURE(tridown,           "tridown.svg",           9,  9, 2)
QUILLORY_PICTURE(tridowndarkmode,   "tridowndarkmode.svg",   9,  9, 2)
QUILLORY_PICTURE(whoIsButton,       "whoIsButton.svg",      32, 32, 2)
QUILLORY_PICTURE(launchButton,      "launchButton.svg",     32, 32, 2)
QUILLORY_PICTURE(scanButton,        "scanButton.svg",       32, 32, 2)
QUILLORY_PICTURE(prefsButton,       "prefsButton.svg",      32, 32, 2)
QUILLORY_PICTURE(showWHButton,      "showWHButton.svg",     32, 32, 2)
QUILLORY_PICTURE(calendarButton1,   "calendarButton1.svg",  32, 32, 2)
QUILLORY_PICTURE(securitybutton,    "securitybutton.svg",   32, 32, 2)
QUILLORY_PICTURE(lock1,             "lock.svg",             81, 88, 2)
QUILLORY_PICTURE(lockActivated,     "lockActivated.svg",    76, 87, 2)
QUILLORY_PICTURE(dropbox,           "dropbox.svg",          32, 32, 2)
QUILLORY_PICTURE(ftpCheck,          "ftpCheck.svg",         18, 16, 2)
QUILLORY_PICTURE(qvryicon,          "qvryicon.svg",        128, 128, 2)
QUILLORY_PICTURE(AddButton,         "AddButton.svg",        16, 16, 2)
QUILLORY_PICTURE(RemoveButton,      "RemoveButton.svg",     16, 16, 2)
QUILLORY_PICTURE(actionMenuButton,  "actionMenuButton.svg", 16, 16, 2)
QUILLORY_PICTURE(HelpButton,        "HelpButton.svg",       16, 16, 2)
QUILLORY_PICTURE(DeleteButton,      "DeleteButton.svg",     16, 16, 2)
// clang-format on

#undef QUILLORY_PICTURE
