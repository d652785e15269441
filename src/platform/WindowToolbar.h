#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QToolBar>

class QIcon;
class QMainWindow;

// A window toolbar of the desktop kind: fixed at the top, not movable or hideable, with
// labelled picture buttons, items that host one of the window's own controls, and flexible
// spaces. Button clicks are reported by item identifier through itemClicked; a hosted control
// handles its own input and never reports a click.
class WindowToolbar : public QToolBar
{
    Q_OBJECT

public:
    // The identifier that itemIdentifiers() gives for a flexible space.
    static const QString FlexibleSpaceIdentifier;

    // identifier becomes the toolbar's objectName.
    explicit WindowToolbar(const QString& identifier, QWidget* parent = nullptr);

    QString identifier() const { return objectName(); }

    // A picture button with its label under the picture. The action's objectName is the identifier.
    QAction* addButtonItem(const QString& identifier, const QString& label, const QIcon& icon);

    // Hosts control (taken out of wherever it was) with label under it; the item's identifier is
    // the control's objectName. The toolbar keeps the control between minSize and maxSize.
    // Returns the item's frame widget, which holds the control and its label.
    QWidget* addCustomItem(QWidget* control, const QString& label, QSize minSize, QSize maxSize);

    // A space that takes its share of the free width.
    void addFlexibleSpace();

    // The identifiers of the items, left to right.
    QStringList itemIdentifiers() const { return m_order; }

    // The button item of identifier, or nullptr (also for custom items and spaces).
    QAction* buttonItem(const QString& identifier) const { return m_buttons.value(identifier); }

    // What shows a button item on screen now: its own button, or the overflow button while the
    // toolbar is too narrow for it. Null when neither is shown (or the identifier is unknown).
    QWidget* itemShownBy(const QString& identifier) const;

    // The label shown under an item; empty for spaces and unknown identifiers.
    QString itemLabel(const QString& identifier) const { return m_labels.value(identifier); }

    // Puts the toolbar at the top of window, replacing a WindowToolbar it had.
    void attachTo(QMainWindow* window);

signals:
    void itemClicked(const QString& identifier);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> m_stretchable;
    QStringList m_order;
    QHash<QString, QAction*> m_buttons;
    QHash<QString, QString> m_labels;
};
