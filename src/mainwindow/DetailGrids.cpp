/*
 * Ties each of the six detail grids to its list box, record field, reorder timer and text format,
 * and moves packed text between a record and those grids. load first runs clear, which closes open
 * editors and flushes waiting reorders into the record shown so far; it then remembers the new
 * record's ID and fills each grid. Later edits come in through the cell handlers, which re-encode
 * the whole grid through rowValues and gridText, then store the text through writeBack and
 * storeText into the remembered record and its domain-list row. A credential grid keeps each clear
 * password in the password cell's tag; the visible cell holds either that password or its mask,
 * following the window's showPasswords flag. A row drag only arms the grid's timer, and the next
 * writeBack or flush settles it.
 */
#include "mainwindow/DetailGrids.h"

#include "controls/dclistbox.h"
#include "domain/DomainRow.h"
#include "mainwindow/DetailGridKeys.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ModeTimer.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "store/GridTexts.h"
#include "store/qvryDomain.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>

namespace
{

constexpr std::array<DetailGrids::Grid, DetailGrids::GridCount> AllGrids{
    DetailGrids::Emails, DetailGrids::Logins,     DetailGrids::Databases,
    DetailGrids::Dns,    DetailGrids::Subdomains, DetailGrids::Owner};

// A name typed into a grid's first column joins its shortcut list (element 0 stays empty),
// unless the list already holds it in any letter case. True when it joined.
bool learnShortcut(QStringList& list, const QString& text)
{
    if (text.isEmpty())
        return false;
    // The search starts at index 1, so element 0 is never compared: with the list {"", "Admin"},
    // the text "admin" returns false and "root" is appended as element 2.
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return false;
    }
    list.append(text);
    return true;
}

} // namespace

// Applying the window's flag at construction makes the password columns and the secret-column
// lists match it before any record is loaded.
DetailGrids::DetailGrids(winMain* window) : QObject(window), m_window(window), m_keys(new DetailGridKeys(this))
{
    setPasswordsShown(m_window->showPasswords);
}

dclistbox* DetailGrids::box(Grid grid) const
{
    switch (grid) {
    case Emails:
        return m_window->boxEmails();
    case Logins:
        return m_window->boxLogins();
    case Databases:
        return m_window->boxDB();
    case Dns:
        return m_window->boxDNS();
    case Subdomains:
        return m_window->boxSubDomains();
    case Owner:
        break;
    }
    // Owner breaks out of the switch so the function always returns; a value outside the enum also
    // gets the owner box.
    return m_window->boxOwner();
}

// Returns a reference so storeText can assign through it; the const overload casts away const only
// to reuse this switch.
QString& DetailGrids::recordField(qvryDomain& d, Grid grid)
{
    switch (grid) {
    case Emails:
        return d.emails;
    case Logins:
        return d.logins;
    case Databases:
        return d.DB;
    case Dns:
        return d.DNS;
    case Subdomains:
        return d.subdomains;
    case Owner:
        break;
    }
    return d.owner;
}

const QString& DetailGrids::recordField(const qvryDomain& d, Grid grid)
{
    return recordField(const_cast<qvryDomain&>(d), grid);
}

// Only the five list grids have a reorder timer, so every caller checks for null before using it.
ModeTimer* DetailGrids::reorderTimer(Grid grid) const
{
    switch (grid) {
    case Emails:
        return m_window->tmrSetEmailString();
    case Logins:
        return m_window->tmrSetLoginsString();
    case Databases:
        return m_window->tmrSetDBString();
    case Dns:
        return m_window->tmrSetDNSString();
    case Subdomains:
        return m_window->tmrSetSubDomainsString();
    case Owner:
        break;
    }
    return nullptr;
}

const GridTextFormat& DetailGrids::format(Grid grid)
{
    switch (grid) {
    case Emails:
        return GridTexts::emails();
    case Logins:
        return GridTexts::logins();
    case Databases:
        return GridTexts::databases();
    case Dns:
        return GridTexts::dns();
    case Subdomains:
        return GridTexts::subdomains();
    case Owner:
        break;
    }
    return GridTexts::owner();
}

int DetailGrids::columnCount(Grid grid)
{
    // The owner grid shows a fixed label column and one value column, whatever its format says.
    return grid == Owner ? 2 : format(grid).fieldCount;
}

