#include "csv/CsvSheet.h"

#include "app/Globals.h"
#include "platform/ListBox.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

void CsvSheet::setUp(QDialog* sheet, const QString& objectName, const QString& title, int width, int height)
{
    sheet->setObjectName(objectName);
    sheet->setWindowTitle(title);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sheet->setFixedSize(width, height);
}

QLabel* CsvSheet::heading(QDialog* sheet, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, sheet);
    label->setObjectName(QStringLiteral("StaticText1"));
    label->setGeometry(rect);
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setPointSize(14);
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QPushButton* CsvSheet::button(QDialog* sheet, const QString& objectName, const QString& caption, const QRect& rect)
{
    auto* button = new QPushButton(caption, sheet);
    button->setObjectName(objectName);
    button->setGeometry(rect);
    return button;
}

ListBox* CsvSheet::fieldList(QDialog* sheet, const QRect& rect, int rowHeight, const QString& columnWidths)
{
    auto* list = new ListBox(sheet);
    list->setObjectName(QStringLiteral("boxFields"));
    list->setGeometry(rect);
    list->setColumnCount(2);
    list->setColumnWidths(columnWidths);
    list->setDefaultRowHeight(rowHeight);
    list->setScrollBarHorizontal(false);
    list->CellBackgroundPaint = [](ListBoxGraphics& g, int row, int) {
        if (row % 2 == 0) {
            g.ForeColor = Globals::getGreyRowColor();
            g.fillRect(0, 0, g.Width, g.Height);
        }
        return false;
    };
    return list;
}
