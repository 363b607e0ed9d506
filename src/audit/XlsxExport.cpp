/*
 * Turns the rows left in a query into worksheet cells, choosing number, date or text by the type
 * of each value. One Sheets object holds the current sheet, its next free row and the widest text
 * seen per column. When a sheet is full it is finished and another is started with the same
 * header. Filter range and column widths depend on the rows written, so they are set last, just
 * before a sheet is left.
 */
#include "XlsxExport.h"
#include "AuditReportLayouts.h"

#include "db/Query.h"
#include "db/Value.h"
#include "xlsx/Workbook.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace audit {

namespace {

constexpr double kMaxWidth = 60;   // characters; longer texts wrap out of view, not the sheet

// The report's display format ("#,0.00;-#,0.00") as a spreadsheet number format.
QString spreadsheetFormat(QString format)
{
    // Both sections change: "#,0.00;-#,0.00" becomes "#,##0.00;-#,##0.00".
    return format.replace(QStringLiteral("#,0"), QStringLiteral("#,##0"));
}

// Characters a number takes shown with `decimals` decimals and thousands separators.
int shownLength(double x, int decimals)
{
    // For -1234.5 with 2 decimals: "1234.50" has 7 characters, 4 of them whole digits, so one
    // separator and the sign make 9, as in "-1,234.50".
    const QString digits = QString::number(std::fabs(x), 'f', decimals);
    const int whole = int(digits.size()) - (decimals ? decimals + 1 : 0);
    return int(digits.size()) + (whole - 1) / 3 + (x < 0 ? 1 : 0);
}

struct Sheets {
    xlsx::Workbook &book;
    QStringList header;
    QString name;
    xlsx::Format bold;
    xlsx::Sheet sheet;
    int count = 0;
    int row = 0;   // next row of the current sheet
    std::vector<double> widths;

    Sheets(xlsx::Workbook &b, const QStringList &h, const QString &n)
        : book(b), header(h), name(n), bold(b.addFormat(QString(), true))
    {
        startSheet();
    }

    // Replaces `sheet` and resets `widths`, so finishSheet() must have run on the previous sheet
    // first.
    void startSheet()
    {
        ++count;
        sheet = book.addSheet(count == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(count));
        widths.assign(header.size(), 0);
        for (int c = 0; c < header.size(); ++c) {
            sheet.writeText(0, c, header.at(c), bold);
            widths[c] = header.at(c).size() + 3;   // room for the filter button
        }
        sheet.freezeRows(1);
        sheet.repeatRowsOnEveryPage(0, 0);
        row = 1;
    }

    void finishSheet()
    {
        // `row` is the next free row, so the last one written is row - 1; without data that is the
        // header row itself.
        sheet.autoFilter(0, 0, std::max(row - 1, 0), int(header.size()) - 1);
        for (int c = 0; c < header.size(); ++c)
            sheet.setColumnWidth(c, std::min(widths[c] + 1, kMaxWidth));
    }

    void fit(int column, int length) { widths[column] = std::max(widths[column], double(length)); }
};

} // namespace

qint64 writeXlsx(db::Query &q, xlsx::Workbook &book,
                 const std::function<void(qint64)> &progress, const QString &sheetName,
                 const std::function<bool(const db::Query &)> &keep)
{
    QStringList header;
    for (int i = 0; i < q.fieldCount(); ++i) header << q.field(i).name();
    const QString numberFormat = spreadsheetFormat(kFormatoNumero);
    // Counts the characters after the point in the positive section: "#,##0.00" gives 2.
    const int decimals = int(numberFormat.section(QLatin1Char(';'), 0, 0).section(QLatin1Char('.'), 1).size());
    const xlsx::Format number = book.addFormat(numberFormat);
    const xlsx::Format integer = book.addFormat(QStringLiteral("0"));
    const xlsx::Format date = book.addFormat(QStringLiteral("dd/mm/yyyy"));
    const xlsx::Format dateTime = book.addFormat(QStringLiteral("dd/mm/yyyy hh:mm:ss"));

    Sheets sheets(book, header, sheetName);
    qint64 written = 0;
    for (; !q.eof(); q.next()) {
        if (keep && !keep(q)) continue;
        // Checked only once a row is known to be kept, so a continuation sheet always gets at
        // least one row.
        if (sheets.row >= book.rowsPerSheet()) {
            sheets.finishSheet();
            sheets.startSheet();
        }
        const int r = sheets.row++;
        for (int c = 0; c < q.fieldCount(); ++c) {
            const db::Value &v = q.currentValue(c);
            switch (v.type()) {
            case db::FieldType::Null: break;   // an empty cell
            case db::FieldType::Integer:
                sheets.sheet.writeNumber(r, c, double(v.toInt()), integer);
                sheets.fit(c, int(QString::number(v.toInt()).size()));
                break;
            case db::FieldType::Float:
                sheets.sheet.writeNumber(r, c, v.toDouble(), number);
                sheets.fit(c, shownLength(v.toDouble(), decimals));
                break;
            case db::FieldType::DateTime: {
                const QDateTime dt = v.toDateTime();
                // A time of exactly 00:00 is shown as a date alone, 10 characters wide instead of
                // 19.
                const bool midnight = dt.time() == QTime(0, 0);
                sheets.sheet.writeNumber(r, c, db::toDays(dt), midnight ? date : dateTime);
                sheets.fit(c, midnight ? 10 : 19);
                break;
            }
            default: {
                const QString text = v.toText();
                sheets.sheet.writeText(r, c, text);
                sheets.fit(c, int(text.size()));
                break;
            }
            }
        }
        // The increment stands first so that rows are counted even without a `progress` callback;
        // skipped rows never count.
        if (++written % 10000 == 0 && progress) progress(written);
    }
    // The loop finishes only full sheets; the last one, even with no rows, is finished here.
    sheets.finishSheet();
    return written;
}

} // namespace audit
