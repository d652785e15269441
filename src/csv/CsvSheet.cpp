#include "csv/CsvSheet.h"

#include "platform/ListBox.h"
#include "store/Globals.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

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
    // Sizes in the design are in screen pixels; a wider system font steps down until the text fits.
    QFont bold = label->font();
    bold.setBold(true);
    for (int size = 14; size >= 10; --size) {
        bold.setPixelSize(size);
        if (QFontMetrics(bold).horizontalAdvance(text) <= rect.width())
            break;
    }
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
    // The columns may add up to a little more than the list is wide; the list still never moves
    // sideways (as bringing a clicked cell into view would), so the first column always shows.
    QScrollBar* sideways = list->horizontalScrollBar();
    QObject::connect(sideways, &QScrollBar::rangeChanged, list, [sideways](int, int max) {
        if (max != 0)
            sideways->setRange(0, 0);
    });
    list->CellBackgroundPaint = [](ListBoxGraphics& g, int row, int) {
        if (row % 2 == 0) {
            g.ForeColor = Globals::getGreyRowColor();
            g.fillRect(0, 0, g.Width, g.Height);
        }
        return false;
    };
    return list;
}
