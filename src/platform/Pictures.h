#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The program's own pictures, drawn as SVG files compiled into the program (":/pictures").
// Each accessor renders its picture the first time it is asked for and hands out the same
// shared pixmap for the rest of the run, so paint handlers may call them on every paint.
//
// Paired pictures follow one rule: the plain one is made at the control's size, the "2x" one
// at twice its width and height, and the "hl" ones are the highlighted look shown while the
// control is pressed or its menu is open. Single pictures carry a device pixel ratio of 2, so
// they draw crisply at their logical size (QPixmap::deviceIndependentSize()).
//
// A picture that cannot be loaded comes back as a null QPixmap, and the next call tries again.

// One cached picture: an SVG file rendered once at a given pixel size.
class PictureCache
{
public:
    // file: an SVG path (resource or disk); size: logical size; ratio: device pixel ratio.
    PictureCache(QString file, QSize size, qreal ratio = 1.0);

    // The cached picture; loads it while none is held.
    const QPixmap& get();

    // How often the file was actually read; lets tests see the cache at work.
    int loadCount() const { return m_loads; }

    // Renders an SVG file to a pixmap of size * ratio device pixels; null when it can't be read.
    static QPixmap render(const QString& file, QSize size, qreal ratio = 1.0);

private:
    QString m_file;
    QSize m_size;
    qreal m_ratio;
    QPixmap m_pic;
    int m_loads = 0;
};

// Calendar button beside the expiry date, 27 x 22.
const QPixmap& calButton();
const QPixmap& calButton2x();
const QPixmap& calButtonhl();
const QPixmap& calButtonhl2x();

// Send-e-mail button under the e-mail grid, 20 x 20.
const QPixmap& emailButton();
const QPixmap& emailButton2x();
const QPixmap& emailButtonhl();
const QPixmap& emailButtonhl2x();

// Action button in the bar under the domain list, 15 x 16.
const QPixmap& actionbutton();
const QPixmap& actionbutton2x();
const QPixmap& actionbuttonhl();
const QPixmap& actionbuttonhl2x();

// Groups menu triangle in the domain list's header, 6 x 16.
const QPixmap& trigroups();
const QPixmap& trigroups2x();
const QPixmap& trigroupshl();
const QPixmap& trigroupshl2x();

// FTP action button, 22 x 22.
const QPixmap& bigactionbutton();
const QPixmap& bigactionbutton2x();

// Domain row marker: item2x (40 x 40) is drawn scaled into 20 x 20 in the list; item (20 x 20)
// goes into drag images.
const QPixmap& item2x();
const QPixmap& item();

// Scanner status markers, 22 x 22.
const QPixmap& itemDown();
const QPixmap& itemUp();

// Disclosure triangle of the grids, 9 x 9, for light and dark appearance.
const QPixmap& tridown();
const QPixmap& tridowndarkmode();

// Toolbar icons, 32 x 32.
const QPixmap& whoIsButton();
const QPixmap& launchButton();
const QPixmap& scanButton();
const QPixmap& prefsButton();
const QPixmap& showWHButton();
const QPixmap& calendarButton1();
const QPixmap& securitybutton();

// Padlocks: open (81 x 88) and closed (76 x 87).
const QPixmap& lock1();
const QPixmap& lockActivated();

// Dropbox link picture, 32 x 32.
const QPixmap& dropbox();

// FTP check mark, 18 x 16.
const QPixmap& ftpCheck();

// The application icon, 128 x 128.
const QPixmap& qvryicon();

// Faces of the picture button's stock types 1 to 5, 16 x 16, on a transparent background.
const QPixmap& AddButton();
const QPixmap& RemoveButton();
const QPixmap& actionMenuButton();
const QPixmap& HelpButton();
const QPixmap& DeleteButton();
