#pragma once
// A written workbook read back with openpyxl (support/read_xlsx.py), as a spreadsheet
// program would read it.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace testsupport {

// The workbook as read_xlsx.py prints it; throws std::runtime_error with the reader's
// message when the file cannot be read.
QJsonObject readXlsx(const QString &path);

// The cells of one sheet: [row, column, type ("n", "d", "s"), value, number format], rows
// and columns counted from 1.
QJsonArray xlsxCells(const QJsonObject &book, const QString &sheet);

// One cell of the list, or an empty array when the cell is empty.
QJsonArray xlsxCell(const QJsonArray &cells, int row, int column);

// Type and value of one cell ([type, value]), or an empty array when the cell is empty.
QJsonArray xlsxTypedValue(const QJsonArray &cells, int row, int column);

} // namespace testsupport
