#include "services/winFeedback.h"

#include "app/Menu.h"
#include "app/editFieldSelector.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<winFeedback> s_shared;
}

winFeedback* winFeedback::instance()
{
    if (!s_shared)
        s_shared = new winFeedback();
    return s_shared;
}

QStringList winFeedback::topics()
{
    return {QStringLiteral("General Questions"),
            QStringLiteral("Comments/Feedback"),
            QStringLiteral("Bug"),
            QStringLiteral("Feature Request"),
            QStringLiteral("Purchasing Inquiry"),
            QStringLiteral("Distribution Inquiry"),
            QStringLiteral("Something Else")};
}

winFeedback::winFeedback()
    : QWidget(nullptr, Qt::Dialog)
{
    setObjectName(QStringLiteral("winFeedback"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Send Feedback to Fernwick"));
    setFixedSize(Width, Height);

    auto label = [this](const QString& text, int top) {
        auto* l = new QLabel(text, this);
        l->setGeometry(20, top, 90, 22);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    label(QStringLiteral("Name:"), 20);
    fldName = new editFieldSelector(this);
    fldName->setObjectName(QStringLiteral("fldName"));
    fldName->setGeometry(118, 20, 395, 22);
    label(QStringLiteral("E-mail:"), 52);
    fldEmail = new editFieldSelector(this);
    fldEmail->setObjectName(QStringLiteral("fldEmail"));
    fldEmail->setGeometry(118, 52, 395, 22);
    label(QStringLiteral("Regarding:"), 84);
    popRegarding = new QComboBox(this);
    popRegarding->setObjectName(QStringLiteral("popRegarding"));
    popRegarding->setGeometry(118, 84, 220, 24);
    popRegarding->addItems(topics());
    popRegarding->setCurrentIndex(0);

    fldMessage = new QPlainTextEdit(this);
    fldMessage->setObjectName(QStringLiteral("fldMessage"));
    fldMessage->setGeometry(20, 118, 493, 200);

    lblNotice = new QLabel(QStringLiteral("Sending is not available yet."), this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setGeometry(20, 334, 300, 24);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(333, 334, 86, 28);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    btnSend = new QPushButton(QStringLiteral("Send"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setGeometry(427, 334, 86, 28);
    btnSend->setEnabled(false);

    addMenuHandler(QStringLiteral("fileClose"), this, &winFeedback::_fileClose_Action);
    Menu::instance()->attachShortcuts(this);
}

winFeedback::~winFeedback() = default;

void winFeedback::showWithin(QWidget* window)
{
    if (window && parentWidget() != window) {
        setParent(window, windowFlags() | Qt::Sheet);
        setWindowModality(Qt::WindowModal);
    }
    show();
    raise();
    activateWindow();
}

void winFeedback::Event_EnableMenuItems()
{
    FileClose()->setEnabled(true);
}

bool winFeedback::_fileClose_Action()
{
    close();
    return true;
}