// Loading -------------------------------------------------------------------------------------

void DetailGrids::load(const qvryDomain& d)
{
    // Clearing first stores anything pending into the old record, before m_shown is switched to d.
    clear();
    m_shown.set(d, m_window->library().myDomains);
    for (Grid grid : AllGrids) {
        fill(grid, recordField(d, grid));
        box(grid)->setEnabled(true);
    }
    for (Canvas* bar : {m_window->emailActionBar(), m_window->loginsActionBar(), m_window->DBActionBar(),
                        m_window->DNSActionBar(), m_window->subdomainsActionBar()})
        bar->setEnabled(true);
}

void DetailGrids::finishPendingWork()
{
    for (Grid grid : AllGrids)
        box(grid)->closeOpenEditor(true);
    flushPendingReorders();
}

bool DetailGrids::isEditing() const
{
    for (Grid grid : AllGrids)
        if (box(grid)->isEditing())
            return true;
    return false;
}

void DetailGrids::clear()
{
    // What is still open or waiting belongs to the record shown so far: store it there first.
    finishPendingWork();
    // m_shown is dropped only after the flush above, so those stores still find the old record;
    // from here until the next load, writeBack stores nothing.
    m_shown.clear();
    for (Grid grid : AllGrids) {
        dclistbox* list = box(grid);
        // The owner rows are fixed labels: only their values in column 1 are emptied, never the
        // rows.
        if (grid == Owner) {
            for (int row = 0; row < list->ListCount(); ++row)
                list->setCell(row, 1, QString());
        } else {
            list->DeleteAllRows();
        }
        list->setEnabled(false);
    }
    for (Canvas* bar : {m_window->emailActionBar(), m_window->loginsActionBar(), m_window->DBActionBar(),
                        m_window->DNSActionBar(), m_window->subdomainsActionBar()})
        bar->setEnabled(false);
}

void DetailGrids::fill(Grid grid, const QString& text)
{
    dclistbox* list = box(grid);
    if (grid == Owner) {
        // Row r takes line r; lines.value gives an empty string past the end, so a short text
        // leaves the last rows blank, and lines beyond ListCount are not shown.
        const QStringList lines = GridTexts::decodeEntries(text, format(grid));
        for (int row = 0; row < list->ListCount(); ++row)
            list->setCell(row, 1, lines.value(row));
        return;
    }
    list->beginUpdate();
    const QList<QStringList> rows = GridTexts::decode(text, format(grid));
    for (const QStringList& values : rows) {
        QStringList cells = values;
        // Padding to ColumnCount fills every column even when the text holds fewer fields than the
        // list has columns.
        while (cells.size() < list->ColumnCount())
            cells.append(QString());
        list->AddRow(cells);
        if (hasPasswordColumn(grid))
            setPassword(grid, list->LastIndex(), values.at(PasswordColumn));
    }
    list->endUpdate();
}

// Passwords -----------------------------------------------------------------------------------

QString DetailGrids::password(Grid grid, int row) const
{
    // Once a cell is masked, the tag is the only place in the grid that holds the clear password.
    return box(grid)->CellTag(row, PasswordColumn).toString();
}

void DetailGrids::setPassword(Grid grid, int row, const QString& password)
{
    dclistbox* list = box(grid);
    list->setCellTag(row, PasswordColumn, password);
    if (list->ActiveRow == row && list->ActiveColumn == PasswordColumn)
        return; // the open editor shows it
    list->setCell(row, PasswordColumn, m_window->showPasswords ? password : GridTexts::mask(password));
}

void DetailGrids::setPasswordsShown(bool shown)
{
    for (Grid grid : {Emails, Logins, Databases}) {
        dclistbox* list = box(grid);
        list->setPasswordColumn(PasswordColumn, !shown);
        // Copied rows that show a password leave the clipboard again after a short while;
        // masked ones hold only bullets.
        list->secretColumns = shown ? QList<int>{PasswordColumn} : QList<int>{};
        // Re-applying each row's own tag redraws its cell as clear text or bullets under the new
        // setting.
        for (int row = 0; row < list->ListCount(); ++row)
            setPassword(grid, row, password(grid, row));
    }
}

// Writing back ----------------------------------------------------------------------------------

