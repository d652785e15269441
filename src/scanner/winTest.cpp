#include "scanner/winTest.h"

#include <QLabel>
#include <QPushButton>

winTest::winTest(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Sheet)
{
    setObjectName(QStringLiteral("winTest"));
    setWindowTitle(QStringLiteral("Server Uptime Test"));
    setFixedSize(480, 200);
    lblStatus = new QLabel(QStringLiteral("Scanning your domains is not available in this version yet."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(20, 20, 440, 100);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    btnScanAgain = new QPushButton(QStringLiteral("Scan Again"), this);
    btnScanAgain->setObjectName(QStringLiteral("btnScanAgain"));
    btnScanAgain->setGeometry(280, 152, 96, 28);
    connect(btnScanAgain, &QPushButton::clicked, this, &winTest::startScan);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(384, 152, 80, 28);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::hide);
}

winTest::~winTest() = default;

void winTest::setup()
{
}

void winTest::startScan()
{
}

void winTest::showWithin(QWidget* mainWindow)
{
    if (mainWindow && parentWidget() != mainWindow)
        setParent(mainWindow, windowFlags());
    setWindowModality(Qt::WindowModal);
    exec();
}
