#include "services/winUpdate.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace {
QPointer<winUpdate> s_open;
}

winUpdate* winUpdate::instance()
{
    if (!s_open)
        s_open = new winUpdate();
    return s_open;
}

winUpdate::winUpdate()
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("winUpdate"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Check For Update"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(Width, Height);
    lblStatus = new QLabel(QStringLiteral("Checking for a newer version is not available yet."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(20, 10, 330, 20);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setGeometry(20, 40, 240, 20);
    progress->setRange(0, 1);
    progress->setValue(0);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setGeometry(270, 36, 80, 28);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

winUpdate::~winUpdate() = default;
