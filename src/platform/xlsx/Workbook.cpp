#include "Workbook.h"
#include "PackageCopy.h"
#include "db/OutputFingerprint.h"
#include "io/Error.h"
#include "io/OutputFile.h"
#include "io/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <string>
#include <type_traits>
#include <cmath>
#include <cstdio>
#include <clocale>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xlsx {

namespace {

constexpr int kMaxPropertyLength = 255;   // the writer's limit for a custom property's text
constexpr char kPackageName[] = "pacote.xlsx";

QString describe(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

void check(lxw_error e, const QString &what)
{
    if (e != LXW_NO_ERROR)
        throw Error(QStringLiteral("%1: %2").arg(what, describe(e)));
}

// The same for the calls made for every cell or row: the text naming the cell is made
// only when the call failed.
template <typename Describe>
void check(lxw_error e, Describe &&what)
    requires std::is_invocable_r_v<QString, Describe>
{
    if (e != LXW_NO_ERROR)
        check(e, what());
}

// Text as an XML document may hold it: characters XML 1.0 does not allow (U+FFFE, U+FFFF,
// a surrogate without its pair, control characters other than tab and line breaks, which
// the writer itself escapes) become U+FFFD, so that no text makes the sheet unreadable.
QByteArray xmlText(const QString &text)
{
    // Nearly every text is fine as it is: only a text with such a character is copied.
    const auto allowed = [](char16_t u) { return (u >= 0x20 && u < 0xd800) || u == 0x09 || u == 0x0a || u == 0x0d; };
    if (std::all_of(text.begin(), text.end(), [&](QChar c) { return allowed(c.unicode()); }))
        return text.toUtf8();
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = (u >= 0x20 || u == 0x09 || u == 0x0a || u == 0x0d) && !c.isSurrogate() && u != 0xfffe &&
                             u != 0xffff;
        clean += allowed ? c : QChar(QChar::ReplacementCharacter);
    }
    return clean.toUtf8();
}

// Runs `work` with the library's own English lines on standard error kept out of the
// user's sight (they name its temporary files; the failure is reported in Portuguese).
template <typename Work>
auto withLibraryMessagesHeld(Work work)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && sink >= 0) ::dup2(sink, STDERR_FILENO);
    if (sink >= 0) ::close(sink);
    const auto result = work();
    std::fflush(stderr);
    if (saved >= 0) {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    return result;
}

} // namespace

// The cells of one sheet as the sheet part's XML (<row> elements), in a temporary file:
// the current row's cells wait in memory until a later row starts, and are then written in
// the order of their columns. Written as libxlsxwriter writes them in its constant-memory
// mode (inline strings, "%.16G" numbers, the formats' style indexes).
class SheetRows {
public:
    // A file of its own in the workbook's private folder (`folder`, its descriptor), removed
    // from the folder as soon as it is open: only the descriptor reaches it.
    SheetRows(int folder, const QString &name, const QString &target) : m_target(target)
    {
        const QByteArray file = QFile::encodeName(name);
        const int fd = ::openat(folder, file.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::unlinkat(folder, file.constData(), 0);
        m_file = fd >= 0 ? ::fdopen(fd, "w+") : nullptr;
        if (!m_file) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            throw Error(QStringLiteral("Não foi possível criar a planilha \"%1\": %2 (pasta temporária \"%3\").")
                            .arg(target, qt_error_string(error), QDir::tempPath()));
        }
    }
    ~SheetRows()
    {
        if (m_file)
            std::fclose(m_file);
    }
    SheetRows(const SheetRows &) = delete;
    SheetRows &operator=(const SheetRows &) = delete;

