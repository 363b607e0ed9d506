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

#include <cerrno>
#include <type_traits>
#include <cmath>
#include <cstdio>
#include <clocale>
#include <fcntl.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

void Sheet::writeText(int row, int column, const QString &text, Format format)
{
    const QByteArray utf8 = xmlText(text.size() > kMaxTextLength ? text.left(kMaxTextLength) : text);
    check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), format.m_format),
          [&] { return QStringLiteral("Não foi possível escrever a célula (%1, %2)").arg(row + 1).arg(column + 1); });
}

namespace {

// A value that is no spreadsheet number (infinite, not a number) becomes an empty cell,
// never "INF" or "NAN" in the sheet: for a cell's number and a formula's stored value alike.
bool writtenBlank(lxw_worksheet *sheet, int row, int column, double value, lxw_format *format)
{
    if (std::isfinite(value))
        return false;
    check(worksheet_write_blank(sheet, lxw_row_t(row), lxw_col_t(column), format),
          [&] { return QStringLiteral("Não foi possível escrever a célula (%1, %2)").arg(row + 1).arg(column + 1); });
    return true;
}

} // namespace

void Sheet::writeNumber(int row, int column, double value, Format format)
{
    if (writtenBlank(m_sheet, row, column, value, format.m_format))
        return;
    check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, format.m_format),
          [&] { return QStringLiteral("Não foi possível escrever a célula (%1, %2)").arg(row + 1).arg(column + 1); });
}

void Sheet::setColumnWidth(int column, double width, Format format)
{
    check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, format.m_format),
          [&] { return QStringLiteral("Não foi possível ajustar a coluna %1").arg(column + 1); });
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
    if (writtenBlank(m_sheet, row, column, value, format.m_format))
        return;
    check(worksheet_write_formula_num(m_sheet, lxw_row_t(row), lxw_col_t(column), formula.toUtf8().constData(),
                                      format.m_format, value),
          [&] { return QStringLiteral("Não foi possível escrever a fórmula da célula (%1, %2)").arg(row + 1).arg(column + 1); });
}

void Sheet::setRowLevel(int row, int level)
{
    lxw_row_col_options options = {};
    options.level = uint8_t(level);
    check(worksheet_set_row_opt(m_sheet, lxw_row_t(row), LXW_DEF_ROW_HEIGHT, nullptr, &options),
          [&] { return QStringLiteral("Não foi possível agrupar a linha %1").arg(row + 1); });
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
    const QByteArray utf8 = xmlText(text.left(kMaxTextLength));
    check(worksheet_merge_range(m_sheet, lxw_row_t(row), lxw_col_t(firstColumn), lxw_row_t(row), lxw_col_t(lastColumn),
                                utf8.constData(), format.m_format),
          [&] { return QStringLiteral("Não foi possível juntar as células da linha %1").arg(row + 1); });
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
    return Sheet(ws);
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

// The rows already in the library's temporary files, and room for packing them: the
// library does not check its own writes there, so a full folder or a file size limit
// would give a workbook that silently lacks rows.
void Workbook::checkScratch()
{
    qint64 largest = 0;
    for (lxw_worksheet *ws : m_sheets) {
        FILE *rows = ws->optimize_tmpfile;
        if (!rows) continue;
        errno = 0;
        if (std::fflush(rows) != 0 || std::ferror(rows)) {
            const int error = errno ? errno : EIO;
            throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": a pasta temporária \"%2\" não "
                                       "aceitou as linhas (%3).")
                            .arg(m_target, QDir::tempPath(), qt_error_string(error)));
        }
        const qint64 size = qint64(::lseek(::fileno(rows), 0, SEEK_END));
        largest = qMax(largest, size);
    }
    // Packing writes each sheet once more, whole, into a temporary file.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(largest) + 65536 > limit.rlim_cur)
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2 (limite de tamanho de arquivo do "
                                   "processo: %3 bytes).")
                        .arg(m_target, qt_error_string(EFBIG))
                        .arg(qulonglong(limit.rlim_cur)));
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(m_scratch->reachablePath()).constData(), &fs) == 0 &&
        qint64(fs.f_bavail) * qint64(fs.f_frsize) < largest + 65536)
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2 na pasta temporária \"%3\" "
                                   "(são precisos %4 bytes).")
                        .arg(m_target, qt_error_string(ENOSPC), QDir::tempPath())
                        .arg(largest + 65536));
}

void Workbook::save()
{
    checkScratch();
    lxw_workbook *wb = m_workbook;
    m_workbook = nullptr;   // workbook_close frees it, also when it fails
    const lxw_error e = withLibraryMessagesHeld([wb] { return workbook_close(wb); });
    if (e != LXW_NO_ERROR)
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2").arg(m_target, describe(e)));
    // The library names a program of its own in docProps/app.xml and has no setting for it.
    const QString application = m_application;
    copyPackageEditingPart(m_packageFd, m_outputFd, m_target, "docProps/app.xml", [&application](const QByteArray &xml) {
        if (application.isEmpty())
            return xml;
        static const QRegularExpression element(QStringLiteral("<Application>[^<]*</Application>"));
        QString text = QString::fromUtf8(xml);
        text.replace(element, QStringLiteral("<Application>%1</Application>").arg(QString::fromUtf8(xmlText(application)).toHtmlEscaped()));
        return text.toUtf8();
    });
    ::close(m_packageFd);
    m_packageFd = -1;
    m_scratch.reset();
    try {
        m_output->commit();
    } catch (const io::Error &e) {
        throw Error(e.message());
    }
}

} // namespace xlsx
