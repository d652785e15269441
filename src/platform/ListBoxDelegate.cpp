/*
 * Draws each ListBox cell and runs its in-place line editor. paint works in cell-local
 * coordinates. It wraps the painter in a ListBoxGraphics and lets the list's background
 * notification draw first, falling back to the list's selection background on selected rows. It
 * then lets the text notification draw; if that declines, paint draws an optional check box, a row
 * picture in column 0 and elided text. createEditor tags each new editor with its row and column
 * and records it in lastEditor, and eventFilter reads those tags back to send key presses to the
 * list and to decide which focus losses leave the edit open.
 */
#include "platform/ListBoxDelegate.h"

#include "platform/ListBox.h"
#include "platform/NoticeArea.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <limits>

// ---------------------------------------------------------------------------------------------
// ListBoxGraphics

void ListBoxGraphics::fillRect(int x, int y, int w, int h) const
{
    // Filled straight with ForeColor and no pen, so the area covered is exactly w by h pixels.
    painter->fillRect(QRect(x, y, w, h), ForeColor);
}

void ListBoxGraphics::drawLine(int x1, int y1, int x2, int y2) const
{
    // Each shape saves and restores the painter, so its render hint, pen and brush never leak into
    // the caller's painter state.
    painter->save();
    // Antialiasing is off so a 1-pixel line lands on whole pixels instead of blurring across two.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(ForeColor, 1));
    painter->drawLine(x1, y1, x2, y2);
    painter->restore();
}

void ListBoxGraphics::fillOval(int x, int y, int w, int h) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ForeColor);
    painter->drawEllipse(QRectF(x, y, w, h));
    painter->restore();
}

void ListBoxGraphics::drawOval(int x, int y, int w, int h) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(ForeColor, 1));
    painter->setBrush(Qt::NoBrush);
    // The half-pixel shift and one-pixel shrink keep a 1-pixel stroke inside the w by h box: for
    // x=0, w=10 the ellipse runs from 0.5 to 9.5, so the stroke covers pixels 0 through 9.
    painter->drawEllipse(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
    painter->restore();
}

void ListBoxGraphics::drawRect(int x, int y, int w, int h) const
{
    // Zero or negative sizes draw nothing; otherwise w-1 would give a negative rectangle.
    if (w <= 0 || h <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(ForeColor, 1));
    painter->setBrush(Qt::NoBrush);
    // With a 1-pixel pen QPainter's outline reaches one pixel past the rect's width and height, so
    // w-1 by h-1 gives an outline exactly w by h: for w=10 it covers columns x through x+9.
    painter->drawRect(QRect(x, y, w - 1, h - 1));
    painter->restore();
}


ListBoxDelegate::ListBoxDelegate(ListBox* list) : QStyledItemDelegate(list), m_list(list)
{
}

void ListBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const int column = index.column();
    const QRect cellRect = option.rect;
    const bool selected = m_list->Selected(row);
    const bool focused = m_list->listHasFocus();

    painter->save();
    // After the translate and clip, the notifications and all drawing below use 0,0 as the cell's
    // top-left and cannot spill into neighbouring cells.
    painter->translate(cellRect.topLeft());
    painter->setClipRect(QRect(0, 0, cellRect.width(), cellRect.height()));

    ListBoxGraphics g;
    g.painter = painter;
    g.Width = cellRect.width();
    g.Height = cellRect.height();
    g.font = option.font;
    g.ForeColor = option.palette.color(QPalette::Text);

    // A true return means the host painted the background itself, so no selection background is
    // drawn even on a selected row.
    if (!m_list->cellBackgroundPaintNotification(g, row, column) && selected)
        m_list->paintSelectionBackground(g, row, column, focused);

    // White text is used only on a selected row while the list has focus and does not paint its
    // own selection; every other case uses the palette's text colour.
    g.ForeColor = (selected && focused && !m_list->paintsOwnSelection()) ? QColor(255, 255, 255)
                                                                          : option.palette.color(QPalette::Text);
    // The font is set again because the background notification received g and may have changed
    // it.
    g.font = option.font;
    painter->setFont(g.font);
    if (!m_list->cellTextPaintNotification(g, row, column))
    {
        // x is the running left edge: a 4-pixel margin, moved right past each box or picture drawn
        // plus a 4-pixel gap.
        int x = 4;
        const ListBoxModel* model = m_list->listModel();
        if (model->columnType(column) == ListBox::TypeCheckBox)
        {
            QStyleOptionButton box;
            // The box is at most 16 pixels and shrinks to the row height less 2, centred
            // vertically: a 20-pixel row gives side 16 at y=2, a 12-pixel row gives side 10 at
            // y=1.
            const int side = std::min(16, g.Height - 2);
            box.rect = QRect(x, (g.Height - side) / 2, side, side);
            box.state = QStyle::State_Enabled
                        | (model->cellCheck(row, column) == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            m_list->style()->drawControl(QStyle::CE_CheckBox, &box, painter, m_list);
            x += side + 4;
        }
        if (column == 0)
        {
            const QIcon picture = model->row(row).picture;
            if (!picture.isNull())
            {
                // The same sizing as the check box, floored at 0 so a very short row never gets a
                // negative picture rectangle.
                const int side = std::max(0, std::min(16, g.Height - 2));
                picture.paint(painter, QRect(x, (g.Height - side) / 2, side, side));
                x += side + 4;
            }
        }
        const QString text = model->cell(row, column);
        if (!text.isEmpty())
        {
            painter->setPen(g.ForeColor);
            painter->setFont(g.font);
            // The column's text offset moves the start right and takes the same amount off the
            // width, which also keeps a 4-pixel right margin.
            const QRect textRect(x + m_list->ColumnTextOffset(column), 0,
                                 g.Width - x - 4 - m_list->ColumnTextOffset(column), g.Height);
            // Text wider than the rectangle is cut and ends with an ellipsis instead of being
            // clipped mid-letter.
            const QString shown = QFontMetrics(g.font).elidedText(text, Qt::ElideRight, textRect.width());
            painter->drawText(textRect, int(model->columnAlignment(column) | Qt::AlignVCenter), shown);
        }
    }
    // Undoes the translate, clip, font and pen set above, so the next cell starts from the view's
    // painter state.
    painter->restore();
}