    void number(int row, int column, double value, lxw_format *format)
    {
        char *p = cell(row, column, format, "><v>");
        p = numberText(p, value);
        end(p, "</v></c>");
    }
    void blank(int row, int column, lxw_format *format)
    {
        if (!format && !columnFormat(column))
            return;   // an empty cell without a format is no cell
        end(cell(row, column, format, ""), "/>");
    }
    void text(int row, int column, const QByteArray &utf8, lxw_format *format)
    {
        if (utf8.isEmpty()) {
            blank(row, column, format);
            return;
        }
        const bool spaced = std::isspace((unsigned char)utf8.front()) || std::isspace((unsigned char)utf8.back());
        cell(row, column, format, spaced ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>");
        escaped(utf8, true);
        m_cells.append("</t></is></c>");
    }
    void formula(int row, int column, const QByteArray &utf8, double value, lxw_format *format)
    {
        cell(row, column, format, "><f>");
        escaped(utf8.startsWith('=') ? utf8.mid(1) : utf8, false);
        m_cells.append("</f><v>");
        char text[32];
        m_cells.append(text, size_t(numberText(text, value) - text));
        m_cells.append("</v></c>");
    }
    void level(int row, int level)
    {
        startRow(row, 0);
        m_level = level;
        m_maxLevel = std::max(m_maxLevel, level);
    }
    void merge(int row, int firstColumn, int lastColumn)
    {
        m_merges.push_back({row, firstColumn, lastColumn});
    }
    void setColumnFormat(int column, lxw_format *format)
    {
        if (column >= int(m_columnFormats.size()))
            m_columnFormats.resize(size_t(column) + 1, nullptr);
        m_columnFormats[size_t(column)] = format;
    }

    // Writes the last row and checks every write; the rows' size in bytes.
    qint64 finish()
    {
        flushRow();
        flushOut();
        errno = 0;
        if (std::fflush(m_file) != 0 || std::ferror(m_file))
            failed(errno ? errno : EIO);
        return m_size;
    }

    // The sheet part made by the library, with these cells, through `out`.
    void writePart(const QByteArray &part, const PartEdit::Out &out)
    {
        // The library's sheet has no cells: <sheetData/> or <sheetData></sheetData>.
        QByteArray head = part;
        qsizetype data = head.indexOf("<sheetData/>");
        qsizetype dataEnd = data < 0 ? -1 : data + 12;
        if (data < 0) {
            data = head.indexOf("<sheetData></sheetData>");
            dataEnd = data < 0 ? -1 : data + 23;
        }
        if (data < 0)
            throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": a folha montada não tem lugar para as linhas.")
                            .arg(m_target));
        QByteArray tail = head.mid(dataEnd);
        head.truncate(data);
        if (m_lastRow >= 0) {
            QByteArray ref = cellName(m_firstRow, m_firstColumn);
            if (m_lastRow != m_firstRow || m_lastColumn != m_firstColumn)
                ref += ':' + cellName(m_lastRow, m_lastColumn);
            const qsizetype dimension = head.indexOf("<dimension ref=\"");
            const qsizetype close = dimension < 0 ? -1 : head.indexOf("\"/>", dimension + 16);
            if (close > 0)
                head.replace(dimension + 16, close - dimension - 16, ref);
        }
        if (m_maxLevel > 0) {
            const qsizetype format = head.indexOf("<sheetFormatPr ");
            const qsizetype close = format < 0 ? -1 : head.indexOf("/>", format);
            if (close > 0)
                head.insert(close, " outlineLevelRow=\"" + QByteArray::number(m_maxLevel) + '"');
        }
        if (!m_merges.empty()) {
            QByteArray merges = "<mergeCells count=\"" + QByteArray::number(qulonglong(m_merges.size())) + "\">";
            for (const Merge &m : m_merges)
                merges += "<mergeCell ref=\"" + cellName(m.row, m.first) + ':' + cellName(m.row, m.last) + "\"/>";
            merges += "</mergeCells>";
            qsizetype at = -1;
            for (const char *next : {"<conditionalFormatting", "<dataValidations", "<hyperlinks", "<printOptions",
                                     "<pageMargins", "<pageSetup", "</worksheet>"}) {
                at = tail.indexOf(next);
                if (at >= 0)
                    break;
            }
            tail.insert(at < 0 ? tail.size() : at, merges);
        }
        out(head.constData(), head.size());
        if (m_size == 0) {
            out("<sheetData/>", 12);
        } else {
            out("<sheetData>", 11);
            std::rewind(m_file);
            std::vector<char> buffer(1 << 20);
            qint64 left = m_size;
            while (left > 0) {
                const size_t n = std::fread(buffer.data(), 1, size_t(std::min<qint64>(left, qint64(buffer.size()))), m_file);
                if (n == 0)
                    failed(std::ferror(m_file) && errno ? errno : EIO);
                out(buffer.data(), qsizetype(n));
                left -= qint64(n);
            }
            out("</sheetData>", 12);
        }
        out(tail.constData(), tail.size());
    }

