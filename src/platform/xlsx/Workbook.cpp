#include "Workbook.h"
#include "db/OutputFingerprint.h"
#include "io/Error.h"
#include "io/OutputFile.h"
#include <QDir>
#include <QFile>
#include <xlsxwriter.h>

namespace xlsx {

namespace {

constexpr int kMaxPropertyLength = 255;   // the writer's limit for a custom property's text

QString describe(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

void check(lxw_error e, const QString &what)
{
    if (e != LXW_NO_ERROR)
        throw Error(QStringLiteral("%1: %2").arg(what, describe(e)));
}

} // namespace

void Sheet::writeText(int row, int column, const QString &text, Format format)
{
    const QByteArray utf8 = (text.size() > kMaxTextLength ? text.left(kMaxTextLength) : text).toUtf8();
    check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), format.m_format),
          QStringLiteral("Não foi possível escrever a célula (%1, %2)").arg(row + 1).arg(column + 1));
}

void Sheet::writeNumber(int row, int column, double value, Format format)
{
    check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, format.m_format),
          QStringLiteral("Não foi possível escrever a célula (%1, %2)").arg(row + 1).arg(column + 1));
}

void Sheet::setColumnWidth(int column, double width, Format format)
{
    check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, format.m_format),
          QStringLiteral("Não foi possível ajustar a coluna %1").arg(column + 1));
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
    check(worksheet_write_formula_num(m_sheet, lxw_row_t(row), lxw_col_t(column), formula.toUtf8().constData(),
                                      format.m_format, value),
          QStringLiteral("Não foi possível escrever a fórmula da célula (%1, %2)").arg(row + 1).arg(column + 1));
}

void Sheet::setRowLevel(int row, int level)
{
    lxw_row_col_options options = {};
    options.level = uint8_t(level);
    check(worksheet_set_row_opt(m_sheet, lxw_row_t(row), LXW_DEF_ROW_HEIGHT, nullptr, &options),
          QStringLiteral("Não foi possível agrupar a linha %1").arg(row + 1));
}

void Sheet::printLandscapeOnePageWide()
{
    worksheet_set_landscape(m_sheet);
    worksheet_set_paper(m_sheet, 9);   // A4
    worksheet_fit_to_pages(m_sheet, 1, 0);
}

void Sheet::mergeColumns(int row, int firstColumn, int lastColumn, const QString &text, Format format)
{
    const QByteArray utf8 = text.left(kMaxTextLength).toUtf8();
    check(worksheet_merge_range(m_sheet, lxw_row_t(row), lxw_col_t(firstColumn), lxw_row_t(row), lxw_col_t(lastColumn),
                                utf8.constData(), format.m_format),
          QStringLiteral("Não foi possível juntar as células da linha %1").arg(row + 1));
}

Workbook::Workbook(const QString &targetPath) : m_target(targetPath)
{
    // libxlsxwriter writes the assembled file to a path of its own: the output writer's,
    // which becomes the target only once the workbook is complete.
    m_output = std::make_unique<io::OutputFile>(targetPath);
    try {
        m_temporary = m_output->openPath();
    } catch (const io::Error &e) {
        throw Error(e.message());
    }
    const QByteArray path = QFile::encodeName(m_temporary);
    const QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;   // rows go to temporary files as they are written
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    options.use_zip64 = LXW_TRUE;
    m_workbook = workbook_new_opt(path.constData(), &options);
    if (!m_workbook)
        throw Error(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(targetPath));
}

Workbook::~Workbook()
{
    if (m_workbook)
        workbook_close(m_workbook);   // frees it; the output writer discards the unfinished file
}

Sheet Workbook::addSheet(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(m_workbook, name.isEmpty() ? nullptr : utf8.constData());
    if (!ws)
        throw Error(QStringLiteral("Não foi possível criar a folha \"%1\" da planilha.").arg(name));
    return Sheet(ws);
}

Format Workbook::addFormat(const QString &numberFormat, bool bold)
{
    lxw_format *f = workbook_add_format(m_workbook);
    if (!f)
        throw Error(QStringLiteral("Não foi possível criar um formato da planilha."));
    if (!numberFormat.isEmpty())
        format_set_num_format(f, numberFormat.toUtf8().constData());
    if (bold)
        format_set_bold(f);
    return Format(f);
}

Format Workbook::addFormat(const QString &numberFormat, bool bold, bool centred, bool ruleAbove, bool left)
{
    Format f = addFormat(numberFormat, bold);
    if (centred)
        format_set_align(f.m_format, LXW_ALIGN_CENTER);
    else if (left)
        format_set_align(f.m_format, LXW_ALIGN_LEFT);
    if (ruleAbove)
        format_set_top(f.m_format, LXW_BORDER_THIN);
    return f;
}

Properties fingerprintProperties(const QString &title, const db::OutputFingerprint &fingerprint)
{
    Properties p;
    p.title = title;
    p.subject = fingerprint.filters;
    p.author = QStringLiteral("Auditoria de Estoque");
    p.comments = fingerprint.text();
    p.custom = fingerprint.properties();
    return p;
}

void Workbook::setProperties(const Properties &p)
{
    const QByteArray title = p.title.toUtf8(), subject = p.subject.toUtf8(), author = p.author.toUtf8(),
                     comments = p.comments.toUtf8(), keywords = p.keywords.toUtf8();
    const auto text = [](const QByteArray &b) { return b.isEmpty() ? nullptr : const_cast<char *>(b.constData()); };
    lxw_doc_properties props = {};
    props.title = text(title);
    props.subject = text(subject);
    props.author = text(author);
    props.comments = text(comments);
    props.keywords = text(keywords);
    check(workbook_set_properties(m_workbook, &props), QStringLiteral("Não foi possível gravar as propriedades"));
    for (const auto &[name, value] : p.custom) {
        check(workbook_set_custom_property_string(m_workbook, name.toUtf8().constData(),
                                                  value.left(kMaxPropertyLength).toUtf8().constData()),
              QStringLiteral("Não foi possível gravar a propriedade \"%1\"").arg(name));
    }
}

void Workbook::save()
{
    lxw_workbook *wb = m_workbook;
    m_workbook = nullptr;   // workbook_close frees it, also when it fails
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR)
        throw Error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2").arg(m_target, describe(e)));
    try {
        m_output->commit();
    } catch (const io::Error &e) {
        throw Error(e.message());
    }
}

} // namespace xlsx
