#pragma once

#include "platform/CommandTarget.h"

#include <QUrl>
#include <QWidget>

class QLabel;

// The about box: the application icon sliding in, the product name as a link to the product
// page, and one line beneath. At most one exists; closing it destroys it.
class winAbout : public QWidget, public CommandTarget
{
    Q_OBJECT

public:
    static constexpr int Width = 440;
    static constexpr int Height = 245;
    static constexpr int LogoLeft = 156;
    static constexpr int LogoStartTop = -164;
    static constexpr int LogoTop = 6;
    static constexpr int LogoSize = 128;

    // The open about box, or a new one (which starts its logo slide).
    static winAbout* instance();
    // The open about box, or null.
    static winAbout* current();

    ~winAbout() override;

    // The page the name links to.
    static QUrl productPage();

    void Event_Open();
    void Event_EnableMenuItems() override;
    bool _FileClose_Action();

    QLabel* cnvLogo = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    winAbout();
    void Label1_MouseEnter();
    void Label1_MouseExit();
    void Label1_MouseDown();
};