private:
    struct Merge {
        int row, first, last;
    };

    [[noreturn]] void failed(int error) const
    {
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": a pasta temporária \"%2\" não "
                                   "aceitou as linhas (%3).")
                        .arg(m_target, QDir::tempPath(), qt_error_string(error)));
    }

    static QByteArray cellName(int row, int column)
    {
        char text[24];
        char *p = text + sizeof text;
        p = rowText(p, row);
        p = columnText(p, column);
        return QByteArray(p, int(text + sizeof text - p));
    }
    // The column's letters, ending at `p`; returns their start.
    static char *columnText(char *p, int column)
    {
        for (int c = column + 1; c > 0; c = (c - 1) / 26)
            *--p = char('A' + (c - 1) % 26);
        return p;
    }
    // The digits of `n`, ending at `p`; returns their start.
    static char *digits(char *p, unsigned n)
    {
        do
            *--p = char('0' + n % 10);
        while (n /= 10);
        return p;
    }
    // A row's number as a sheet shows it (from 1).
    static char *rowText(char *p, int row) { return digits(p, unsigned(row) + 1); }
    // A number as printf's "%.16G" writes it (in the C locale).
    static char *numberText(char *p, double value)
    {
        const auto r = std::to_chars(p, p + 31, value, std::chars_format::general, 16);
        for (char *c = p; c < r.ptr; ++c)
            if (*c == 'e')
                *c = 'E';
            else if (*c >= 'a' && *c <= 'z')
                *c = char(*c - 'a' + 'A');   // inf, nan: never written (see writtenBlank)
        return r.ptr;
    }

    lxw_format *columnFormat(int column) const
    {
        return column < int(m_columnFormats.size()) ? m_columnFormats[size_t(column)] : nullptr;
    }

    void startRow(int row, int column)
    {
        if (row < 0 || row >= Sheet::kMaxRows || column < 0 || column >= Sheet::kMaxColumns || row < m_row)
            throw Error(QStringLiteral("Não foi possível escrever a célula (%1, %2): %3")
                            .arg(row + 1)
                            .arg(column + 1)
                            .arg(QString::fromUtf8(lxw_strerror(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE))));
        if (row != m_row) {
            flushRow();
            m_row = row;
            m_level = 0;
        }
    }

    // Starts a cell's XML: its reference, its style and `rest`; the cell's place in the row
    // is recorded. Returns where its value goes (with room for a number).
    char *cell(int row, int column, lxw_format *format, const char *rest)
    {
        startRow(row, column);
        if (!format)
            format = columnFormat(column);
        const int style = format ? int(lxw_format_get_xf_index(format)) : 0;
        if (!m_order.empty() && m_order.back().first >= column)
            m_sorted = false;
        m_order.push_back({column, m_cells.size()});
        char text[64];
        char *p = text + 24;
        char *name = columnText(p, column);
        m_cells.append("<c r=\"");
        m_cells.append(name, size_t(p - name));
        char *number = rowText(text + 48, row);
        m_cells.append(number, size_t(text + 48 - number));
        m_cells += '"';
        if (style) {
            m_cells.append(" s=\"");
            char *s = digits(text + 64, unsigned(style));
            m_cells.append(s, size_t(text + 64 - s));
            m_cells += '"';
        }
        m_cells.append(rest);
        const size_t at = m_cells.size();
        m_cells.resize(at + 32);
        m_pending = at;
        return m_cells.data() + at;
    }
    void end(char *valueEnd, const char *rest)
    {
        m_cells.resize(size_t(valueEnd - m_cells.data()));
        m_cells.append(rest);
    }
    void escaped(const QByteArray &utf8, bool controls)
    {
        // The room cell() left for a number is not used by a text.
        m_cells.resize(m_pending);
        for (const char c : utf8) {
            switch (c) {
            case '&': m_cells.append("&amp;"); break;
            case '<': m_cells.append("&lt;"); break;
            case '>': m_cells.append("&gt;"); break;
            case '\r':
                if (controls) {
                    m_cells.append("_x000D_");
                    break;
                }
                [[fallthrough]];
            default: m_cells += c;
            }
        }
    }

    void flushRow()
    {
        if (m_row < 0 || (m_order.empty() && m_level == 0)) {
            m_order.clear();
            m_cells.clear();
            return;
        }
        char text[16];
        char *r = rowText(text + sizeof text, m_row);
        m_out.append("<row r=\"");
        m_out.append(r, size_t(text + sizeof text - r));
        m_out += '"';
        if (m_level > 0) {
            m_out.append(" outlineLevel=\"");
            m_out += char('0' + m_level);
            m_out += '"';
        }
        if (m_order.empty()) {
            m_out.append("/>");
        } else {
            m_out += '>';
            if (!m_sorted) {
                // By column; a cell written twice keeps its last text.
                std::stable_sort(m_order.begin(), m_order.end(),
                                 [](const auto &a, const auto &b) { return a.first < b.first; });
            }
            for (size_t i = 0; i < m_order.size(); ++i) {
                if (!m_sorted && i + 1 < m_order.size() && m_order[i + 1].first == m_order[i].first)
                    continue;
                const size_t from = m_order[i].second;
                size_t to = m_cells.size();
                if (m_sorted) {
                    if (i + 1 < m_order.size())
                        to = m_order[i + 1].second;
                } else {
                    for (const auto &o : m_order)
                        if (o.second > from && o.second < to)
                            to = o.second;
                }
                m_out.append(m_cells, from, to - from);
            }
            m_out.append("</row>");
            m_firstColumn = std::min(m_firstColumn, m_order.front().first);
            m_lastColumn = std::max(m_lastColumn, m_order.back().first);
            if (m_firstRow < 0)
                m_firstRow = m_row;
            m_lastRow = m_row;
        }
        m_order.clear();
        m_cells.clear();
        m_sorted = true;
        if (m_out.size() >= (1 << 20))
            flushOut();
    }
    void flushOut()
    {
        if (m_out.empty())
            return;
        errno = 0;
        if (std::fwrite(m_out.data(), 1, m_out.size(), m_file) != m_out.size())
            failed(errno ? errno : EIO);
        m_size += qint64(m_out.size());
        m_out.clear();
    }

    QString m_target;
    std::FILE *m_file = nullptr;
    qint64 m_size = 0;        // bytes in the file
    std::string m_out;        // rows not yet in the file
    int m_row = -1;           // the row being written
    int m_level = 0;          // its outline level
    std::string m_cells;      // its cells as written
    std::vector<std::pair<int, size_t>> m_order;   // column, start in m_cells
    size_t m_pending = 0;
    bool m_sorted = true;     // cells written in the order of their columns
    int m_firstRow = -1, m_lastRow = -1, m_firstColumn = Sheet::kMaxColumns, m_lastColumn = -1;
    int m_maxLevel = 0;
    std::vector<Merge> m_merges;
    std::vector<lxw_format *> m_columnFormats;
};

