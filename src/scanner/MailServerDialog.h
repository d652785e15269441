#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

// The user's own mail account for the e-mail and text alerts: server, port, how TLS starts, log-in
// and sender. The program has no account of its own, so without these the alerts go unsent
// (and the scanner log says so).
class MailServerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MailServerDialog(QWidget* parent = nullptr);

    // Loads the settings, and stores them when the user presses Save; true when a setting changed.
    static bool edit(QWidget* parent);
    void load();
    // True when a setting got a new value.
    bool store() const;

    QLineEdit* fldHost = nullptr;
    QSpinBox* fldPort = nullptr;
    QComboBox* popSecurity = nullptr;
    QLineEdit* fldUser = nullptr;
    QLineEdit* fldPassword = nullptr;
    QLineEdit* fldSender = nullptr;
};
