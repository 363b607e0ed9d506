#include "AuditRun.h"

#include <db/Database.h>
#include <db/Error.h>
#include <db/Query.h>

namespace audit {

namespace {

// The company by its code, with the database's answer on whether the user may see it.
QStringList statementPermissaoEmpresa(Engine engine)
{
    return {QStringLiteral("select e.codigo_empresa, %1(e.codigo_empresa) permitida")
                .arg(engine == Engine::Postgres ? QStringLiteral("talvo.permissao_empresa")
                                                : QStringLiteral("talvo_permissao_empresa")),
            QStringLiteral("  from talvo_fis.empresa e"),
            QStringLiteral(" where e.codigo_empresa = :codigo_empresa")};
}

} // namespace

void checkCompany(const QString &alias, double company)
{
    db::Query q(alias);
    q.setSql(statementPermissaoEmpresa(engineOfDriver(db::Database::byAlias(alias).driver())));
    q.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(company);
    q.open();
    const QString code = QString::number(company, 'f', 0);
    if (q.eof())
        throw db::Error(QStringLiteral("Empresa não encontrada: %1").arg(code));
    if (q.fieldByName(QStringLiteral("permitida")).asInteger() != 1)
        throw db::Error(QStringLiteral("A empresa %1 não está entre as empresas permitidas ao usuário.").arg(code));
}

void prepareRun(db::Query &query, ReportKind kind, const AuditFilters &filters)
{
    checkCompany(query.databaseName(), filters.company);
    query.close();
    const Engine engine = engineOfDriver(db::Database::byAlias(query.databaseName()).driver());
    query.setSql(kind == ReportKind::Sintetico ? statementRelatorioSintetico(engine) : statementRelatorioAnalitico(engine));
    bindParameters(query, filters);
}

} // namespace audit