void Sheet::writeText(int row, int column, const QString &text, Format format)
{
    m_rows->text(row, column, xmlText(text.size() > kMaxTextLength ? text.left(kMaxTextLength) : text), format.m_format);
}

namespace {

// A value that is no spreadsheet number (infinite, not a number) becomes an empty cell,
// never "INF" or "NAN" in the sheet: for a cell's number and a formula's stored value alike.
bool writtenBlank(SheetRows &rows, int row, int column, double value, lxw_format *format)
{
    if (std::isfinite(value))
        return false;
    rows.blank(row, column, format);
    return true;
}

} // namespace

void Sheet::writeNumber(int row, int column, double value, Format format)
{
    if (writtenBlank(*m_rows, row, column, value, format.m_format))
        return;
    m_rows->number(row, column, value, format.m_format);
}

void Sheet::setColumnWidth(int column, double width, Format format)
{
    check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, format.m_format),
          [&] { return QStringLiteral("Não foi possível ajustar a coluna %1").arg(column + 1); });
    m_rows->setColumnFormat(column, format.m_format);
}

void Sheet::freezeRows(int rows)
{
    worksheet_freeze_panes(m_sheet, lxw_row_t(rows), 0);
}

void Sheet::autoFilter(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    check(worksheet_autofilter(m_sheet, lxw_row_t(firstRow), lxw_col_t(firstColumn), lxw_row_t(lastRow),
                               lxw_col_t(lastColumn)),
          QStringLiteral("Não foi possível aplicar o filtro"));
}

