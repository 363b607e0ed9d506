// The export operations of the report window base: the rows of a query as a workbook
// (two writers), a report as a PDF file, the export window, and opening a written workbook.
#include "C_Print_Form5.h"
#include "U_RelatorioExportar.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QUrl>
#include <platform/db/OutputFingerprint.h>
#include <platform/db/Query.h>
#include <platform/db/RowFingerprint.h>
#include <platform/report/DataPipeline.h>
#include <platform/report/Report.h>
#include <platform/ui/Application.h>
#include <platform/ui/Messages.h>
#include <platform/ui/WaitCursor.h>
#include <platform/xlsx/Workbook.h>
#include <stdexcept>
#include <vector>

namespace {

const QString kSucesso = QStringLiteral("Relatório exportado com sucesso");
constexpr double kDefaultColumnWidth = 8.43;   // characters, a new sheet's column width

TF_Print_Form5::SpreadsheetOpeners &openers()
{
    static TF_Print_Form5::SpreadsheetOpeners o;
    return o;
}

// The desktop's default application for the file.
void openWithDesktop(const QString &file)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())))
        throw std::runtime_error("Nenhum aplicativo abriu a planilha.");
}

void openWithOffice(const QString &address)
{
    if (!QProcess::startDetached(QStringLiteral("soffice"), {address}))
        throw std::runtime_error("Não foi possível iniciar o LibreOffice (soffice).");
}

// Whether the user lets an existing file be replaced (true when there is no file).
bool podeSobrescrever(QWidget *parent, const QString &caminho)
{
    if (!QFileInfo::exists(caminho))
        return true;
    return ui::messages().show(parent, ui::Message{ui::MsgIcon::Warning, QString(),
                                                   QStringLiteral("O Arquivo informado já existe. \nDeseja "
                                                                  "sobrescrever o arquivo existente?"),
                                                   ui::MsgButton::Yes | ui::MsgButton::No, ui::MsgButton::Yes}) ==
           ui::MsgButton::Yes;
}

// What a file of the rows of `q` says about itself: the query's parameters as its
// filters, the database, the time, the row count and the fingerprint of the rows.
db::OutputFingerprint fingerprintOf(db::Query &q, const db::RowFingerprint &rows)
{
    return db::makeFingerprint(db::describeParameters(q), db::describeDatabase(q.databaseName()), rows);
}

// The fingerprint of the rows a report prints, read from its data before the file is
// written (a PDF file's metadata comes before its pages).
db::OutputFingerprint fingerprintOf(report::Report &r)
{
    db::RowFingerprint rows;
    report::DataPipeline *pipeline = r.dataPipeline();
    if (!pipeline)
        return db::makeFingerprint(QString(), QString(), rows);
    pipeline->readRows([&rows](const std::vector<db::Value> &row) { rows.addRow(row); });
    db::Query *q = pipeline->query();
    return q ? fingerprintOf(*q, rows) : db::makeFingerprint(QString(), QString(), rows);
}

bool isMidnight(const QDateTime &dt)
{
    return dt.time() == QTime(0, 0);
}

// Date cells in the two formats a spreadsheet shows as dates.
struct DateFormats {
    explicit DateFormats(xlsx::Workbook &book)
        : date(book.addFormat(QStringLiteral("dd/mm/yyyy"))),
          dateTime(book.addFormat(QStringLiteral("dd/mm/yyyy hh:mm:ss")))
    {
    }
    void write(xlsx::Sheet &sheet, int row, int column, const QDateTime &dt) const
    {
        sheet.writeNumber(row, column, db::toDays(dt), isMidnight(dt) ? date : dateTime);
    }
    xlsx::Format date;
    xlsx::Format dateTime;
};

} // namespace

void TF_Print_Form5::setSpreadsheetOpeners(SpreadsheetOpeners o)
{
    openers() = std::move(o);
}

QString TF_Print_Form5::enderecoOpenOffice(const QString &file)
{
    QString path = file;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))   // an absolute path here starts with the root
        path.remove(0, 1);
    return QStringLiteral("file:///") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/:"));
}

