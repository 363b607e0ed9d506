#pragma once
// The stock audit statements (analytic and synthetic), their floor and the reconciliation,
// one text per database engine; written in statements/, one file each (docs/database.md).
// Both take the named parameters p_data_inicial, p_data_final (dates), p_codigo_empresa,
// p_codigo_almoxarifado, conta_estoque (numbers; 0 = all) and p_codigo_produto (the
// product code as text; a text of digits equal to 0 = all products). conta_estoque is the
// stock account's number (conta of talvo_fis.conta_contabil), not its key.
#include <QDate>
#include <QString>
#include <QStringList>

namespace db {
class Query;
class Value;
}

namespace audit {

enum class Engine { Sqlite, Postgres };

// The engine of a database driver name ("SQLITE", "POSTGRES"; case-insensitive).
// Throws db::Error for any other driver.
Engine engineOfDriver(const QString &driver);

QStringList statementRelatorioAnalitico(Engine engine);
QStringList statementRelatorioSintetico(Engine engine);
// The summary by movement type: the synthetic report's rows (product and warehouse) with
// the period's movements summed by their type (purchases, production output and
// consumption, service notes, sales) in weight and value; see docs/audit-reports.md.
QStringList statementRelatorioMovimentos(Engine engine);

// The least work any correct statement must do: one count over the seven movement
// sources with the same joins and filters (benchmarks compare the statements to it).
QStringList statementContagemMovimentos(Engine engine);

// The first movement whose figures in the database are not finite numbers (±infinity,
// NaN), in the audit's movements (or the reconciliation's, `reconciliation`): columns
// tabela, coluna, documento, origem and valor; no row when there is none. Takes the
// audit's parameters; see audit/FigureCheck.h.
QStringList statementFigurasNaoFinitas(Engine engine, bool reconciliation);

// The stock reconciliation: one row per material and warehouse that compares the balance
// the movements of the audit build up, day by day, with the balance the ERP recorded in
// talvo_mat.saldo_estoque, and names what it finds (see docs/reconciliation.md). Takes the
// audit's six parameters plus p_tolerancia (kilograms) and p_todos (1: also the rows
// without findings or explanations). Rows come in order of product, material and
// warehouse. The findings that need action and the explanations (a difference that is no
// fault) are counted and described apart: quantidade_achados, achados, descricao_achados
// and pares_com_achados count the first only, and only they make up valor_em_jogo;
// quantidade_explicacoes, explicacoes, descricao_explicacoes and
// pares_apenas_com_explicacoes the second.
QStringList statementConciliacao(Engine engine);

// A finding of the reconciliation: its code, its text, the column that flags it (1 or 0),
// the column of the total value the run gives it (the differences still to correct of the
// pairs that have a finding that needs action; the value of the movements an explanation
// accounts for; null for an explanation without a value of its own), the column of the
// count of pairs that have it, and whether it needs action.
struct ReconciliationFinding {
    QString code;
    QString text;
    QString flagColumn;
    QString totalColumn;
    QString pairsColumn;
    bool needsAction = true;
};
// In the order of their columns: the findings that need action first, then the
// explanations.
const QList<ReconciliationFinding> &reconciliationFindings();
// Whether a reconciliation row is listed when not every pair is asked for: it has a
// finding that needs action or an explanation (its quantidade_achados and
// quantidade_explicacoes).
bool reconciliationRowListed(const db::Value &findings, const db::Value &explanations);

// The filters of one run. Codes of 0 and a product text of "0" mean all.
struct AuditFilters {
    double company = 0;
    QDate from;
    QDate to;
    double warehouse = 0;
    QString product = QStringLiteral("0");
    double account = 0;
};

// Binds the six parameters by name (those the statement has): the product as text, the
// codes as floating-point numbers, the period as dates.
void bindParameters(db::Query &q, const AuditFilters &f);

struct ReconciliationOptions {
    double tolerance = 0.001;   // kilograms
    bool all = false;           // also the rows without findings
};

// Binds the audit's parameters, the tolerance and the "all rows" choice.
void bindReconciliationParameters(db::Query &q, const AuditFilters &f, const ReconciliationOptions &o);

} // namespace audit
