/*
 * Builds a callback that stops a run at the first row holding an infinite or NaN float. The
 * callback walks the row's cells and, on a bad one, has sourceMessage run a second query for the
 * movement behind it. When that query finds nothing, rowMessage describes the cell from the row at
 * hand. Either text ends with kAdvice and is thrown as db::Error.
 */
#include "FigureCheck.h"

#include "AuditStatements.h"

#include <db/Database.h>
#include <db/Error.h>

#include <cmath>

namespace audit {

namespace {

// Expects a figure already known not to be finite: whatever is neither NaN nor above zero reads
// "-inf". NaN is tested first because it compares false with zero and would otherwise read "-inf"
// too.
QString figureText(double v)
{
    return std::isnan(v) ? QStringLiteral("NaN") : v > 0 ? QStringLiteral("+inf") : QStringLiteral("-inf");
}

const QString kAdvice = QStringLiteral("a auditoria não pode valorizar o movimento. Corrija o registro no banco de dados "
                                       "e execute de novo.");

// The message from the movement sources, when the figure came from one of them.
QString sourceMessage(const RunRequest &request, const QString &alias)
{
    db::Query q(alias);
    q.setSql(statementFigurasNaoFinitas(engineOfDriver(db::Database::byAlias(alias).driver()),
                                        request.kind == ReportKind::Conciliacao));
    bindParameters(q, request.filters);
    q.open();
    if (q.eof())
        return {};
    const QString origem = q.fieldByName(QStringLiteral("origem")).asString();
    // All the texts go into one arg call, which replaces the markers in a single pass, so a
    // document number that itself contains "%1" is printed as it stands.
    return QStringLiteral("A coluna %1 da tabela %2 não tem um número finito (%3) no documento \"%4\"%5: %6")
        .arg(q.fieldByName(QStringLiteral("coluna")).asString(), q.fieldByName(QStringLiteral("tabela")).asString(),
             figureText(q.fieldByName(QStringLiteral("valor")).asFloat()),
             q.fieldByName(QStringLiteral("documento")).asString(),
             origem.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(origem), kAdvice);
}

// The message from the row itself, when the figure came from elsewhere (an average cost,
// a recorded balance, a sum past the largest number).
QString rowMessage(const std::vector<db::ColumnInfo> &columns, const std::vector<db::Value> &row, size_t column)
{
    QStringList where;
    for (const char *name : {"codigo_produto", "codigo_material", "codigo_almoxarifado", "documento"}) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 && !row[i].isNull())
                where << QStringLiteral("%1 %2").arg(QLatin1String(name), row[i].toText());
    }
    return QStringLiteral("A coluna %1 do relatório não tem um número finito (%2)%3, que vem de um valor do banco de "
                          "dados (custo médio, saldo registrado): %4")
        .arg(columns[column].name, figureText(row[column].toDouble()),
             where.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(where.join(QStringLiteral(", "))), kAdvice);
}

} // namespace

db::RowCheck figureCheck(const RunRequest &request, const QString &alias)
{
    // The request and alias are captured by copy, because the check is called after this function
    // has returned.
    return [request, alias](const std::vector<db::ColumnInfo> &columns, const std::vector<db::Value> &row) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (row[i].type() != db::FieldType::Float || std::isfinite(row[i].toDouble()))
                continue;
            // The look-up query runs only once a bad figure is found, so rows with finite figures
            // cost no more than this loop.
            QString message = sourceMessage(request, alias);
            if (message.isEmpty())
                message = rowMessage(columns, row, i);
            throw db::Error(message);
        }
    };
}

} // namespace audit
