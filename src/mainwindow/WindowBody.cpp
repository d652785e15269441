#include "mainwindow/WindowBody.h"

#include "platform/NoticeArea.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QScreen>
#include <QVariant>

WindowBody::WindowBody(QWidget* parent)
    : QWidget(parent)
{
    // Looked at again as the keyboard moves to another control, and as the caret moves.
    connect(qApp, &QApplication::focusChanged, this, [this] { placeWhileCovering(); });
    connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged, this, [this] {
        placeWhileCovering();
    });
    // The room a screen leaves for windows changes (a panel comes or goes, the screen takes
    // another size): the strip stands within what the screen now shows of the window.
    const auto follow = [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            if (isVisible())
                place();
        });
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, follow);
}

void WindowBody::hold(QWidget* content, NoticeArea* strip)
{
    m_content = content;
    m_strip = strip;
    m_strip->widthGiven = [this] { return shownSpan().width(); };
}

void WindowBody::place()
{
    const int contentHeight = qMax(m_content->minimumHeight(), height() - m_stripHeight);
    int top = contentHeight;
    int bottom = height();
    // The newest notice (the newest question, when one waits) is seen whole, within what the
    // screen shows of the window, over the form's bottom where there is no other room.
    const QRect shown = shownPart();
    if (const int least = m_strip->leastHeight(); least > 0) {
        bottom = qMin(bottom, shown.bottom() + 1);
        if (bottom - top < least)
            top = qMax(shown.top(), bottom - least);
        bottom = qMax(bottom, top + least);
    }
    m_content->setGeometry(0, -raisedFor(top, contentHeight), width(), contentHeight);
    const QRect span = shownSpan();
    m_strip->setGeometry(span.left(), top, span.width(), qMax(0, bottom - top));
    m_strip->raise();
    m_covering = top < contentHeight;
}

bool WindowBody::stripIsShort() const
{
    return m_strip->isVisible() && m_strip->height() < m_stripHeight;
}

QSize WindowBody::minimumSizeHint() const
{
    return m_content->minimumSize();
}

QSize WindowBody::sizeHint() const
{
    return m_content->size() + QSize(0, m_stripHeight);
}

void WindowBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool WindowBody::event(QEvent* event)
{
    // The content area's smallest size changed: the window's follows.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The window is on another screen now.
    if (event->type() == QEvent::ScreenChangeInternal && isVisible())
        place();
    return QWidget::event(event);
}

void WindowBody::placeWhileCovering()
{
    if (m_covering || m_content->y() != 0)
        place();
}

int WindowBody::raisedFor(int stripTop, int contentHeight) const
{
    const QWidget* typing = QApplication::focusWidget();
    if (stripTop >= contentHeight || !typing || !m_content->isAncestorOf(typing) || !typing->isVisible())
        return 0;
    const QVariant readOnly = typing->inputMethodQuery(Qt::ImReadOnly);
    if (!readOnly.isValid() || readOnly.toBool())
        return 0;
    QRect seen(typing->mapTo(m_content, QPoint(0, 0)), typing->size());
    if (seen.height() > stripTop) {
        const QRect caret = typing->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (!caret.isValid())
            return 0;
        seen = QRect(typing->mapTo(m_content, caret.topLeft()), caret.size());
    }
    return qBound(0, seen.bottom() + 1 - stripTop, qMax(0, seen.top()));
}

QRect WindowBody::shownPart() const
{
    const QScreen* on = isVisible() ? screen() : nullptr;
    if (!on)
        return rect();
    const QRect shown = rect() & on->availableGeometry().translated(-mapToGlobal(QPoint(0, 0)));
    return shown.isEmpty() ? rect() : shown;
}

QRect WindowBody::shownSpan() const
{
    const QRect shown = shownPart();
    const int width = qMin(this->width(), qMax(shown.width(), m_strip->leastWidth()));
    const int left = qBound(0, shown.left(), this->width() - width);
    return QRect(left, 0, width, height());
}
