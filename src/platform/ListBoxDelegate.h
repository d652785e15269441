#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class ListBox;
class QLineEdit;

// Paints every cell of a ListBox in two steps (background, text) through the list's
// notifications, and makes its in-place line editor.
class ListBoxDelegate : public QStyledItemDelegate
{
public:
    explicit ListBoxDelegate(ListBox* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    mutable QPointer<QLineEdit> lastEditor;

    // The widget is in a window's notice strip (NoticeArea), which the keyboard visits and leaves
    // again for where it came from.
    static bool inNotices(const QWidget* widget);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    ListBox* m_list;
};