QStringList DetailGrids::rowValues(Grid grid, int row) const
{
    const dclistbox* list = box(grid);
    // While a cell is open, the editor's text is preferred for that cell, since that is what the
    // user sees there.
    const QLineEdit* editor = list->ActiveCell();
    auto cell = [&](int column) {
        if (editor && list->ActiveRow == row && list->ActiveColumn == column)
            return editor->text();
        return list->Cell(row, column);
    };
    if (grid == Owner)
        return {cell(1)};
    const int fields = format(grid).fieldCount;
    QStringList values;
    values.reserve(fields);
    for (int column = 0; column < fields; ++column) {
        // The password field is read from the tag, because a hidden password's cell holds only
        // bullets.
        if (hasPasswordColumn(grid) && column == PasswordColumn)
            values.append(password(grid, row));
        else
            values.append(cell(column));
    }
    return values;
}

QString DetailGrids::gridText(Grid grid) const
{
    const dclistbox* list = box(grid);
    if (grid == Owner) {
        QStringList lines;
        // constFirst is safe here: rowValues gives the owner grid exactly one value per row.
        for (int row = 0; row < list->ListCount(); ++row)
            lines.append(rowValues(grid, row).constFirst());
        return GridTexts::encodeEntries(lines, format(grid));
    }
    QList<QStringList> rows;
    rows.reserve(list->ListCount());
    for (int row = 0; row < list->ListCount(); ++row)
        rows.append(rowValues(grid, row));
    return GridTexts::encode(rows, format(grid));
}

void DetailGrids::writeBack(Grid grid)
{
    // The timer goes off before the ID check, so a waiting reorder is also cancelled when no
    // record is shown.
    if (ModeTimer* timer = reorderTimer(grid))
        timer->setMode(ModeTimer::Off); // this write already holds the new order
    if (m_shown.id().isEmpty())
        return;
    storeText(grid, gridText(grid));
}

void DetailGrids::storeText(Grid grid, const QString& text)
{
    // When the record has gone, only the domain row is updated, if it is still found.
    if (qvryDomain* d = m_shown.find(m_window->library().myDomains))
        recordField(*d, grid) = text;
    // A negative row means the record has no row in the domain list, so only the record is
    // written.
    const int row = m_shown.row(*m_window->boxDomains());
    if (row >= 0) {
        ListBox* domains = m_window->boxDomains();
        switch (grid) {
        case Emails:
            domains->setCell(row, DomainRow::Emails, text);
            break;
        case Dns:
            domains->setCell(row, DomainRow::Dns, text);
            break;
        case Logins:
            domains->setCellTag(row, DomainRow::Logins, text);
            break;
        case Databases:
            domains->setCellTag(row, DomainRow::Databases, text);
            break;
        case Subdomains:
            domains->setCellTag(row, DomainRow::Subdomains, text);
            break;
        case Owner:
            domains->setCellTag(row, DomainRow::Owner, text);
            break;
        }
    }
    // The change flag is set even when neither the record nor its row was found.
    m_window->changed = true;
}

bool DetailGrids::sameContent(Grid grid, const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // A shorter owner text shows as eleven lines all the same; it is not changed by looking at it.
    QList<QStringList> rowsA = GridTexts::decode(a, format(grid));
    QList<QStringList> rowsB = GridTexts::decode(b, format(grid));
    if (grid == Owner) {
        // Both sides are padded with one-empty-value rows up to eleven: a stored text of three
        // lines and a grid text of three lines plus eight blank ones compare equal.
        rowsA.resize(std::max<qsizetype>(rowsA.size(), OwnerLines), QStringList{QString()});
        rowsB.resize(std::max<qsizetype>(rowsB.size(), OwnerLines), QStringList{QString()});
    }
    return rowsA == rowsB;
}

QString DetailGrids::storedText(Grid grid)
{
    const qvryDomain* d = m_shown.find(m_window->library().myDomains);
    return d ? recordField(*d, grid) : QString();
}

void DetailGrids::addRow(Grid grid, RowAddedBy by)
{
    dclistbox* list = box(grid);
    // A row of ColumnCount empty strings, so that every column has a cell to open.
    list->AddRow(QStringList(list->ColumnCount(), QString()));
    if (by == RowAddedBy::NewCommand)
        list->setFocus();
    list->setListIndex(list->LastIndex()); // the list box selects the row whose cell it opens
    list->EditCell(list->LastIndex(), 0);
    if (grid != Databases || by == RowAddedBy::NewCommand)
        m_window->changed = true;
}

