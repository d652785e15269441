#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

namespace {

QRect mainScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// The window's size with whatever frame it has (none before it is shown, or without a window manager).
QSize frameSize(const QWidget* window)
{
    const QSize frame = window->frameGeometry().size();
    return frame.isValid() && !frame.isEmpty() ? frame.expandedTo(window->size()) : window->size();
}

QRect keptInside(QRect frame, const QRect& area)
{
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    return frame;
}

} // namespace

QRect WindowPlacement::centredIn(const QSize& size, const QRect& area)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(area.center());
    return keptInside(frame, area);
}

QRect WindowPlacement::sheetIn(const QSize& size, const QRect& owner, const QRect& screen)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveTopLeft(QPoint(owner.left() + (owner.width() - size.width()) / 2, owner.top()));
    return keptInside(frame, screen);
}

QRect WindowPlacement::keptOnScreen(const QRect& frame, const QList<QRect>& areas, const QSize& smallest)
{
    if (areas.isEmpty())
        return frame;
    QRect area = areas.first();
    qint64 mostSeen = 0;
    for (const QRect& candidate : areas) {
        const QRect seen = candidate.intersected(frame);
        if (qint64(seen.width()) * seen.height() > mostSeen) {
            mostSeen = qint64(seen.width()) * seen.height();
            area = candidate;
        }
    }
    return keptInside(QRect(frame.topLeft(), frame.size().boundedTo(area.size()).expandedTo(smallest)), area);
}

void WindowPlacement::keepOnScreen(QWidget* window)
{
    QList<QRect> areas{mainScreenArea()};
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    // The frame a window manager puts around it, where it has put one already.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QRect kept = keptOnScreen(frame, areas, window->minimumSize() + (frame.size() - inner.size()));
    if (kept == frame)
        return;
    window->setGeometry(
        QRect(inner.topLeft() + (kept.topLeft() - frame.topLeft()), inner.size() - (frame.size() - kept.size())));
}

void WindowPlacement::centreOnMainScreen(QWidget* window)
{
    window->move(centredIn(frameSize(window), mainScreenArea()).topLeft());
}

void WindowPlacement::placeAsSheet(QWidget* sheet, const QWidget* owner)
{
    if (!owner) {
        centreOnMainScreen(sheet);
        return;
    }
    // A sheet hangs under the owner's menu bar and toolbar, from the top of its content.
    const QWidget* top = owner->window();
    const auto* main = qobject_cast<const QMainWindow*>(top);
    const QWidget* content = main && main->centralWidget() ? main->centralWidget() : top;
    const QRect area(content->mapToGlobal(QPoint(0, 0)), content->size());
    const QRect frame = sheetIn(frameSize(sheet), area, mainScreenArea());
    // A child window is placed in its parent's coordinates only while it is no window of its own.
    sheet->move(sheet->isWindow() ? frame.topLeft() : sheet->parentWidget()->mapFromGlobal(frame.topLeft()));
}