QSize ListBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the width comes from the base class; every row gets the list's own height, whatever its
    // content.
    size.setHeight(m_list->effectiveRowHeight());
    return size;
}

QWidget* ListBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // A line edit holds 32,767 characters unless told otherwise; opening a longer cell must not
    // cut it.
    editor->setMaxLength(std::numeric_limits<int>::max());
    // The cell is kept on the editor itself so eventFilter can find it from the QLineEdit alone.
    editor->setProperty("listRow", index.row());
    editor->setProperty("listColumn", index.column());
    if (m_list->isPasswordColumn(index.column()))
        editor->setEchoMode(QLineEdit::Password);
    editor->setAlignment(m_list->listModel()->columnAlignment(index.column()) | Qt::AlignVCenter);
    // A thin focus ring so the open cell is easy to see.
    editor->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgb(125,170,234); padding-left: 2px;"
                                         " background: white; color: black; }"));
    // The list's edit clears lastEditor before opening a cell and reads it afterwards to learn
    // which editor this call created; being a QPointer, it turns null if that editor is deleted.
    lastEditor = editor;
    return editor;
}

void ListBoxDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    // The editor covers the cell's rectangle exactly, with no inset.
    editor->setGeometry(option.rect);
}

bool ListBoxDelegate::inNotices(const QWidget* widget)
{
    // Walks up the parent chain, so any widget nested inside a NoticeArea counts; a null widget
    // returns false.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const NoticeArea*>(w))
            return true;
    return false;
}

bool ListBoxDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    // Returning false here, rather than falling through to the base filter, keeps
    // QStyledItemDelegate from committing and closing the editor on this focus loss.
    if (editor && event->type() == QEvent::FocusOut && editor == m_list->ActiveCell()
        && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason
        && editor->window()->focusWidget() == editor)
    {
        // Only the window lost the keyboard (to a box over it, another window, another program,
        // or with no window manager the screen's root as a box closed): the edit stays open with
        // its text, cursor and selection, and has the keyboard again with the window.
        return false;
    }
    // editorVisitsNotices records the selection and cursor so keyboardMoved can restore them when
    // the keyboard returns.
    if (editor && event->type() == QEvent::FocusOut && editor == m_list->ActiveCell()
        && inNotices(QApplication::focusWidget()))
    {
        // F6 to the notices comes back to this edit (F6 again, Escape, a close button): it stays
        // open, and nothing is committed on the way.
        m_list->editorVisitsNotices();
        return false;
    }
    if (editor && event->type() == QEvent::KeyPress)
    {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int row = editor->property("listRow").toInt();
        const int column = editor->property("listColumn").toInt();
        const QString key = ListBox::keyText(keyEvent);
        // A true return from the host's key notification swallows the key before the editor sees
        // it.
        if (!key.isEmpty() && m_list->cellKeyDownNotification(row, column, key))
            return true;
        // The editor may have been closed by the host; don't touch it then.
        if (!m_list->isEditing() || m_list->ActiveCell() != editor)
            return true;
        // Cancel (Escape) puts back the text the cell had when it opened and closes without
        // committing.
        if (keyEvent->matches(QKeySequence::Cancel))
        {
            m_list->giveUpOpenEditor();
            return true;
        }
        if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab)
        {
            // Tab ends the edit; moving to another cell is the host's (or spreadsheet mode's) call.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    // Every other event, including Return, goes to the base filter's handling.
    return QStyledItemDelegate::eventFilter(object, event);
}

