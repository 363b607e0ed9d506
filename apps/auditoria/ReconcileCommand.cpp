// auditoria reconcile: the stock reconciliation of a company and period (the balance the
// audit's movements build up against the balance the ERP recorded) as CSV, workbook or
// PDF. The exit status tells a scheduled job whether something was found.
#include "Commands.h"
#include "FilterOptions.h"
#include "RunOutput.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>

namespace auditoria {

namespace {

// A tolerance in kilograms: a number not below 0, with a full stop or a comma.
bool parseTolerance(QString text, double *kg)
{
    // The pattern asks for one to nine digits and at most one separator with one to six decimals,
    // so an empty text, a sign, an exponent and a grouped number such as "1.234,5" all fail.
    static const QRegularExpression shape(QStringLiteral("^\\d{1,9}([.,]\\d{1,6})?$"));
    if (!shape.match(text).hasMatch()) return false;
    *kg = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return true;
}

// Only findings that need action make the run's status 3: an explanation (a difference
// that is no fault) is reported, never alarmed.
int reportFindings(const audit::RunResult &r)
{
    // Without --all and with nothing listed the statement brings no row, and no count of the pairs.
    QTextStream err(stderr);
    // Built before the branch because both messages can end with it; each prints it only when the
    // count is above zero.
    const QString explained =
        r.pairsOnlyExplained == 1
            ? QStringLiteral("1 material/almoxarifado apenas com explicações (nada a corrigir)")
            : QStringLiteral("%1 materiais/almoxarifados apenas com explicações (nada a corrigir)").arg(r.pairsOnlyExplained);
    // The branch looks at findings alone: with 0 findings and 3 explained pairs the text is
    // "Nenhuma divergência encontrada; 3 materiais/almoxarifados apenas com explicações (nada a
    // corrigir)."
    if (r.pairsWithFindings == 0) {
        err << "Nenhuma divergência encontrada";
        if (r.pairsOnlyExplained > 0) err << "; " << explained;
        err << "." << Qt::endl;
    } else {
        // With 2 pairs out of 40 this reads "2 materiais/almoxarifados com achados de 40
        // verificados."; the noun follows the number of findings, not the number checked.
        err << r.pairsWithFindings
            << (r.pairsWithFindings == 1 ? " material/almoxarifado com achados" : " materiais/almoxarifados com achados")
            << " de " << r.pairsChecked << " verificados.";
        if (r.pairsOnlyExplained > 0) err << " Além deles, " << explained << ".";
        err << Qt::endl;
    }
    return r.pairsWithFindings > 0 ? kExitFindings : kExitOk;
}

} // namespace

// Settles whatever can be wrong with the command line first (filters, then tolerance, then output)
// and only then enters runOn, where runToOutput does the work and reportFindings turns its counts
// into the exit status. A usage error found here therefore ends the command before the run begins.
int runReconcile(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Concilia o estoque de uma empresa e período: compara, por material e almoxarifado, o saldo que os\n"
        "movimentos da auditoria constroem dia a dia com o saldo registrado pelo ERP e aponta as divergências."));
    const FilterOptions filterOptions;
    // The default goes through parseTolerance like a typed value, so it has to keep to the shape
    // accepted there.
    const QCommandLineOption toleranceOption(
        QStringLiteral("tolerance"), QStringLiteral("Tolerância da diferença de peso, em kg (padrão 0.001)."),
        QStringLiteral("kg"), QStringLiteral("0.001"));
    const QCommandLineOption allOption(QStringLiteral("all"),
                                       QStringLiteral("Lista também os materiais e almoxarifados sem achados."));
    // The false leaves --fingerprint out of the parser, the help and the choice that read() makes.
    const OutputOptions outputOptions(
        false, QStringLiteral("Arquivo CSV de saída, com todas as colunas, os dados exatos para programas (para planilha, --csv-planilha; \"-\" para a saída padrão)."),
        QStringLiteral("Arquivo PDF de saída: o relatório de conciliação (A4 paisagem; \"-\" para a saída padrão)."),
        QStringLiteral("Planilha (xlsx) de saída, com todas as colunas (\"-\" para a saída padrão)."));
    filterOptions.addTo(parser);
    parser.addOptions({toleranceOption, allOption});
    outputOptions.addTo(parser);

    const auto usage = [](const QString &message) { return usageError(QStringLiteral("reconcile"), message); };
    audit::RunRequest request;
    request.kind = audit::ReportKind::Conciliacao;
    // The exit codes listed here have to stay in step with reportFindings (0 and 3) and with the
    // usage errors returned below (2).
    const QString helpEnd = outputOptions.helpText() +
                            QStringLiteral("\nCódigos de saída:\n"
                                           "  0  nada a corrigir: nenhum achado, ou apenas explicações (FORA_DO_PERIODO,\n"
                                           "     ENTRADA_COMPARTILHADA)\n"
                                           "  3  há achados a corrigir (a saída foi gravada)\n"
                                           "  1  falha (empresa não permitida, banco inacessível, saída que não pôde ser gravada)\n"
                                           "  2  uso incorreto (opção inválida, período invertido, almoxarifado, produto ou\n"
                                           "     conta que não existem); nada é gravado\n");
    // A status of 0 or more ends the command with that exit code; a negative one means that the
    // filters were read and the command goes on.
    if (const int status = filterOptions.parse(parser, arguments, QStringLiteral("reconcile"),
                                               QStringLiteral("Uso: auditoria reconcile (--sqlite PASTA | --postgres CONEXÃO) --company N --from DATA --to DATA [opções] (--csv ARQUIVO | --csv-planilha ARQUIVO | --pdf ARQUIVO | --xlsx ARQUIVO)"),
                                               &request.filters, helpEnd);
        status >= 0)
        return status;
    if (!parseTolerance(parser.value(toleranceOption), &request.reconciliation.tolerance))
        return usage(QStringLiteral("Tolerância inválida: %1 (use kg, por exemplo 0.001).").arg(parser.value(toleranceOption)));
    request.reconciliation.all = parser.isSet(allOption);
    QString problem;
    const OutputChoice output = outputOptions.read(parser, &problem);
    if (!problem.isEmpty()) return usage(problem);

    // The lambda captures by reference, so `request` and `output` must be complete by now; the
    // database argument is not used, as runToOutput works from the request.
    return filterOptions.runOn(parser, [&](db::Database &) {
        audit::RunResult result;
        const int status = runToOutput(request, output, &result);
        // When runToOutput refuses the codes, `result` still has its initial counts; reporting
        // them would claim that nothing was found in a run that never happened, so the status is
        // passed on as it is.
        return status == kExitOk ? reportFindings(result) : status;
    });
}

} // namespace auditoria
