#include "platform/SearchField.h"

#include "platform/PopupMenu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionComboBox>

namespace {

// The magnifier drawn into the field and the scope button; the theme may have none.
QIcon magnifierIcon(const QColor& colour)
{
    QPixmap pix(QSize(32, 32));
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(6, 6, 15, 15));
    p.drawLine(QPointF(19, 19), QPointF(26, 26));
    p.end();
    pix.setDevicePixelRatio(2.0);
    return QIcon(pix);
}

} // namespace

SearchField::SearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    addAction(magnifierIcon(QColor(0x6e, 0x6e, 0x73)), QLineEdit::LeadingPosition);
    setFocusPolicy(Qt::StrongFocus);
    m_pause.setSingleShot(true);
    m_pause.setInterval(300);
    connect(&m_pause, &QTimer::timeout, this, &SearchField::fireNow);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            fireNow();
        else
            wait();
    });
    connect(this, &QLineEdit::returnPressed, this, &SearchField::fireNow);
}

void SearchField::wait()
{
    m_pause.start();
    qApp->installEventFilter(this);
}

void SearchField::fireNow()
{
    m_pause.stop();
    qApp->removeEventFilter(this);
    emit searchAction();
}

bool SearchField::beginsAnotherStep(QObject* watched, QEvent* event) const
{
    const auto inField = [this](QObject* object) {
        for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget())
            if (w == this)
                return true;
        return false;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A press on a list's rows acts on the row it found there, whenever the refill comes; its
        // double click, which opens a name for typing, is a step.
        const auto* view = watched->parent() ? qobject_cast<QAbstractItemView*>(watched->parent()) : nullptr;
        const bool onRows = view && view->viewport() == watched;
        return watched->isWidgetType() && !inField(watched) && !onRows;
    }
    case QEvent::MouseButtonDblClick:
        return watched->isWidgetType() && !inField(watched);
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        // A command key (Ctrl+N, Alt for the menus) begins a step even here.
        const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
        return watched->isWidgetType() &&
               (!inField(watched) || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)));
    }
    case QEvent::FocusOut: {
        // The keyboard moving on. A press moving it was looked at as a press; another window
        // coming to the front (a message, a menu) is not the user moving on.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        return watched == this &&
               (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason);
    }
    default:
        return false;
    }
}

bool SearchField::eventFilter(QObject* watched, QEvent* event)
{
    // The list refills before the step begins: the step then acts on the rows the search left,
    // and no refill lands in the middle of a name or a note being typed.
    if (!m_pause.isActive() || !beginsAnotherStep(watched, event))
        return QLineEdit::eventFilter(watched, event);
    const QPointer<QObject> receiver(watched);
    fireNow();
    return !receiver; // the refill took the control the input was for
}

void SearchField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

SearchScopeMenu::SearchScopeMenu(QWidget* parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
}

QSize SearchScopeMenu::sizeHint() const
{
    return {22, 22};
}

QSize SearchScopeMenu::minimumSizeHint() const
{
    return {22, 22};
}

void SearchScopeMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool down = m_open;
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, down ? QColor(0xd8, 0xd8, 0xdc) : QColor(0xfd, 0xfd, 0xfd));
    fill.setColorAt(1, down ? QColor(0xcc, 0xcc, 0xd0) : QColor(0xf0, 0xf0, 0xf2));
    p.setPen(QColor(0xb8, 0xb8, 0xbd));
    p.setBrush(fill);
    p.drawRoundedRect(r, 5, 5);

    const QColor ink = isEnabled() ? QColor(0x4a, 0x4a, 0x4f) : QColor(0xa0, 0xa0, 0xa5);
    const qreal s = height() / 22.0;
    p.setPen(QPen(ink, 1.4 * s, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4.5 * s, 5.5 * s, 7 * s, 7 * s));
    p.drawLine(QPointF(10.6 * s, 11.6 * s), QPointF(13 * s, 14 * s));
    QPainterPath triangle;
    triangle.moveTo(14.5 * s, 9 * s);
    triangle.lineTo(19 * s, 9 * s);
    triangle.lineTo(16.75 * s, 12 * s);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(triangle);
}

void SearchScopeMenu::showPopup()
{
    // A menu rather than the combo box's own list, which the style may open with the current
    // item over the button and which ticks nothing.
    QMenu menu(this);
    auto* scopes = new QActionGroup(&menu);
    for (int i = 0; i < count(); ++i) {
        if (itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")) {
            menu.addSeparator();
            continue;
        }
        QAction* scope = menu.addAction(itemText(i));
        scope->setCheckable(true);
        scope->setChecked(i == currentIndex());
        scope->setData(i);
        scopes->addAction(scope);
    }
    m_open = true;
    update();
    PopupMenu::exec(menu, mapToGlobal(QPoint(0, height())), [this](const QAction* chosen) {
        m_open = false;
        update();
        const int index = chosen->data().toInt();
        setCurrentIndex(index);
        emit activated(index);
    });
    m_open = false;
    update();
}
