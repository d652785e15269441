#pragma once

#include "app/CommandTarget.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class editFieldSelector;

// The feedback window: name, e-mail, topic and message for the maker. Posting the form is not
// part of this version yet; the window already takes the error report and its texts.
class winFeedback : public QWidget, public CommandTarget
{
    Q_OBJECT

public:
    static constexpr int Width = 533;
    static constexpr int Height = 380;

    // The open shared window, or a new one.
    static winFeedback* instance();
    static QStringList topics(); // "General Questions" ... "Something Else"

    // A window of its own (the error report makes one per report); deletes itself when closed.
    winFeedback();
    ~winFeedback() override;

    // Shows it as a sheet of the given window, without waiting.
    void showWithin(QWidget* window);

    void Event_EnableMenuItems() override;
    bool _fileClose_Action();

    editFieldSelector* fldName = nullptr;
    editFieldSelector* fldEmail = nullptr;
    QComboBox* popRegarding = nullptr;
    QPlainTextEdit* fldMessage = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblNotice = nullptr;
};
