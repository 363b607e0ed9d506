// The engine of a driver and the binding of the statements' parameters.
#include "audit/AuditStatements.h"

#include "db/Error.h"
#include "db/Query.h"

namespace audit {

Engine engineOfDriver(const QString &driver)
{
    const QString d = driver.trimmed().toUpper();
    if (d == QLatin1String("SQLITE")) return Engine::Sqlite;
    if (d == QLatin1String("POSTGRES")) return Engine::Postgres;
    throw db::Error(QStringLiteral("Driver de banco de dados desconhecido: '%1'").arg(driver));
}

void bindReconciliationParameters(db::Query &q, const AuditFilters &f, const ReconciliationOptions &o)
{
    bindParameters(q, f);
    q.paramByName(QStringLiteral("p_tolerancia")).setValue(db::Value(o.tolerance));
    q.paramByName(QStringLiteral("p_todos")).setValue(db::Value(double(o.all ? 1 : 0)));
}

void bindParameters(db::Query &q, const AuditFilters &f)
{
    // The movement count has no account filter: bind what the statement names.
    const auto bind = [&q](const char *name, const db::Value &v) {
        if (db::Param *p = q.findParam(QString::fromLatin1(name))) p->setValue(v);
    };
    bind("p_codigo_produto", db::Value(f.product));
    bind("p_codigo_almoxarifado", db::Value(f.warehouse));
    bind("p_codigo_empresa", db::Value(f.company));
    bind("p_data_inicial", db::Value(f.from));
    bind("p_data_final", db::Value(f.to));
    bind("conta_estoque", db::Value(f.account));
}

} // namespace audit
