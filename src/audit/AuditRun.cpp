#include "AuditRun.h"

#include "FigureCheck.h"
#include "FilterLookups.h"
#include "OutputFingerprint.h"

#include <data/U_Datamodule_Library.h>
#include <db/Database.h>
#include <db/Error.h>
#include <db/FormatSettings.h>
#include <db/OutputFingerprint.h>
#include <db/Query.h>

namespace audit {

namespace {

const QString kAlias = QStringLiteral("Data_Base");

Engine engineOf(const QString &alias)
{
    return engineOfDriver(db::Database::byAlias(alias).driver());
}

QString codeText(double code)
{
    return QString::number(code, 'f', 0);
}

// The company by its code, with the database's answer on whether the user may see it.
QStringList statementPermissaoEmpresa(Engine engine)
{
    return {QStringLiteral("select e.codigo_empresa, %1(e.codigo_empresa) permitida")
                .arg(engine == Engine::Postgres ? QStringLiteral("talvo.permissao_empresa")
                                                : QStringLiteral("talvo_permissao_empresa")),
            QStringLiteral("  from talvo_fis.empresa e"),
            QStringLiteral(" where e.codigo_empresa = :codigo_empresa")};
}

// The company rule: it exists (by its code) and the user may see it.
void checkCompany(double company)
{
    db::Query q(kAlias);
    q.setSql(statementPermissaoEmpresa(engineOf(kAlias)));
    q.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(company);
    q.open();
    if (q.eof())
        throw db::Error(QStringLiteral("Empresa não encontrada: %1").arg(codeText(company)));
    if (q.fieldByName(QStringLiteral("permitida")).asInteger() != 1)
        throw db::Error(
            QStringLiteral("A empresa %1 não está entre as empresas permitidas ao usuário.").arg(codeText(company)));
}

// The company list's text of a company the user may see.
QString companyText(double company)
{
    db::Query q(kAlias);
    q.setSql(statementEmpresas(engineOf(kAlias)));
    q.open();
    if (!q.locate(QStringLiteral("codigo_empresa"), db::Value(qint64(company))))
        throw db::Error(QStringLiteral("A empresa %1 não está entre as empresas permitidas ao usuário.")
                            .arg(codeText(company)));
    return q.fieldByName(QStringLiteral("razao_social")).asString();
}

} // namespace

AuditRun::AuditRun(const RunRequest &request) : m_request(request) {}

void AuditRun::check()
{
    const AuditFilters &f = m_request.filters;
    checkCompany(f.company);
    m_problems.clear();
    // A product is chosen by the number the reports show; the statements compare the code
    // as stored ("09003" for 9003), so the run binds that.
    const LookupResult product = lookUpProduct(f.product);
    if (!m_request.fromWindow) {
        TDataModule_Library::SetEmpresa(f.company);
        const auto echoOf = [this](const LookupResult &r, const QString &codeShown) {
            if (!r.problem.isEmpty())
                m_problems << r.problem;
            return codeShown + QStringLiteral(" - ") + r.label;
        };
        const qint64 company = qint64(f.company);
        m_echo.empresa = companyText(f.company);
        m_echo.almoxarifado =
            echoOf(lookUp(FilterField::Almoxarifado, f.warehouse, company), codeText(f.warehouse));
        // The number the reports show (0 for all products).
        m_echo.produto =
            echoOf(product, product.found ? QString::number(product.storedCode.toULongLong()) : f.product);
        m_echo.contaEstoque = echoOf(lookUp(FilterField::Conta, f.account, company), codeText(f.account));
        m_echo.periodo = periodText(f.from, f.to);
    }
    if (product.found && !product.all)
        m_request.filters.product = product.storedCode;
    m_checked = true;
}

QString AuditRun::filtersText() const
{
    return m_request.kind == ReportKind::Conciliacao
               ? describeFilters(m_request.filters, m_request.reconciliation)
               : describeFilters(m_request.filters, m_request.kind);
}

QString AuditRun::databaseText() const
{
    return db::describeDatabase(kAlias, m_snapshotNoted ? &m_standby : nullptr);
}

void AuditRun::noteSnapshot()
{
    m_standby = db::standbyState(kAlias);
    m_snapshotNoted = true;
    m_echo.replica = m_standby.echo();
}

void AuditRun::bind(db::Query &query, bool everyPair) const
{
    query.close();
    // Every output of the run, on either engine, shows the same figures.
    query.setRoundedFigures(true);
    const Engine engine = engineOf(query.databaseName());
    query.setRowCheck(figureCheck(m_request, query.databaseName()));
    switch (m_request.kind) {
    case ReportKind::Sintetico:
        query.setSql(statementRelatorioSintetico(engine));
        bindParameters(query, m_request.filters);
        break;
    case ReportKind::Analitico:
        query.setSql(statementRelatorioAnalitico(engine));
        bindParameters(query, m_request.filters);
        break;
    case ReportKind::Movimentos:
        query.setSql(statementRelatorioMovimentos(engine));
        bindParameters(query, m_request.filters);
        break;
    case ReportKind::Conciliacao: {
        ReconciliationOptions options = m_request.reconciliation;
        options.all = options.all || everyPair;
        query.setSql(statementConciliacao(engine));
        bindReconciliationParameters(query, m_request.filters, options);
        break;
    }
    }
}

RunResult AuditRun::feed(RunSink &sink, const RunProgress &progress)
{
    if (!m_checked)
        check();
    // The statement's snapshot is taken when it opens, right after: what a standby's lag
    // is then is how old the rows may be.
    noteSnapshot();
    sink.open(*this);
    db::Query q(kAlias);
    // Audit rows stream from the database to the output; the reconciliation's (one per
    // material and warehouse at most) are read whole, as its report reads them twice.
    q.setForwardOnly(m_request.kind != ReportKind::Conciliacao);
    bind(q, sink.readsEveryPair());
    q.open();
    RunResult result;
    if (m_request.kind == ReportKind::Conciliacao && !q.eof()) {
        result.pairsChecked = q.fieldByName(QStringLiteral("pares_verificados")).asInteger();
        result.pairsWithFindings = q.fieldByName(QStringLiteral("pares_com_achados")).asInteger();
        result.pairsOnlyExplained = q.fieldByName(QStringLiteral("pares_apenas_com_explicacoes")).asInteger();
    }
    sink.write(*this, q, progress, result);
    return result;
}

QStringList statementEmpresas(Engine engine)
{
    if (engine == Engine::Sqlite)
        return {QStringLiteral("select e.codigo_empresa,"),
                QStringLiteral("       case when e.codigo_empresa < 0 then '-' else ' ' end ||"),
                QStringLiteral("       printf('%02d', abs(e.codigo_empresa)) || ' - ' || e.razao_social razao_social"),
                QStringLiteral("  from talvo_fis.empresa e"),
                QStringLiteral(" where talvo_permissao_empresa(e.codigo_empresa) = 1"),
                QStringLiteral(" order by e.codigo_empresa")};
    return {QStringLiteral("select e.codigo_empresa,"),
            QStringLiteral("       to_char(e.codigo_empresa, '09') || ' - ' || e.razao_social razao_social"),
            QStringLiteral("  from talvo_fis.empresa e"),
            QStringLiteral(" where talvo.permissao_empresa(e.codigo_empresa) = 1"),
            QStringLiteral(" order by e.codigo_empresa")};
}

QString periodText(const QDate &from, const QDate &to)
{
    const QString &dates = db::FormatSettings::module().shortDateFormat;
    return from.toString(dates) + QStringLiteral(" a ") + to.toString(dates);
}

} // namespace audit
