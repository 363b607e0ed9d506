// auditoria report: runs the stock audit statement of the chosen kind on a database and
// writes its rows as CSV or as a workbook, the printed report as PDF, or the fingerprint
// of its rows.
#include "Commands.h"
#include "FilterOptions.h"
#include "RunOutput.h"

#include <QCommandLineParser>

namespace auditoria {

// Reads the filters, the kind and the output into a request, each step returning its own usage
// status, and hands the finished request to runToOutput inside runOn. Unlike reconcile, no count
// of the result changes the exit status.
int runReport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Executa o relatório de auditoria de estoque (sintético, analítico ou por tipo de movimento) de uma\nempresa e período "
        "e grava as linhas em CSV ou numa planilha, o relatório impresso em PDF, ou mostra a impressão\n"
        "digital das linhas."));
    const FilterOptions filterOptions;
    // The default value makes parser.value() return "synthetic" when the option is absent, so the
    // comparisons below need no case for a missing kind.
    const QCommandLineOption kindOption(QStringLiteral("kind"),
                                        QStringLiteral("Tipo do relatório: synthetic (sintético, o padrão), analytic (analítico) ou\n"
                                                       "movimentos (por tipo de movimento: compras, produção, consumo, serviços e vendas)."),
                                        QStringLiteral("tipo"), QStringLiteral("synthetic"));
    // The true adds --fingerprint to the parser, to the help text and to the outputs that read()
    // counts.
    const OutputOptions outputOptions(
        true, QStringLiteral("Arquivo CSV de saída, os dados exatos para programas (para planilha, --csv-planilha; \"-\" para a saída padrão)."),
        QStringLiteral("Arquivo PDF de saída: o relatório como é impresso (A4 paisagem; \"-\" para a saída padrão)."),
        QStringLiteral("Planilha (xlsx) de saída: as linhas com cabeçalho fixo, filtro, números e datas (\"-\" para a saída padrão)."));
    filterOptions.addTo(parser);
    parser.addOption(kindOption);
    outputOptions.addTo(parser);

    const auto usage = [](const QString &message) { return usageError(QStringLiteral("report"), message); };
    audit::RunRequest request;
    // The list of outputs comes from the same object that reads them, so help and parsing agree on
    // whether --fingerprint exists; the exit codes follow it.
    const QString helpEnd = outputOptions.helpText() +
                            QStringLiteral("\nCódigos de saída:\n"
                                           "  0  a saída foi gravada\n"
                                           "  1  falha (empresa não permitida, banco inacessível, saída que não pôde ser gravada)\n"
                                           "  2  uso incorreto (opção inválida, período invertido, almoxarifado, produto ou\n"
                                           "     conta que não existem); nada é gravado\n");
    // A status of 0 or more is final and becomes the exit code. Only a negative one lets the
    // command go on, with `request.filters` filled.
    if (const int status = filterOptions.parse(parser, arguments, QStringLiteral("report"),
                                               QStringLiteral("Uso: auditoria report (--sqlite PASTA | --postgres CONEXÃO) --company N --from DATA --to DATA [opções] (--csv ARQUIVO | --csv-planilha ARQUIVO | --pdf ARQUIVO | --xlsx ARQUIVO | --fingerprint)"),
                                               &request.filters, helpEnd);
        status >= 0)
        return status;
    // The names are compared exactly, case included: "Analytic" falls through to the usage error.
    // A new kind needs a branch here as well as its name in the option's help and in the error
    // text.
    const QString kind = parser.value(kindOption);
    if (kind == QLatin1String("synthetic"))
        request.kind = audit::ReportKind::Sintetico;
    else if (kind == QLatin1String("analytic"))
        request.kind = audit::ReportKind::Analitico;
    else if (kind == QLatin1String("movimentos"))
        request.kind = audit::ReportKind::Movimentos;
    else
        return usage(QStringLiteral("Tipo de relatório inválido: %1 (use synthetic, analytic ou movimentos).").arg(kind));
    QString problem;
    // Read after the kind, so a command line with both wrong is told about the kind first.
    const OutputChoice output = outputOptions.read(parser, &problem);
    if (!problem.isEmpty()) return usage(problem);

    // Here `result` only receives what runToOutput fills in for its own closing line; its status
    // is returned unchanged, so a report without rows is no failure.
    return filterOptions.runOn(parser, [&](db::Database &) {
        audit::RunResult result;
        return runToOutput(request, output, &result);
    });
}

} // namespace auditoria
