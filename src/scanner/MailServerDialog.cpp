/*
 * Shows and edits the alert mail account settings held in Globals in a dialog. The constructor
 * builds the fields and ends with load, which copies the stored values in. edit runs the dialog
 * and calls store only after Save. store writes each field back through Globals::changeSetting and
 * reports whether any value changed. The security menu's index is the stored choice: 0 is TLS and
 * 1 is STARTTLS.
 */
#include "scanner/MailServerDialog.h"

#include "store/Globals.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

MailServerDialog::MailServerDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MailServerDialog"));
    setWindowTitle(QStringLiteral("Alert Mail Server"));
    // Window-modal: only the parent's window is blocked while the dialog is up.
    setWindowModality(Qt::WindowModal);

    auto* intro = new QLabel(QStringLiteral("E-mail and text alerts are sent through your own mail account."), this);
    intro->setWordWrap(true);
    fldHost = new QLineEdit(this);
    fldHost->setObjectName(QStringLiteral("fldHost"));
    fldHost->setPlaceholderText(QStringLiteral("smtp.example.com"));
    fldPort = new QSpinBox(this);
    fldPort->setObjectName(QStringLiteral("fldPort"));
    // The range covers every TCP port, and 0 is excluded.
    fldPort->setRange(1, 65535);
    popSecurity = new QComboBox(this);
    popSecurity->setObjectName(QStringLiteral("popSecurity"));
    // The order matters: load and store both take index 1 as STARTTLS.
    popSecurity->addItems({QStringLiteral("TLS (usually port 465)"), QStringLiteral("STARTTLS (usually port 587)")});
    fldUser = new QLineEdit(this);
    fldUser->setObjectName(QStringLiteral("fldUser"));
    fldPassword = new QLineEdit(this);
    fldPassword->setObjectName(QStringLiteral("fldPassword"));
    fldPassword->setEchoMode(QLineEdit::Password);
    fldSender = new QLineEdit(this);
    fldSender->setObjectName(QStringLiteral("fldSender"));
    fldSender->setPlaceholderText(QStringLiteral("the user name"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server:"), fldHost);
    form->addRow(QStringLiteral("Port:"), fldPort);
    form->addRow(QStringLiteral("Security:"), popSecurity);
    form->addRow(QStringLiteral("User Name:"), fldUser);
    form->addRow(QStringLiteral("Password:"), fldPassword);
    form->addRow(QStringLiteral("Sender:"), fldSender);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated fires only on the user's choice, not on load's setCurrentIndex. Example: at 465,
    // choosing STARTTLS gives 587, but a port of 2525 stays as it is.
    connect(popSecurity, &QComboBox::activated, this, [this](int index) {
        // Follow the usual port while the user has not picked another one.
        if (fldPort->value() == 465 || fldPort->value() == 587)
            fldPort->setValue(index == 1 ? 587 : 465);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(380);
    load();
}

void MailServerDialog::load()
{
    fldHost->setText(Globals::alertMailHost);
    // A stored port of 0 or outside 1 to 65535 shows as 465 rather than being clamped by the spin
    // box.
    fldPort->setValue(int(Globals::alertMailPort > 0 && Globals::alertMailPort <= 65535 ? Globals::alertMailPort : 465));
    popSecurity->setCurrentIndex(Globals::alertMailStartTls ? 1 : 0);
    fldUser->setText(Globals::alertMailUser);
    fldPassword->setText(Globals::alertMailPassword);
    fldSender->setText(Globals::alertMailSender);
}

bool MailServerDialog::store() const
{
    // Text fields are trimmed, but the password is not: its blanks count.
    bool changed = Globals::changeSetting(Globals::alertMailHost, fldHost->text().trimmed());
    // |= rather than || so that every setting is written, even after one has changed.
    changed |= Globals::changeSetting(Globals::alertMailPort, qint64(fldPort->value()));
    changed |= Globals::changeSetting(Globals::alertMailStartTls, popSecurity->currentIndex() == 1);
    changed |= Globals::changeSetting(Globals::alertMailUser, fldUser->text().trimmed());
    changed |= Globals::changeSetting(Globals::alertMailPassword, fldPassword->text());
    changed |= Globals::changeSetting(Globals::alertMailSender, fldSender->text().trimmed());
    return changed;
}

bool MailServerDialog::edit(QWidget* parent)
{
    MailServerDialog dialog(parent);
    // && stops at Cancel, so nothing is stored then.
    return dialog.exec() == QDialog::Accepted && dialog.store();
}
