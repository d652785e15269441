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
        for (Anchored& a : m_children) {
            if (a.widget == child) {
                a = {child, locks, rect, QRect()};
                setPlaced(a);
                return;
            }
        }
        m_children.append({child, locks, rect, QRect()});
        setPlaced(m_children.last());
    }

    Anchor::Edges locksOf(const QWidget* child) const
    {
        for (const Anchored& a : m_children)
            if (a.widget == child)
                return a.locks;
        return Anchor::None;
    }

    void follow()
    {
        const QSize now = m_container->size();
        const int dw = now.width() - m_size.width();
        const int dh = now.height() - m_size.height();
        m_size = now;
        if (dw == 0 && dh == 0)
            return;
        for (Anchored& a : m_children) {
            if (!a.widget)
                continue;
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
            }
            QRect r = a.wanted;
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
            a.wanted = r;
            setPlaced(a);
        }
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
        a.widget->setGeometry(shown);
        a.placed = a.widget->geometry();
    }

    QWidget* m_container;
    QSize m_size;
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
    const ContainerWatcher* w = child ? watcherOf(child->parentWidget()) : nullptr;
    return w ? w->locksOf(child) : None;
}

void sync(QWidget* container)
{
    if (ContainerWatcher* w = watcherOf(container))
        w->follow();
}

} // namespace Anchor
