#pragma once

#include "app/AppRunFixture.h"
#include "support/XKeys.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QWindow>

// What the tests of drags through the real window share: whether a drag runs, where the program's
// drags went, the list's rows by name and the library as Ctrl+S keeps it.
namespace RealDrag {

// The small window under the pointer that a drag of Qt's own carries along, while one runs.
inline bool aDragRuns()
{
    for (const QWindow* window : QGuiApplication::allWindows())
        if (window->isVisible() && window->inherits("QShapedPixmapWindow"))
            return true;
    return false;
}

// The places the program's drags entered and were dropped on while it lives, named by their
// class and object names. A place that refuses a drag is sent no drop: the drag ends with nothing
// taken, and its source keeps what it carried.
class DragEvents : public QObject
{
public:
    DragEvents() { qApp->installEventFilter(this); }
    ~DragEvents() override { qApp->removeEventFilter(this); }

    QStringList entered;
    QStringList dropped;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QString place = QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ') + watched->objectName();
        if (watched->parent())
            place += QStringLiteral(" in ") + watched->parent()->objectName();
        if (event->type() == QEvent::DragEnter)
            entered.append(place);
        else if (event->type() == QEvent::Drop)
            dropped.append(place);
        return false;
    }
};

// The row of the domain list that shows name in one of its first columns, or -1.
inline int rowOf(const winMain* window, const QString& name)
{
    const ListBox* list = window->boxDomains();
    for (int row = 0; row < list->ListCount(); ++row)
        for (int column = 0; column < 3; ++column)
            if (list->Cell(row, column) == name)
                return row;
    return -1;
}

// Saves with Ctrl+S and gives the library as the next start reads it (none if it was not saved).
inline std::optional<LibraryData> savedWithCtrlS(winMain* window)
{
    XKeys::key(QStringLiteral("ctrl+s"));
    if (!QTest::qWaitFor([window] { return !window->changed; }))
        return std::nullopt;
    return AppRun::savedLibrary();
}

// The record of name in the library saved with Ctrl+S (empty if none).
inline qvryDomain savedRecord(winMain* window, const QString& name)
{
    const std::optional<LibraryData> saved = savedWithCtrlS(window);
    for (const qvryDomain& d : saved ? saved->domains : QList<qvryDomain>{})
        if (d.name == name)
            return d;
    return {};
}

} // namespace RealDrag