void Sheet::writeFormula(int row, int column, const QString &formula, double value, Format format)
{
    if (writtenBlank(*m_rows, row, column, value, format.m_format))
        return;
    m_rows->formula(row, column, formula.toUtf8(), value, format.m_format);
}

void Sheet::setRowLevel(int row, int level)
{
    if (level < 0 || level > 7)
        throw Error(QStringLiteral("Não foi possível agrupar a linha %1: %2")
                        .arg(row + 1)
                        .arg(QString::fromUtf8(lxw_strerror(LXW_ERROR_PARAMETER_VALIDATION))));
    m_rows->level(row, level);
}

void Sheet::printLandscapeOnePageWide()
{
    worksheet_set_landscape(m_sheet);
    worksheet_set_paper(m_sheet, 9);   // A4
    worksheet_fit_to_pages(m_sheet, 1, 0);
}

void Sheet::repeatRowsOnEveryPage(int firstRow, int lastRow)
{
    check(worksheet_repeat_rows(m_sheet, lxw_row_t(firstRow), lxw_row_t(lastRow)),
          [&] { return QStringLiteral("Não foi possível repetir as linhas %1 a %2 em cada página").arg(firstRow + 1).arg(lastRow + 1); });
}

void Sheet::mergeColumns(int row, int firstColumn, int lastColumn, const QString &text, Format format)
{
    // As the library merges: the text in the first cell, the others empty in its format.
    m_rows->text(row, firstColumn, xmlText(text.left(kMaxTextLength)), format.m_format);
    for (int c = firstColumn + 1; c <= lastColumn; ++c)
        m_rows->blank(row, c, format.m_format);
    m_rows->merge(row, firstColumn, lastColumn);
}

// The library prints numbers with the C library's printf, which follows LC_NUMERIC: under
// a Portuguese locale 25.6 would become "25,6", which no spreadsheet reads as a number.
struct Workbook::CNumbers {
    CNumbers() : m_previous(::uselocale(cLocale())) {}
    ~CNumbers() { ::uselocale(m_previous); }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    static locale_t cLocale()
    {
        static const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", ::duplocale(LC_GLOBAL_LOCALE));
        return c ? c : LC_GLOBAL_LOCALE;
    }
    locale_t m_previous;
};

void Workbook::CNumbersDeleter::operator()(CNumbers *c) const
{
    delete c;
}

