// dclistbox: copy as text, row search, scrolling to the end and the state file.
#include "controls/dclistbox.h"

#include "controls/ListStateFile.h"
#include "platform/ClipboardGuard.h"
#include "platform/FileReader.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScrollBar>

#include <cmath>

QString dclistbox::contentText(bool includeHidden, bool includeMarks, bool selectedOnly, const QString& lineEnd,
                               bool* containsSecret) const
{
    // Builds lines of cells, each with the separator in front; the first separator of each line
    // and the first line end are removed afterwards. Hidden columns are skipped unless
    // includeHidden is set. Picture and check marks each add a field of their own.
    const int columns = ColumnCount();
    QString result;
    int leftmost = columns; // lowered by content; not reset between rows
    for (int row = 0; row < ListCount(); ++row)
    {
        if (selectedOnly && !Selected(row))
            continue;
        QString line;
        for (int column = 0; column < columns; ++column)
        {
            if (WidthActual(column) <= 0 && !includeHidden)
                continue;
            bool empty = true;
            if (includeMarks)
            {
                if (column == 0 && !RowPicture(row).isNull())
                {
                    line += columnseparator + QStringLiteral("<picture>");
                    empty = false;
                }
                if (ColumnType(column) == TypeCheckBox)
                {
                    line += columnseparator + (CellCheck(row, column) ? QStringLiteral("<True>")
                                                                      : QStringLiteral("<False>"));
                    empty = false;
                }
            }
            const QString text = Cell(row, column);
            if (!text.isEmpty())
            {
                line += columnseparator + text;
                empty = false;
                if (containsSecret && secretColumns.contains(column))
                    *containsSecret = true;
            }
            if (!empty && column < leftmost)
                leftmost = column;
            // An empty cell becomes emptycellReplacement only at or right of the leftmost column
            // with content seen so far. Example with "-": the row "", "a", "" gives "a\t-", and a
            // later row "b", "", "" gives "b\t-\t-".
            if (empty && column >= leftmost)
                line += columnseparator + emptycellReplacement;
        }
        line.remove(0, columnseparator.size());
        result += lineEnd + line;
    }
    result.remove(0, lineEnd.size());
    return result;
}

QString dclistbox::Content2STR(bool includeHidden, bool includeMarks, bool selectedOnly) const
{
    // Carriage returns between rows, not the line feeds copyText uses.
    return contentText(includeHidden, includeMarks, selectedOnly, QStringLiteral("\r"), nullptr);
}

QString dclistbox::copyText(bool* containsSecret) const
{
    // Reset here because contentText only ever sets it to true.
    if (containsSecret)
        *containsSecret = false;
    // Line feeds, not carriage returns: what Linux programs expect when they paste.
    return contentText(false, false, true, QStringLiteral("\n"), containsSecret);
}

bool dclistbox::editCopyAction()
{
    bool secret = false;
    const QString text = copyText(&secret);
    // An empty copy leaves the clipboard untouched but still claims the command.
    if (text.isEmpty())
        return true;
    if (secret)
        ClipboardGuard::instance().copySecret(text);
    else
        QGuiApplication::clipboard()->setText(text);
    return true;
}

int dclistbox::InSTRrow(const QString& find, int startRow, bool caseSensitive, const QList<int>& columns) const
{
    // Returns the first row from startRow down where any listed column, or any column when none is
    // listed, contains find; -1 otherwise. One out-of-range column makes the whole search return
    // -1.
    if (startRow < 0)
        return -1;
    for (int column : columns)
    {
        if (column < 0 || column >= ColumnCount())
            return -1;
    }
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int row = startRow; row < ListCount(); ++row)
    {
        if (columns.isEmpty())
        {
            for (int column = 0; column < ColumnCount(); ++column)
            {
                if (Cell(row, column).contains(find, cs))
                    return row;
            }
        }
        else
        {
            for (int column : columns)
            {
                if (Cell(row, column).contains(find, cs))
                    return row;
            }
        }
    }
    return -1;
}

