#pragma once

#include "app/CommandTarget.h"

#include <QWidget>

// The preferences window. Until its pages are built it only says so.
class winPrefs : public QWidget, public CommandTarget
{
    Q_OBJECT

public:
    static constexpr int Width = 393;
    static constexpr int Height = 180;

    // The open window, or a new one.
    static winPrefs* instance();
    ~winPrefs() override;

    void Event_EnableMenuItems() override;
    bool _fileClose_Action();
    bool _windowMinimize_Action();

private:
    winPrefs();
};