Workbook::Workbook(const QString &targetPath) : m_cNumbers(new CNumbers), m_target(targetPath)
{
    // The output writer's file becomes the target only once the workbook is complete.
    m_output = std::make_unique<io::OutputFile>(targetPath);
    try {
        m_outputFd = m_output->openDescriptor();
    } catch (const io::Error &e) {
        throw Error(e.message());
    }
    // The library's own temporary files (the rows, the parts being packed) go to a
    // private folder that is removed with the workbook, also when a signal stops the run.
    try {
        m_scratch = std::make_unique<io::TemporaryFolder>(QDir::tempPath(), QStringLiteral("auditoria-planilha"));
    } catch (const io::Error &e) {
        throw Error(e.message());
    }
    // libxlsxwriter assembles the package in the private folder, in a file made here for
    // it (the owner's only) and read back through that descriptor; save() copies it into
    // the output writer's file, naming the program that wrote it on the way. The library
    // takes paths only: they lead into the folder through its descriptor.
    m_packageFd = ::openat(m_scratch->descriptor(), kPackageName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600);
    if (m_packageFd >= 0)
        ::fchmod(m_packageFd, 0600);   // written by the library by its name: writable whatever the umask
    if (m_packageFd < 0)
        throw Error(QStringLiteral("Não foi possível criar a planilha \"%1\": %2 (pasta temporária \"%3\").")
                        .arg(targetPath, qt_error_string(errno), QDir::tempPath()));
    const QByteArray path = QFile::encodeName(m_scratch->reachablePath() + QLatin1Char('/') + QLatin1String(kPackageName));
    const QByteArray tmpdir = QFile::encodeName(m_scratch->reachablePath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;   // rows go to temporary files as they are written
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    options.use_zip64 = LXW_TRUE;
    m_workbook = workbook_new_opt(path.constData(), &options);
    if (!m_workbook) {
        ::close(m_packageFd);   // no destructor runs for a constructor that throws
        throw Error(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(targetPath));
    }
}

Workbook::~Workbook()
{
    if (m_workbook)   // frees it; the output writer discards the unfinished file
        withLibraryMessagesHeld([this] { return workbook_close(m_workbook); });
    if (m_packageFd >= 0)
        ::close(m_packageFd);
}

Sheet Workbook::addSheet(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(m_workbook, name.isEmpty() ? nullptr : utf8.constData());
    if (!ws)
        throw Error(QStringLiteral("Não foi possível criar a folha \"%1\" da planilha.").arg(name));
    m_sheets.push_back(ws);
    m_rows.push_back(std::make_unique<SheetRows>(
        m_scratch->descriptor(), QStringLiteral("linhas%1.xml").arg(m_rows.size() + 1), m_target));
    return Sheet(ws, m_rows.back().get());
}

Format Workbook::addFormat(const QString &numberFormat, bool bold)
{
    return addFormat(numberFormat, bold, false, false, false);
}

// One library format per distinct look: the library finds the index of a format that
// repeats another one by hashing it again on every cell written with it.
Format Workbook::addFormat(const QString &numberFormat, bool bold, bool centred, bool ruleAbove, bool left)
{
    const QString key = QStringLiteral("%1|%2%3%4%5").arg(numberFormat).arg(int(bold)).arg(int(centred)).arg(int(ruleAbove)).arg(int(left && !centred));
    if (lxw_format *known = m_formats.value(key))
        return Format(known);
    lxw_format *f = workbook_add_format(m_workbook);
    if (!f)
        throw Error(QStringLiteral("Não foi possível criar um formato da planilha."));
    if (!numberFormat.isEmpty())
        format_set_num_format(f, xmlText(numberFormat).constData());
    if (bold)
        format_set_bold(f);
    if (centred)
        format_set_align(f, LXW_ALIGN_CENTER);
    else if (left)
        format_set_align(f, LXW_ALIGN_LEFT);
    if (ruleAbove)
        format_set_top(f, LXW_BORDER_THIN);
    m_formats.insert(key, f);
    return Format(f);
}

Properties fingerprintProperties(const QString &title, const db::OutputFingerprint &fingerprint)
{
    Properties p;
    p.title = title;
    p.subject = fingerprint.filters;
    p.author = QStringLiteral("Auditoria de Estoque");
    p.comments = fingerprint.text();
    p.custom = fingerprint.properties();
    p.application = QStringLiteral("auditoria");
    return p;
}

void Workbook::setProperties(const Properties &p)
{
    const QByteArray title = xmlText(p.title), subject = xmlText(p.subject), author = xmlText(p.author),
                     comments = xmlText(p.comments), keywords = xmlText(p.keywords);
    const auto text = [](const QByteArray &b) { return b.isEmpty() ? nullptr : const_cast<char *>(b.constData()); };
    lxw_doc_properties props = {};
    props.title = text(title);
    props.subject = text(subject);
    props.author = text(author);
    props.comments = text(comments);
    props.keywords = text(keywords);
    check(workbook_set_properties(m_workbook, &props), QStringLiteral("Não foi possível gravar as propriedades"));
    m_application = p.application;
    for (const auto &[name, value] : p.custom) {
        check(workbook_set_custom_property_string(m_workbook, xmlText(name).constData(),
                                                  xmlText(value.left(kMaxPropertyLength)).constData()),
              QStringLiteral("Não foi possível gravar a propriedade \"%1\"").arg(name));
    }
}

void Workbook::save()
{
    // Every row in its file, every write checked: a full folder or a file size limit fails
    // the workbook instead of leaving it without rows.
    for (const auto &rows : m_rows)
        rows->finish();
    lxw_workbook *wb = m_workbook;
    m_workbook = nullptr;   // workbook_close frees it, also when it fails
    const lxw_error e = withLibraryMessagesHeld([wb] { return workbook_close(wb); });
    if (e != LXW_NO_ERROR)
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2").arg(m_target, describe(e)));
    // The library names a program of its own in docProps/app.xml and has no setting for it.
    const QString application = m_application;
    bool named = false;
    copyPackage(m_packageFd, m_outputFd, m_target, [&](const char *name) {
        PartEdit edit;
        int sheet = 0;
        if (qstrcmp(name, "docProps/app.xml") == 0) {
            edit.write = [&](const QByteArray &xml, const PartEdit::Out &out) {
                named = true;
                if (application.isEmpty()) {
                    out(xml.constData(), xml.size());
                    return;
                }
                static const QRegularExpression element(QStringLiteral("<Application>[^<]*</Application>"));
                QString text = QString::fromUtf8(xml);
                text.replace(element, QStringLiteral("<Application>%1</Application>")
                                          .arg(QString::fromUtf8(xmlText(application)).toHtmlEscaped()));
                const QByteArray changed = text.toUtf8();
                out(changed.constData(), changed.size());
            };
        } else if (std::sscanf(name, "xl/worksheets/sheet%d.xml", &sheet) == 1 && sheet >= 1 &&
                   sheet <= int(m_rows.size())) {
            // The cells, most of the workbook's bytes, packed fast.
            SheetRows &rows = *m_rows[size_t(sheet - 1)];
            edit.level = 1;
            edit.large = true;
            edit.write = [&rows](const QByteArray &xml, const PartEdit::Out &out) { rows.writePart(xml, out); };
        }
        return edit;
    });
    if (!named)
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": o pacote montado não tem a parte %2.")
                        .arg(m_target, QStringLiteral("docProps/app.xml")));
    ::close(m_packageFd);
    m_packageFd = -1;
    m_rows.clear();
    m_scratch.reset();
    try {
        m_output->commit();
    } catch (const io::Error &e) {
        throw Error(e.message());
    }
}

} // namespace xlsx
