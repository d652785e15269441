/*
 * Builds the sheet from a Layout: a one-column list whose rows can be dragged into order, a bar
 * with "+" and "-" labels under it, and a cancel and a default button, each placed by its
 * rectangle and anchor flags against the design size. fillRows records the entries the sheet
 * opened with and tags each row with its index; rows added later carry no tag. rowsOnto reads
 * those tags back and hands the rows to ShortcutListMerge together with the list the library holds
 * now. Subclasses decide what removal and the default button do, and done deletes the sheet after
 * every close.
 */
#include "shortcuts/ShortcutListSheet.h"

#include "controls/dclistbox.h"
#include "platform/Anchor.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/TextColour.h"
#include "shortcuts/ShortcutListMerge.h"
#include "store/Globals.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>

namespace {
// The "+" and "-" labels show PressedText while the mouse is held down on them, and PlainText
// otherwise.
const QColor PressedText(0x28, 0xAC, 0xE2);
const QColor PlainText(Qt::white);
} // namespace

ShortcutListSheet::ShortcutListSheet(QWidget* parent,
                                     const QString& objectName,
                                     const QString& listName,
                                     const Layout& layout)
    : QDialog(parent)
{
    using namespace Anchor;
    setObjectName(objectName);
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    resize(layout.size);
    setMinimumSize(layout.minimum);

    m_list = new dclistbox(this);
    m_list->setObjectName(listName);
    m_list->setColumnCount(1);
    m_list->setHasHeading(true);
    m_list->setDefaultRowHeight(layout.rowHeight);
    m_list->setSelectionType(1);
    m_list->setDragReorderRows(true);
    m_list->setScrollBarHorizontal(false);
    m_list->allowdeletions = false;
    m_list->SpreadSheet = false;
    m_list->AskForDeleteConfirmation = false;
    place(m_list, layout.list, Left | Top | Right | Bottom, layout.size);
    // Stripes the list: rows 0, 2, 4 and so on are filled grey, and odd rows keep the list's own
    // background.
    m_list->CellBackgroundPaint = [](ListBoxGraphics& g, int row, int) {
        if (row % 2 == 0) {
            g.ForeColor = Globals::getGreyRowColor();
            g.fillRect(0, 0, g.Width, g.Height);
        }
        return false;
    };
    // Returning true from listKeyDown keeps the key from the list's own handling.
    m_list->KeyDown = [this](const QString& key) { return listKeyDown(key); };
    connect(m_list, &ListBox::CellDoubleClick, m_list, [this](int row, int column) { m_list->Edit(row, column); });
    // cellEditEnded is virtual, so a subclass can act on the edited text before focus returns to
    // the list.
    connect(m_list, &ListBox::CellLostFocus, this, &ShortcutListSheet::cellEditEnded);
    connect(m_list, &ListBox::EnableMenuItems, m_list, &dclistbox::enableEditItems);

    m_bar = new Canvas(this);
    m_bar->setObjectName(QStringLiteral("DBActionBar"));
    place(m_bar, layout.bar, Left | Right | Bottom, layout.size);
    m_bar->Paint = [this](QPainter& g) {
        g.fillRect(m_bar->rect(), Globals::isDarkAppearance() ? QColor(0x0F0F10) : QColor(0x959595));
    };

    m_add = new ClickLabel(this);
    m_add->setObjectName(QStringLiteral("btnAddGroup1111"));
    m_add->setText(QStringLiteral("+"));
    place(m_add, layout.addLabel, Left | Bottom, layout.size);
    m_delete = new ClickLabel(this);
    m_delete->setObjectName(QStringLiteral("btnDeleteGroup1111"));
    m_delete->setText(QStringLiteral("-"));
    place(m_delete, layout.deleteLabel, Left | Bottom, layout.size);
    // Both labels act on the mouse release, not the press (see bindLabel).
    bindLabel(m_add, &ShortcutListSheet::addRow);
    bindLabel(m_delete, &ShortcutListSheet::deleteIfSelected);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("PushButton2"));
    place(m_cancel, layout.cancelButton, Right | Bottom, layout.size);
    m_default = new QPushButton(layout.defaultCaption, this);
    m_default->setObjectName(QStringLiteral("PushButton1"));
    m_default->setDefault(true);
    place(m_default, layout.defaultButton, Right | Bottom, layout.size);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_default, &QPushButton::clicked, this, [this] { defaultAction(); });

    setTabOrder(m_list, m_cancel);
    setTabOrder(m_cancel, m_default);
}