// Reordering ------------------------------------------------------------------------------------

void DetailGrids::rowsReordered(Grid grid)
{
    // Single mode arms the timer to fire once later; writeBack sets it back to Off.
    if (ModeTimer* timer = reorderTimer(grid))
        timer->setMode(ModeTimer::Single);
}

void DetailGrids::flushPendingReorders()
{
    for (Grid grid : AllGrids) {
        ModeTimer* timer = reorderTimer(grid);
        // Any mode other than Off counts as a reorder still waiting to be written.
        if (timer && timer->mode() != ModeTimer::Off)
            writeBack(grid);
    }
}

// Cell editing ----------------------------------------------------------------------------------

void DetailGrids::cellGotFocus(Grid grid, int row, int column)
{
    QLineEdit* editor = box(grid)->ActiveCell();
    if (!editor)
        return;
    if (hasPasswordColumn(grid) && column == PasswordColumn) {
        // The editor holds the real password, not the bullets the cell shows.
        editor->setText(password(grid, row));
        editor->selectAll();
        // The echo mode follows the window's flag, so the clear text is shown only while passwords
        // are shown.
        editor->setEchoMode(m_window->showPasswords ? QLineEdit::Normal : QLineEdit::Password);
    } else {
        editor->setEchoMode(QLineEdit::Normal);
    }
}

void DetailGrids::cellTextChange(Grid grid, int row, int column)
{
    if (hasPasswordColumn(grid) && column == PasswordColumn) {
        // The tag must take the keystroke before writeBack: rowValues reads the password field
        // from the tag, not from the editor.
        if (const QLineEdit* editor = box(grid)->ActiveCell())
            box(grid)->setCellTag(row, PasswordColumn, editor->text());
    }
    // Every keystroke re-encodes and stores the whole grid text.
    writeBack(grid);
}

void DetailGrids::cellLostFocus(Grid grid, int row, int column)
{
    dclistbox* list = box(grid);
    // A row outside the list, as after rows were removed, is ignored.
    if (row < 0 || row >= list->ListCount())
        return;
    if (hasPasswordColumn(grid) && column == PasswordColumn)
        setPassword(grid, row, password(grid, row)); // masked again while passwords are hidden
    // The shortcut lists are stored in the library: one that learnt a name is a change to save.
    if (column == 0 && grid == Logins && learnShortcut(Globals::logins, list->Cell(row, 0)))
        m_window->changed = true;
    if (column == 0 && grid == Dns && learnShortcut(Globals::DNS, list->Cell(row, 0)))
        m_window->changed = true;
    // Every keystroke is stored already, and so is the text Escape puts back. An edit dropped in
    // another way leaves the cell as it was: the record follows what the grid shows.
    if (!m_shown.id().isEmpty() && !sameContent(grid, gridText(grid), storedText(grid)))
        writeBack(grid);
    // The grid takes the keyboard back, unless the user has moved on to another control.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == list || list->isAncestorOf(focus))
        list->setFocus(Qt::OtherFocusReason);
}

void DetailGrids::cellDoubleClick(Grid grid, int row, int column)
{
    dclistbox* list = box(grid);
    // A negative row or column, a click outside the cells, opens nothing.
    if (row < 0 || column < 0 || row >= list->ListCount())
        return;
    if (grid == Owner && column != 1)
        return; // the labels are not edited
    if (hasPasswordColumn(grid) && column == PasswordColumn && !m_window->showPasswords) {
        UserMessages::beep();
        const QString answer = UserMessages::ask(
            m_window, QStringLiteral("Passwords Are Hidden"),
            QStringLiteral("In order to edit password information, passwords must be shown first."),
            {QStringLiteral("&Show Passwords"), QStringLiteral("Cancel")}, 0, 1);
        // Any answer but Show Passwords, Cancel included, leaves the cell closed.
        if (answer.compare(QLatin1String("&Show Passwords"), Qt::CaseInsensitive) != 0)
            return;
        m_window->doShowPasswords();
    }
    list->Edit(row, column);
}
