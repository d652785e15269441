#pragma once

#include <QWidget>

// Stands in for a message box over the program: while it is up it runs an event loop of its
// own, which ends when the user answers with a press in it.
class AnsweredBox : public QWidget
{
public:
    AnsweredBox();

    // Shows the box, runs its loop until a press in it answers it, and hides it again.
    void runUntilAnswered();
};
