#pragma once
// Workbooks (Excel 2007 xlsx) written row by row: the rows go to temporary files as they
// are written, so memory stays flat however many rows a sheet gets; save() assembles the
// workbook and hands it to its target. libxlsxwriter makes the package (the styles, the
// sheets' settings, the properties); the cells of each sheet are written here as the sheet
// part's XML, with numbers as the library writes them ("%.16G") made without printf, and
// put into the sheet's part when the package is copied to its target, packed at a fast
// level (the cells are most of a workbook's bytes).
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace io {
class OutputFile;
class TemporaryFolder;
}
namespace db {
struct OutputFingerprint;
}

namespace xlsx {

class SheetRows;

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A cell format made by Workbook::addFormat; the default format when empty.
class Format {
public:
    Format() = default;

private:
    friend class Workbook;
    friend class Sheet;
    explicit Format(lxw_format *f) : m_format(f) {}
    lxw_format *m_format = nullptr;
};

// What the file says about itself (File > Properties in a spreadsheet program).
struct Properties {
    QString title;
    QString subject;
    QString author;
    QString comments;
    QString keywords;
    QList<QPair<QString, QString>> custom;   // name, text (texts longer than 255 characters are cut there)
    QString application;                      // the program that wrote the file; empty: the library's default
};

// The properties of a workbook of rows that carries their fingerprint: the title, the
// filters as subject, the fingerprint as comments and as one custom property per item;
// "auditoria" as the program that wrote it.
Properties fingerprintProperties(const QString &title, const db::OutputFingerprint &fingerprint);

// One worksheet. Rows must be written in ascending order; cells of a row in any order.
class Sheet {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxTextLength = 32767;   // longer texts are cut there

    Sheet() = default;   // no sheet yet: Workbook::addSheet gives one

    // Characters an XML text may not hold (U+FFFE, U+FFFF, lone surrogates) become U+FFFD.
    void writeText(int row, int column, const QString &text, Format format = {});
    // A value that is no finite number (infinite, NaN) is written as an empty cell.
    void writeNumber(int row, int column, double value, Format format = {});
    // Width in characters of the default font; the format applies to the empty cells.
    void setColumnWidth(int column, double width, Format format = {});
    // Keeps the first `rows` rows in view while scrolling.
    void freezeRows(int rows);
    void autoFilter(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // A formula ("=SUBTOTAL(9,K5:K9)") with the value it gives, which programs that show
    // a workbook without calculating it (viewers, readers of files) show.
    void writeFormula(int row, int column, const QString &formula, double value, Format format = {});
    // The row's outline level (0 none, up to 7): a spreadsheet folds the rows of a level
    // into the summary row below them. Set before the row's cells are written.
    void setRowLevel(int row, int level);
    // Prints on A4 landscape pages, every column on the width of one page.
    void printLandscapeOnePageWide();
    // Prints rows `firstRow` to `lastRow` (the headings) at the top of every printed page.
    void repeatRowsOnEveryPage(int firstRow, int lastRow);
    // One text over the cells of a row from `firstColumn` to `lastColumn`.
    void mergeColumns(int row, int firstColumn, int lastColumn, const QString &text, Format format = {});

private:
    friend class Workbook;
    Sheet(lxw_worksheet *ws, SheetRows *rows) : m_sheet(ws), m_rows(rows) {}
    lxw_worksheet *m_sheet = nullptr;   // the sheet's settings
    SheetRows *m_rows = nullptr;        // its cells
};

class Workbook {
public:
    // A new workbook for `targetPath` ("-" is standard output), which is written only by
    // save(), through the output writer (io::OutputFile). Throws Error when the output is
    // refused or cannot be opened.
    explicit Workbook(const QString &targetPath);
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // An empty name gives the spreadsheet's default one ("Sheet2" for the second sheet).
    Sheet addSheet(const QString &name = QString());
    // A number format such as "#,##0.00" or "dd/mm/yyyy"; bold for titles. Asking again
    // for a format already made gives that one.
    Format addFormat(const QString &numberFormat, bool bold = false);
    // The same, centred, with a thin rule above the cell when `ruleAbove`, aligned to the
    // left when `left` (numbers align to the right by default).
    Format addFormat(const QString &numberFormat, bool bold, bool centred, bool ruleAbove, bool left = false);
    void setProperties(const Properties &properties);

    // Assembles the workbook and hands it to the target. Throws Error; the target is left
    // as it was when anything fails.
    void save();

    const QString &targetPath() const { return m_target; }

    // Rows a writer puts on one sheet before it goes on to a further one: a sheet's
    // limit (Sheet::kMaxRows) unless set lower (short sheets show the continuation with
    // few rows).
    int rowsPerSheet() const { return m_rowsPerSheet; }
    void setRowsPerSheet(int rows) { m_rowsPerSheet = qBound(1, rows, Sheet::kMaxRows); }

private:
    // While the workbook lives its thread formats numbers the C way: the library writes
    // every number (cells, widths, formulas' values) with printf, which follows LC_NUMERIC.
    // Declared first, so it is in force from the first call into the library to the last.
    struct CNumbers;
    struct CNumbersDeleter {
        void operator()(CNumbers *c) const;
    };
    std::unique_ptr<CNumbers, CNumbersDeleter> m_cNumbers;
    QString m_target;
    std::unique_ptr<io::OutputFile> m_output;
    std::unique_ptr<io::TemporaryFolder> m_scratch;   // the library's temporary files
    QList<lxw_worksheet *> m_sheets;
    int m_outputFd = -1;    // the output writer's file, which save() fills from the package
    int m_packageFd = -1;   // where libxlsxwriter assembles the package (in m_scratch)
    std::vector<std::unique_ptr<SheetRows>> m_rows;   // of each sheet, in order
    QString m_application;
    int m_rowsPerSheet = Sheet::kMaxRows;
    QHash<QString, lxw_format *> m_formats;   // by number format and look
    lxw_workbook *m_workbook = nullptr;
};

} // namespace xlsx