void dclistbox::Snap2Bottom(int rowsAdded)
{
    DefineRowH();
    if (m_rowh <= 0)
        return;
    // Scrolls to the end only when the last row before the addition was visible. Example: height
    // 200 with a heading and no horizontal bar leaves 182 pixels, 10 rows of 18. At scroll 0, with
    // 12 rows after adding 2, the old last row 9 is below 10, so the list scrolls.
    int usable = height();
    if (HasHeading())
        usable -= 18;
    if (horizontalScrollBar()->isVisible())
        usable -= 18;
    const int visible = int(std::floor(double(usable) / double(m_rowh)));
    const int bottom = ScrollPosition() + visible;
    if (ListCount() - 1 - rowsAdded < bottom)
        setScrollPosition(ListCount());
}

QString dclistbox::stateFilePath() const
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Two lists with the same objectName share one file.
    return Paths::prefsDir() + QLatin1Char('/') + program + QLatin1Char('.') + objectName()
           + QStringLiteral(".dcbin");
}

QString dclistbox::Read(const QString& filePath, QIODevice* stream)
{
    QByteArray bytes;
    QBuffer file(&bytes);
    QIODevice* source = stream;
    // Without a device the file is read whole, within ListStateFile::MaxFileSize, into a buffer
    // and parsed from there. A missing file is not an error and leaves the list unchanged.
    if (!source)
    {
        const QString path = filePath.isEmpty() ? stateFilePath() : filePath;
        QString why;
        switch (FileReader::read(path, ListStateFile::MaxFileSize, &bytes, &why))
        {
        case FileReader::Result::Missing:
            return {};
        case FileReader::Result::NotRead:
            return QStringLiteral("%1 “%2”: %3").arg(ListStateFile::CouldNotRead, path, why);
        case FileReader::Result::Read:
            break;
        }
        file.open(QIODevice::ReadOnly);
        source = &file;
    }
    // Parse all of it first: a damaged file leaves the list as it was.
    QString error;
    const std::optional<ListState> state = ListStateFile::parse(*source, &error);
    if (!state)
        return error;

    // The open editor is closed before the rows are replaced.
    closeOpenEditor(false);
    std::vector<ListBoxRow> rows(size_t(state->rows));
    for (int r = 0; r < state->rows; ++r)
    {
        ListBoxRow& row = rows[size_t(r)];
        for (int c = 0; c < state->columns; ++c)
        {
            row.cells.append(state->cells.at(c).at(r));
            if (!state->checks.at(c).isEmpty())
            {
                // Pads earlier columns with unchecked entries, so a row's checks stay indexed by
                // column: checks only in column 2 give unchecked entries for 0 and 1 and the real
                // value at 2.
                while (row.checks.size() < c)
                    row.checks.append(quint8(Qt::Unchecked));
                row.checks.append(quint8(state->checks.at(c).at(r) ? Qt::Checked : Qt::Unchecked));
            }
        }
    }
    // At least one column, even for a state with none.
    setColumnCount(std::max(1, state->columns));
    for (int c = 0; c < state->columns; ++c)
        setColumnType(c, state->columnTypes.at(c));
    setRows(std::move(rows));
    if (state->hasSelection)
    {
        QList<int> selected;
        for (int r = 0; r < state->rows; ++r)
        {
            if (state->selected.at(r))
                selected.append(r);
        }
        selectRows(selected);
    }
    if (state->hasLayout)
    {
        setColumnWidths(state->columnWidths);
        setScrollPositionX(state->scrollX);
        setScrollPosition(state->scrollY);
    }
    // Labels are taken as stored; LabelOf clamps them when they are used.
    RowLabel = state->labels;
    viewport()->update();
    return {};
}

QString dclistbox::Save(const QString&, QIODevice*, int)
{
    // Nothing writes the state format.
    return {};
}