void TF_Print_Form5::exportar_excel2(db::Query *Q_Registro, const QString &caminho)
{
    try {
        // The writer keeps its sheets: the first one is written anew, one empty sheet more.
        XLS.fileName = caminho;
        ++XLS.sheetCount;
        xlsx::Workbook book(XLS.fileName);
        xlsx::Sheet sheet = book.addSheet(QStringLiteral("Relatório"));
        for (int i = 1; i < XLS.sheetCount; ++i)
            book.addSheet();
        const DateFormats dates(book);

        Q_Registro->first();
        const int columns = Q_Registro->fieldCount();
        for (int c = 0; c < columns; ++c)
            sheet.writeText(0, c, Q_Registro->field(c).name());
        db::RowFingerprint rows;
        for (int row = 1; !Q_Registro->eof(); ++row, Q_Registro->next()) {
            rows.addRow(*Q_Registro);
            for (int c = 0; c < columns; ++c) {
                const db::Field &f = Q_Registro->field(c);
                if (f.isNull())
                    continue;   // a missing value stays an empty cell, never 0 or a date of 1899
                switch (f.type()) {
                case db::FieldType::Float: sheet.writeNumber(row, c, f.asFloat()); break;
                case db::FieldType::Integer: sheet.writeNumber(row, c, double(f.asInteger())); break;
                case db::FieldType::DateTime: dates.write(sheet, row, c, f.asDateTime()); break;
                default: sheet.writeText(row, c, f.asString()); break;
                }
            }
        }
        book.setProperties(xlsx::fingerprintProperties(QStringLiteral("Relatório"), fingerprintOf(*Q_Registro, rows)));
        book.save();

        if (ui::question(this, QStringLiteral(".:: Processo Concluído ::."),
                         QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?")) == ui::MsgButton::Yes)
            abrir_planilha(XLS.fileName, QString());
    } catch (...) {
        ui::information(this, QString(),
                        QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: "
                                       "Office ou OpenOffice."));
    }
}

void TF_Print_Form5::exportar_excel(db::Query *Q_Registro, const QString &caminho, int NumeroTotalColunas)
{
    if (!podeSobrescrever(this, caminho))
        return;
    xlsx::Workbook book(caminho);
    xlsx::Sheet sheet = book.addSheet();
    const DateFormats dates(book);
    if (NumeroTotalColunas == 0 || NumeroTotalColunas > Q_Registro->fieldCount())
        NumeroTotalColunas = Q_Registro->fieldCount();

    // Column widths in characters, from the spreadsheet's default width.
    std::vector<double> widths(NumeroTotalColunas, kDefaultColumnWidth);
    std::vector<bool> widened(NumeroTotalColunas, false);
    const auto widen = [&](int i, qsizetype length, int extra) {
        if (widths[i] < double(length)) {
            widths[i] = double(length + extra);
            widened[i] = true;
        }
    };
    db::RowFingerprint rows;   // of the columns written
    {
        ui::WaitCursor hourglass;
        Q_Registro->first();
        for (int j = 1; !Q_Registro->eof(); ++j, Q_Registro->next()) {
            rows.addRow(*Q_Registro, NumeroTotalColunas);
            for (int i = 0; j == 1 && i < NumeroTotalColunas; ++i) {   // titles with the first record
                widen(i, Q_Registro->field(i).name().size(), 3);
                sheet.writeText(0, i, Q_Registro->field(i).name());
            }
            for (int i = 0; i < NumeroTotalColunas; ++i) {
                const db::Field &f = Q_Registro->field(i);
                if (f.isNull())
                    continue;   // an empty cell
                const QString text = f.asString();
                widen(i, text.size(), 10);
                double number = 0;
                const QDateTime date = db::parseModuleDateTime(text);
                if (db::parseModuleNumber(text, &number))
                    sheet.writeNumber(j, i, number);
                else if (date.isValid())
                    dates.write(sheet, j, i, f.type() == db::FieldType::DateTime ? f.asDateTime() : date);
                else
                    sheet.writeText(j, i, text);
            }
        }
    }
    for (int i = 0; i < NumeroTotalColunas; ++i) {
        if (widened[i])
            sheet.setColumnWidth(i, widths[i]);
    }
    book.setProperties(xlsx::fingerprintProperties(QString(), fingerprintOf(*Q_Registro, rows)));
    book.save();
    ui::information(this, QString(), kSucesso);
}

void TF_Print_Form5::exportar_pdf(report::Report *ppRelatorio, const QString &caminho)
{
    if (!podeSobrescrever(this, caminho))
        return;
    // The file carries the fingerprint of the rows it shows; the report keeps its own
    // properties for later prints.
    const report::DocumentProperties properties = ppRelatorio->documentProperties();
    const auto restore = qScopeGuard([&] { ppRelatorio->setDocumentProperties(properties); });
    ppRelatorio->setDocumentProperties(fingerprintOf(*ppRelatorio).properties());
    ppRelatorio->setDeviceType(report::DeviceType::PdfFile);
    ppRelatorio->setTextFileName(caminho);
    ppRelatorio->setShowPrintDialog(false);
    ppRelatorio->print(this);
    ui::information(this, QString(), kSucesso);
}

void TF_Print_Form5::exportar_relatorio(db::Query *Q_Registro, report::Report *ppRelatorio, int NumeroTotalColunas)
{
    ui::Application *application = ui::Application::instance();
    auto *window = application ? application->createForm<TF_RelatorioExportar>()
                               : ui::makeForm<TF_RelatorioExportar>();
    F_RelatorioExportar = window;
    const auto release = qScopeGuard([window] {
        if (F_RelatorioExportar == window)
            F_RelatorioExportar = nullptr;
        window->release();
    });
    window->Q_Registro = Q_Registro;
    window->ppRelatorio = ppRelatorio;
    window->NumeroTotalColunas = NumeroTotalColunas;
    window->showModal();
}

void TF_Print_Form5::abrir_planilha(const QString &arquivo, const QString &)
{
    try {
        abrir_excel(arquivo);
        return;
    } catch (...) {
    }
    try {
        abrir_openoffice(arquivo);
        return;
    } catch (...) {
    }
    ui::warning(this, QStringLiteral(".:: Advertência ::."),
                QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\nVerifique se algum "
                               "destes softwares estão instalado!"));
}

void TF_Print_Form5::abrir_excel(const QString &arquivo, const QString &)
{
    const auto &open = openers().excel;
    open ? open(arquivo) : openWithDesktop(arquivo);
}

void TF_Print_Form5::abrir_openoffice(const QString &arquivo, const QString &)
{
    const auto &open = openers().openOffice;
    const QString address = enderecoOpenOffice(arquivo);
    open ? open(address) : openWithOffice(address);
}
