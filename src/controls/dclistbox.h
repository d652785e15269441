#pragma once

#include "platform/CommandTarget.h"
#include "platform/ListBox.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class QDataStream;
class QIODevice;

// The editable multi-column list behind the detail grids, the bulk DNS list and the shortcut
// list. It adds focus and edit tracking, hit tests, stripes and row labels, spreadsheet-style
// editing, keyboard deletion, copy as text, a list picture and a state-file reader.
//
// Hosts bind the ListBox hooks and signals (KeyDown, CellBackgroundPaint, CellGotFocus, ...);
// the control does its own part first and then raises them, as each event says.
//
// While it has the focus it serves Edit > Copy and Edit > Select All itself; at each menu update
// it raises EnableMenuItems, and the host decides whether those items are enabled. While a cell
// is edited both commands belong to the cell's editor.
class dclistbox : public ListBox, public CommandTarget
{
    Q_OBJECT

public:
    explicit dclistbox(QWidget* parent = nullptr);

    // Properties the forms set. ActiveRow/ActiveColumn stay -1 until a cell is really edited.
    bool hasfocus = false;
    int type = 1; // 1/3 stripes, 2/3 gradient selection bar
    bool allowdeletions = false;
    QString ItemTypeSingle;
    bool SpreadSheet = false;
    int ActiveRow = -1;
    int ActiveColumn = -1;
    QString columnseparator;
    QString emptycellReplacement;
    bool AskForDeleteConfirmation = false;
    QString ItemTypeMulti;
    QList<int> RowLabel;
    int LabelStart = 0;
    int LabelEnd = 0;
    QList<QColor> LabelColor;
    QList<QColor> LabelTextColor;
    bool HeadingDead = false;

    int rowh() const { return m_rowh; }

    // Events the control adds to the list box's own.
    std::function<bool(int row, int column)> CMMclick;
    std::function<bool(int row, int flag)> Removing; // unset counts as permission

    // Cell editing, selection, removal
    void Edit(int row, int column);
    void SelectOnly(const QList<int>& rows);
    void SelectOnly(std::initializer_list<int> rows) { SelectOnly(QList<int>(rows)); }
    void Remove(int row);
    void RemoveAllSelected();
    int returnSelectionCount() const;
    bool editSelectAllAction();
    bool editCopyAction();
    void Event_EnableMenuItems() override;
    // The usual answer to EnableMenuItems: while the list has the focus, Copy is enabled when a
    // row is selected and Select All when there is a row. Never disables what others enabled.
    void enableEditItems() const;

    // Hit tests: -1 none, -2 scroll bar, -3 outside, -4 heading.
    int RowFromY(int y) const;
    int ColumnFromX(int x) const;

    int LabelOf(int row) const;
    void setLabelOf(int row, int label);

    QString Content2STR(bool includeHidden, bool includeMarks, bool selectedOnly) const;
    int InSTRrow(const QString& find, int startRow, bool caseSensitive, const QList<int>& columns = {}) const;
    void Snap2Bottom(int rowsAdded);
    QImage Content2Pic(bool withLabels, bool selectedOnly) const;

    // State file: empty text on success, else what failed. With neither a device nor a path the
    // control's own "<program>.<objectName>.dcbin" in the preferences folder is read.
    QString Read(const QString& filePath = QString(), QIODevice* stream = nullptr);
    QString Save(const QString& filePath = QString(), QIODevice* stream = nullptr, int flags = 0);
    QString stateFilePath() const;

    void DefineRowH();
    void DeriveItemTypes();
    // Asks "Delete <what>?" through UserMessages when AskForDeleteConfirmation is on; true when
    // the deletion may go ahead.
    bool askDeleteConfirmation(const QString& what);

    // Test seam: Command (Ctrl) and Option (Alt) as currently held.
    std::function<Qt::KeyboardModifiers()> currentModifiers;

    // Columns whose text is a secret (passwords). A copy that includes one goes through the
    // clipboard guard, like every copied password.
    QList<int> secretColumns;

    // The text Copy puts on the clipboard: Content2STR's rules, cells joined by columnseparator
    // (a tab unless the form sets another) and rows by line ends.
    QString copyText(bool* containsSecret = nullptr) const;

    // Finding a row by typing is the host's own type-ahead, over the first column. The item
    // view's search of the clicked column would select rows the host never matched, so letters
    // no host claims do nothing; every other key keeps the list's usual handling.
    void keyboardSearch(const QString& search) override;

    static const QList<QColor>& defaultLabelColors();
    static const QList<QColor>& defaultLabelTextColors();

signals:
    void RowsDeleted(int count);

protected:
    void openNotification() override;
    void focusGainedNotification() override;
    void focusLostNotification() override;
    void cellEditorOpened(int row, int column) override;
    void cellEditorClosed(int row, int column) override;
    bool cellClickNotification(int row, int column, int x, int y) override;
    void doubleClickNotification(const QPoint& pos) override;
    bool mouseDownNotification(int x, int y, bool contextual) override;
    bool keyDownNotification(const QString& key) override;
    bool cellKeyDownNotification(int row, int column, const QString& key) override;
    bool cellBackgroundPaintNotification(ListBoxGraphics& g, int row, int column) override;
    bool cellTextPaintNotification(ListBoxGraphics& g, int row, int column) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintSelectionBackground(ListBoxGraphics& g, int row, int column, bool focused) override;
    bool paintsOwnSelection() const override { return true; }

private:
    bool commandkey() const;
    bool optionkey() const;
    void makerow(ListBoxGraphics& g, bool focused) const;
    bool spreadsheetTab();
    QString contentText(bool includeHidden, bool includeMarks, bool selectedOnly, const QString& lineEnd,
                        bool* containsSecret) const;

    int m_rowh = 0;
};
