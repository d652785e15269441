#pragma once

#include "platform/CommandTarget.h"

#include <QDialog>
#include <QRect>
#include <QStringList>

class Canvas;
class ClickLabel;
class dclistbox;
class QPushButton;

// The sheet both list windows are made of: a one-column editable list with a "+" / "-" bar
// under it, and a cancel and a default button. Rows are edited in place, added at the end,
// removed and dragged into order; what the buttons do with them is the window's own.
class ShortcutListSheet : public QDialog, public CommandTarget
{
    Q_OBJECT

public:
    // Where the parts sit, in the window's design size.
    struct Layout
    {
        QSize size;
        QSize minimum;
        QRect list;
        QRect bar;
        QRect addLabel;
        QRect deleteLabel;
        QRect cancelButton;
        QRect defaultButton;
        QString defaultCaption;
        int rowHeight;
    };

    dclistbox* list() const { return m_list; }
    ClickLabel* addLabel() const { return m_add; }
    ClickLabel* deleteLabel() const { return m_delete; }
    QPushButton* PushButton1() const { return m_default; }
    QPushButton* PushButton2() const { return m_cancel; }
    QStringList rows() const;

    // Appends an empty row and opens it for typing.
    void addRow();

protected:
    ShortcutListSheet(QWidget* parent, const QString& objectName, const QString& listName, const Layout& layout);

    // Backspace or a release on "-" with rows selected.
    virtual void deleteSelected() = 0;
    // Fills the list with the entries, noting them as what the sheet opened with.
    void fillRows(const QStringList& entries);
    // The rows as the user left them, applied onto the entries the library holds now (it may
    // have read another computer's save meanwhile): what the user did not change keeps the
    // library's value. Rows left as they opened give `held` itself.
    QStringList rowsOnto(const QStringList& held) const;
    // The list's keys before its own handling; true consumes the key.
    bool listKeyDown(const QString& key);
    // The cell that stopped being edited: back to a plain cell, and the focus to the list.
    virtual void cellEditEnded(int row, int column);
    virtual void defaultAction() = 0;
    // Every close ends the sheet: a new opening starts from the data again.
    void done(int result) override;

private:
    void bindLabel(ClickLabel* label, void (ShortcutListSheet::*action)());
    void deleteIfSelected();

    dclistbox* m_list = nullptr;
    Canvas* m_bar = nullptr;
    ClickLabel* m_add = nullptr;
    ClickLabel* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_default = nullptr;
    // The entries the list was filled with; each row they gave carries its index as its tag.
    QStringList m_opened;
};
