#pragma once

#include <QRect>
#include <QString>

class ListBox;
class QDialog;
class QLabel;
class QPushButton;

// What the import and export sheets share: the window itself, its bold heading, its buttons and
// the striped field list, laid out at the given design rectangles.
namespace CsvSheet {

// A fixed-size sheet, modal to its main window, with no close box.
void setUp(QDialog* sheet, const QString& objectName, const QString& title, int width, int height);
QLabel* heading(QDialog* sheet, const QString& text, const QRect& rect);
QPushButton* button(QDialog* sheet, const QString& objectName, const QString& caption, const QRect& rect);
// The field list: grey on every even row, in either appearance.
ListBox* fieldList(QDialog* sheet, const QRect& rect, int rowHeight, const QString& columnWidths);

} // namespace CsvSheet
