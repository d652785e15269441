#include "platform/Anchor.h"

#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

const char* const AnchorKey = "quillory_anchor";

struct Anchored
{
    QPointer<QWidget> widget;
    Anchor::Edges locks;
    QRect wanted; // unclamped rectangle
    QRect placed; // what we last gave the widget; anything else means someone moved it
};

class ContainerWatcher;
ContainerWatcher* watcherOf(const QWidget* container);

// One per container: watches its size and moves the anchored children.
class ContainerWatcher : public QObject
{
public:
    ContainerWatcher(QWidget* container, const QSize& size)
        : QObject(container)
        , m_container(container)
        , m_size(size)
    {
        container->installEventFilter(this);
    }

    void add(QWidget* child, const QRect& rect, Anchor::Edges locks)
    {
        if (Anchored* a = find(child)) {
            *a = {child, locks, rect, QRect()};
            setPlaced(*a);
            return;
        }
        m_children.append({child, locks, rect, QRect()});
        setPlaced(m_children.last());
    }

    Anchored* find(const QWidget* child)
    {
        for (Anchored& a : m_children)
            if (a.widget == child)
                return &a;
        return nullptr;
    }

    // The child's unclamped rectangle, taking over what other code did to it since.
    QRect wanted(Anchored& a)
    {
        const QRect now = a.widget->geometry();
        if (now != a.placed) {
            // Moved or resized by other code since: start from there, but keep what was
            // clamped away in a size that code did not touch.
            a.wanted.moveLeft(now.x());
            a.wanted.moveTop(now.y());
            if (now.width() != a.placed.width())
                a.wanted.setWidth(now.width());
            if (now.height() != a.placed.height())
                a.wanted.setHeight(now.height());
            a.placed = now;
        }
        return a.wanted;
    }

    void setWanted(Anchored& a, const QRect& rect)
    {
        a.wanted = rect;
        setPlaced(a);
    }

    void follow()
    {
        const QSize now = unclampedSize(m_container);
        const int dw = now.width() - m_size.width();
        const int dh = now.height() - m_size.height();
        m_size = now;
        if (dw == 0 && dh == 0)
            return;
        for (Anchored& a : m_children) {
            if (!a.widget)
                continue;
            QRect r = wanted(a);
            if (a.locks & Anchor::Right) {
                if (a.locks & Anchor::Left)
                    r.setWidth(r.width() + dw);
                else
                    r.translate(dw, 0);
            }
            if (a.locks & Anchor::Bottom) {
                if (a.locks & Anchor::Top)
                    r.setHeight(r.height() + dh);
                else
                    r.translate(0, dh);
            }
            setWanted(a, r);
        }
    }

    // A container that is itself anchored is as large as its unclamped rectangle says: what was
    // clamped away from it is still missing from its children when it grows back.
    static QSize unclampedSize(QWidget* container)
    {
        if (ContainerWatcher* outer = watcherOf(container->parentWidget()))
            if (Anchored* a = outer->find(container))
                return outer->wanted(*a).size();
        return container->size();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_container && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            follow();
        return QObject::eventFilter(watched, event);
    }

private:
    static void setPlaced(Anchored& a)
    {
        QRect shown = a.wanted;
        shown.setWidth(qMax(0, a.wanted.width()));
        shown.setHeight(qMax(0, a.wanted.height()));
        // Set before the move, so the child's own resize event already reads this as ours.
        a.placed = shown;
        a.widget->setGeometry(shown);
        a.placed = a.widget->geometry();
        // A clamped container gets no resize event while only its unclamped size changes.
        if (ContainerWatcher* inner = watcherOf(a.widget))
            inner->follow();
    }

    QWidget* m_container;
    QSize m_size; // the size the children were last placed for (unclamped, see unclampedSize)
    QList<Anchored> m_children;
};

ContainerWatcher* watcherOf(const QWidget* container)
{
    return container ? dynamic_cast<ContainerWatcher*>(container->property(AnchorKey).value<QObject*>()) : nullptr;
}

} // namespace

namespace Anchor {

void place(QWidget* child, const QRect& rect, Edges locks, const QSize& designSize)
{
    QWidget* container = child->parentWidget();
    if (!container) {
        child->setGeometry(rect);
        return;
    }
    ContainerWatcher* w = watcherOf(container);
    if (!w) {
        w = new ContainerWatcher(container, designSize.isValid() ? designSize : container->size());
        container->setProperty(AnchorKey, QVariant::fromValue<QObject*>(w));
    }
    w->add(child, rect, locks);
}

Edges locks(const QWidget* child)
{
    ContainerWatcher* w = child ? watcherOf(child->parentWidget()) : nullptr;
    const Anchored* a = w ? w->find(child) : nullptr;
    return a ? a->locks : None;
}

QRect rect(const QWidget* child)
{
    ContainerWatcher* w = child ? watcherOf(child->parentWidget()) : nullptr;
    Anchored* a = w ? w->find(child) : nullptr;
    return a ? w->wanted(*a) : (child ? child->geometry() : QRect());
}

void setRect(QWidget* child, const QRect& rect)
{
    ContainerWatcher* w = watcherOf(child->parentWidget());
    if (Anchored* a = w ? w->find(child) : nullptr)
        w->setWanted(*a, rect);
    else
        child->setGeometry(rect);
}

void sync(QWidget* container)
{
    if (ContainerWatcher* w = watcherOf(container))
        w->follow();
}

} // namespace Anchor
