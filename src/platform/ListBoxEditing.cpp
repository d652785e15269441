// ListBox: the in-place cell editor, opened only by the host (EditCell).
#include "platform/ListBox.h"

#include "platform/ListBoxDelegate.h"

#include <QLineEdit>

#include <algorithm>
#include <utility>

// Editing ---------------------------------------------------------------------------------------

void ListBox::EditCell(int row, int column)
{
    if (row < 0 || column < 0 || row >= ListCount() || column >= ColumnCount())
        return;
    const QModelIndex index = m_model->index(row, column);
    scrollTo(index);
    QAbstractItemView::edit(index);
}

QLineEdit* ListBox::ActiveCell() const
{
    return m_editor;
}

bool ListBox::isEditing() const
{
    return m_editor != nullptr;
}

void ListBox::setPasswordColumn(int column, bool on)
{
    m_passwordColumns.removeAll(column);
    if (on)
        m_passwordColumns.append(column);
    if (m_editor && m_editColumn == column)
        m_editor->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

bool ListBox::isPasswordColumn(int column) const
{
    return m_passwordColumns.contains(column);
}

void ListBox::setColumnEditable(int column, bool editable)
{
    m_model->setColumnEditable(column, editable);
}

void ListBox::closeOpenEditor(bool commit)
{
    if (!m_editor)
        return;
    QLineEdit* editor = m_editor.data();
    if (commit)
        commitData(editor);
    closeEditor(editor, commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

void ListBox::giveUpOpenEditor()
{
    if (!m_editor)
        return;
    QLineEdit* editor = m_editor.data();
    // Hosts store every keystroke as it comes, so the model's own revert is not enough: putting
    // the first text back is one more change, and they store that too.
    if (editor->text() != m_editStartText) {
        editor->setText(m_editStartText);
        emit CellTextChange(m_editRow, m_editColumn);
    }
    if (m_editor == editor)
        closeOpenEditor(false);
}

bool ListBox::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only hosts open editors (EditCell); clicks and keys never do by themselves.
    if (trigger != QAbstractItemView::AllEditTriggers)
        return false;
    if (m_editor)
    {
        if (m_editRow == index.row() && m_editColumn == index.column())
            return true;
        closeOpenEditor(true);
    }
    m_delegate->lastEditor = nullptr;
    // Opening the editor moves the keyboard into it, and the widget that had it may sort the rows
    // as it loses it: that waits for this cell as for any cell open, or it would move the row out
    // from under the new editor.
    m_openingEditor = true;
    const bool opened = QTreeView::edit(index, trigger, event);
    m_openingEditor = false;
    QLineEdit* editor = opened ? m_delegate->lastEditor : nullptr;
    if (!editor) {
        if (!m_waitingWork.empty())
            QMetaObject::invokeMethod(this, &ListBox::runWaitingWork, Qt::QueuedConnection);
        return opened;
    }
    // EditCell leaves the text unselected (Qt selects it on opening); Edit-style callers
    // select it themselves.
    editor->deselect();
    editor->end(false);
    m_editor = editor;
    m_editRow = index.row();
    m_editColumn = index.column();
    m_editStartText = editor->text();
    connect(editor, &QLineEdit::textEdited, this, [this, editor] {
        if (editor == m_editor)
            emit CellTextChange(m_editRow, m_editColumn);
    });
    cellEditorOpened(m_editRow, m_editColumn);
    // After the host has prepared the editor: a password cell's editor holds the real password,
    // not the bullets the cell shows.
    if (m_editor == editor)
        m_editStartText = editor->text();
    return true;
}

void ListBox::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool ours = editor && editor == m_editor;
    const int row = ours ? m_editRow : -1;
    const int column = ours ? m_editColumn : -1;
    const QString finalText = ours ? m_editor->text() : QString();
    if (ours)
    {
        m_parked = {};
        m_editor = nullptr;
        m_editRow = -1;
        m_editColumn = -1;
    }
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    QTreeView::closeEditor(editor, hint);
    if (!ours)
        return;
    if (hint != QAbstractItemDelegate::RevertModelCache && finalText != m_editStartText)
        emit CellAction(row, column);
    cellEditorClosed(row, column);
    // Not from here: the editor may be closing for a refill that is still under way.
    if (!m_waitingWork.empty())
        QMetaObject::invokeMethod(this, &ListBox::runWaitingWork, Qt::QueuedConnection);
}

// Work that waits for the open cell -------------------------------------------------------------

void ListBox::whenNoCellOpen(const QString& name, std::function<void()> work)
{
    const auto waiting = std::find_if(
        m_waitingWork.begin(), m_waitingWork.end(), [&name](const auto& entry) { return entry.first == name; });
    if (isEditing() || m_openingEditor) {
        if (waiting != m_waitingWork.end())
            waiting->second = std::move(work);
        else
            m_waitingWork.emplace_back(name, std::move(work));
        return;
    }
    // Done now, it needs no second run later.
    if (waiting != m_waitingWork.end())
        m_waitingWork.erase(waiting);
    work();
}

void ListBox::runWaitingWork()
{
    // Another cell may have opened since (Ctrl+N right after Return): then it waits for that one.
    while (!m_waitingWork.empty() && !isEditing()) {
        std::function<void()> work = std::move(m_waitingWork.front().second);
        m_waitingWork.erase(m_waitingWork.begin());
        work();
    }
}

// The keyboard's visit to the notices ----------------------------------------------------------

void ListBox::editorVisitsNotices()
{
    QLineEdit* editor = m_editor;
    if (!editor)
        return;
    m_parked.editor = editor;
    m_parked.selectionStart = editor->selectionStart();
    m_parked.selectionLength = int(editor->selectedText().size());
    m_parked.cursor = editor->cursorPosition();
}

void ListBox::keyboardMoved(QWidget* now)
{
    QLineEdit* parked = m_parked.editor;
    if (!parked || parked != m_editor) {
        m_parked = {};
        return;
    }
    if (now == parked) {
        // Back from the notices: the typing goes on where it was.
        const ParkedEditor was = std::exchange(m_parked, {});
        if (was.selectionLength > 0 && was.cursor == was.selectionStart)
            parked->setSelection(was.selectionStart + was.selectionLength, -was.selectionLength);
        else if (was.selectionLength > 0)
            parked->setSelection(was.selectionStart, was.selectionLength);
        else
            parked->setCursorPosition(was.cursor);
        return;
    }
    // From the notices on somewhere else (a click on a field): the edit ends there, as a click
    // from the editor itself ends it. A window of another program taking the keys ends nothing.
    if (now && !ListBoxDelegate::inNotices(now)) {
        m_parked = {};
        closeOpenEditor(true);
    }
}