void ShortcutListSheet::bindLabel(ClickLabel* label, void (ShortcutListSheet::*action)())
{
    QFont font = label->font();
    font.setPixelSize(18);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    setTextColour(label, PlainText);
    label->raise();
    label->MouseDown = [label](int, int) {
        setTextColour(label, PressedText);
        return true;
    };
    connect(label, &ClickLabel::MouseUp, this, [this, label, action](int x, int y) {
        if (x >= 0 && y >= 0 && x <= label->width() && y <= label->height())
            (this->*action)();
        setTextColour(label, PlainText);
    });
    connect(label, &ClickLabel::MouseExit, this, [label] { setTextColour(label, PlainText); });
}

QStringList ShortcutListSheet::rows() const
{
    QStringList texts;
    for (int row = 0; row < m_list->ListCount(); ++row)
        texts.append(m_list->Cell(row, 0));
    return texts;
}

void ShortcutListSheet::fillRows(const QStringList& entries)
{
    // m_opened must match the tags: with entries {"a","b"}, the rows get tags 0 and 1, and tag i
    // names m_opened[i].
    m_opened = entries;
    m_list->DeleteAllRows();
    m_list->beginUpdate();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        m_list->AddRow(entries.at(i));
        m_list->setRowTag(m_list->LastIndex(), int(i));
    }
    m_list->endUpdate();
}

// A row whose tag is not an int is one the user added and goes to the merge as -1. For example,
// with opened {"a","b"}, deleting "a" and adding "c" gives {(1,"b"),(-1,"c")}.
QStringList ShortcutListSheet::rowsOnto(const QStringList& held) const
{
    QList<ShortcutListMerge::Row> edited;
    for (int row = 0; row < m_list->ListCount(); ++row) {
        bool filled = false;
        const int opened = m_list->RowTag(row).toInt(&filled);
        edited.append({filled ? opened : -1, m_list->Cell(row, 0)});
    }
    return ShortcutListMerge::onto(m_opened, edited, held);
}

void ShortcutListSheet::addRow()
{
    // The new row gets no tag, so rowsOnto treats it as the user's own.
    m_list->AddRow(QString());
    m_list->Edit(m_list->LastIndex(), 0);
}

void ShortcutListSheet::deleteIfSelected()
{
    // "-" with nothing selected does nothing, so deleteSelected can rely on at least one selected
    // row.
    if (m_list->returnSelectionCount() > 0)
        deleteSelected();
}

bool ShortcutListSheet::listKeyDown(const QString& key)
{
    const int row = m_list->ListIndex();
    // Character 13 (Return) opens the selected row for editing.
    if (row >= 0 && key == QString(QChar(13))) {
        m_list->Edit(row, 0);
        return true;
    }
    // Character 8 (Backspace) checks the current row rather than the selection count before it
    // removes.
    if (row >= 0 && key == QString(QChar(8))) {
        deleteSelected();
        return true;
    }
    // Ctrl+N arrives as "n" or, from some keyboards, as the control character it makes.
    const bool control = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    if (control && (key.compare(QLatin1String("n"), Qt::CaseInsensitive) == 0 || key == QString(QChar(14)))) {
        addRow();
        return true;
    }
    // Every other key, and Return or Backspace with no row selected, goes on to the list.
    return false;
}

void ShortcutListSheet::done(int result)
{
    // QDialog::done hides the sheet and sets its result first. The deletion waits for the event
    // loop, so code still running in this call can use the object.
    QDialog::done(result);
    deleteLater();
}

void ShortcutListSheet::cellEditEnded(int, int)
{
    m_list->setFocus();
}
