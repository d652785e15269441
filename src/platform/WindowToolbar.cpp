#include "platform/WindowToolbar.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The frame of a hosted control: the control with its label under it. A stretchable control
// asks for the width the toolbar grants it, so it grows before the flexible spaces do.
class ItemFrame : public QWidget
{
public:
    using QWidget::QWidget;

    QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        if (m_wanted > 0)
            hint.setWidth(qBound(minimumWidth(), m_wanted, maximumWidth()));
        return hint;
    }

    void setWantedWidth(int width)
    {
        if (width != m_wanted) {
            m_wanted = width;
            updateGeometry();
        }
    }

private:
    int m_wanted = 0;
};

} // namespace

const QString WindowToolbar::FlexibleSpaceIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");

WindowToolbar::WindowToolbar(const QString& identifier, QWidget* parent)
    : QToolBar(parent)
{
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    // The toolbar has no customisation: no menu to hide it.
    setContextMenuPolicy(Qt::PreventContextMenu);
    toggleViewAction()->setVisible(false);
}

QAction* WindowToolbar::addButtonItem(const QString& identifier, const QString& label, const QIcon& icon)
{
    QAction* action = addAction(icon, label);
    action->setObjectName(identifier);
    action->setToolTip(QString());
    connect(action, &QAction::triggered, this, [this, identifier] { emit itemClicked(identifier); });
    m_order << identifier;
    m_buttons.insert(identifier, action);
    m_labels.insert(identifier, label);
    return action;
}

QWidget* WindowToolbar::addCustomItem(QWidget* control, const QString& label, QSize minSize, QSize maxSize)
{
    const QString identifier = control->objectName();
    auto* frame = new ItemFrame(this);
    frame->setObjectName(identifier + QStringLiteral("Item"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    control->setParent(frame);
    control->setMinimumSize(minSize);
    control->setMaximumSize(maxSize);
    control->setSizePolicy(minSize.width() == maxSize.width() ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                           QSizePolicy::Fixed);
    layout->addStretch(1);
    // Centring would keep a stretchable control at its smallest width.
    const bool fixedWidth = minSize.width() == maxSize.width();
    layout->addWidget(control, 0, fixedWidth ? Qt::Alignment(Qt::AlignHCenter) : Qt::Alignment());
    // Every item gets a label row, empty or not, so the controls line up with the buttons' pictures.
    auto* caption = new QLabel(label, frame);
    caption->setObjectName(identifier + QStringLiteral("Label"));
    caption->setAlignment(Qt::AlignHCenter);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    caption->setFont(small);
    layout->addWidget(caption);
    frame->setSizePolicy(control->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    frame->setMaximumWidth(maxSize.width() + 4);
    control->show();
    addWidget(frame);
    if (minSize.width() != maxSize.width())
        m_stretchable << frame;
    m_order << identifier;
    m_labels.insert(identifier, label);
    return frame;
}

QWidget* WindowToolbar::itemShownBy(const QString& identifier) const
{
    QAction* action = buttonItem(identifier);
    if (!action)
        return nullptr;
    QWidget* own = widgetForAction(action);
    if (own && own->isVisible())
        return own;
    // Items that don't fit go to the toolbar's overflow menu, behind its extension button.
    auto* extension = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
    return extension && extension->isVisible() ? extension : nullptr;
}

void WindowToolbar::addFlexibleSpace()
{
    auto* space = new QWidget(this);
    space->setObjectName(FlexibleSpaceIdentifier);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(space);
    m_order << FlexibleSpaceIdentifier;
}

void WindowToolbar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    if (m_stretchable.isEmpty())
        return;
    // The width the other items need at their natural size; the rest goes to the stretchable ones.
    int used = 0;
    int items = 0;
    for (QAction* action : actions()) {
        QWidget* w = widgetForAction(action);
        if (!w || !action->isVisible())
            continue;
        ++items;
        if (!m_stretchable.contains(w) && w->objectName() != FlexibleSpaceIdentifier)
            used += w->sizeHint().width();
    }
    const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this) +
                             style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this)) +
                        style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, this);
    const int free = width() - used - spacing * items - margins;
    for (QWidget* frame : std::as_const(m_stretchable))
        static_cast<ItemFrame*>(frame)->setWantedWidth(free / int(m_stretchable.size()));
}

void WindowToolbar::attachTo(QMainWindow* window)
{
    for (auto* old : window->findChildren<WindowToolbar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old != this) {
            window->removeToolBar(old);
            old->deleteLater();
        }
    }
    window->addToolBar(Qt::TopToolBarArea, this);
    show();
}
