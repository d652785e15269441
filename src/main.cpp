#include "app/Globals.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    Globals::resetToStartValues();
    QLabel label(QStringLiteral("Quillory"));
    label.resize(400, 200);
    label.show();
    return app.exec();
}
