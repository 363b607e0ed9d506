/*
 * Turns a set of audit filters into the texts of a report header. filterEcho() drives the work: it
 * looks up the company first, then warehouse, product and account, and formats the period last. A
 * company that cannot be used ends the call with an exception, while a rejected warehouse or
 * product only adds a message and reads as if no filter were set. The lookups with their own SQL
 * go through the alias "Data_Base", which must be registered beforehand.
 */
#include "AuditFilterEcho.h"

#include <data/U_TALVO.h>
#include <db/Database.h>
#include <db/Error.h>
#include <db/FormatSettings.h>
#include <db/Query.h>

namespace audit {

namespace {

const QString kAlias = QStringLiteral("Data_Base");
const QString kTodos = QStringLiteral("< Todos >");
const QString kTodas = QStringLiteral("< Todas >");

// Fixed notation without decimals: the default format would turn 1234567 into 1.23457e+06.
QString codeText(double code)
{
    return QString::number(code, 'f', 0);
}

// Searches the permitted list instead of reading the company directly, so an unknown company and a
// forbidden one end in the same error.
QString companyText(double company)
{
    db::Query q(kAlias);
    q.setSql(statementEmpresas(engineOfDriver(db::Database::byAlias(kAlias).driver())));
    q.open();
    if (!q.locate(QStringLiteral("codigo_empresa"), db::Value(qint64(company))))
        throw db::Error(QStringLiteral("A empresa %1 não existe ou não está entre as empresas permitidas ao usuário.")
                            .arg(codeText(company)));
    return q.fieldByName(QStringLiteral("razao_social")).asString();
}


QString warehouseName(const AuditFilters &f, QStringList &warnings)
{
    if (f.warehouse == 0)
        return kTodos;
    const db::Value name = BuscaValor(QStringLiteral("talvo_mat.almoxarifado"), QStringLiteral("nome"),
                                      QStringLiteral("CODIGO_ALMOXARIFADO"), QString(), db::Value(f.warehouse));
    if (name.isNull()) {
        warnings << QStringLiteral("Almoxarifado não encontrado!");
        return kTodos;
    }
    // Company 0 skips this check. A missing company code comes back as 0, which never equals the
    // nonzero filter, so it counts as a mismatch.
    if (f.company != 0 && warehouseCompany(f.warehouse) != qint64(f.company)) {
        warnings << QStringLiteral("Almoxarifado não pertence à Empresa!");
        return kTodos;
    }
    return name.toText();
}

QString productName(const AuditFilters &f, QStringList &warnings)
{
    // The filter holds text; blank or non-numeric text converts to 0 and so means all products,
    // without a warning.
    const double code = f.product.toDouble();
    if (code == 0)
        return kTodos;
    const db::Value name = BuscaValor(QStringLiteral("talvo_ven.produto"), QStringLiteral("descricao"),
                                      QStringLiteral("codigo_produto"), QString(), db::Value(code));
    if (name.isNull()) {
        warnings << QStringLiteral("O produto informado não foi encontrado!");
        return kTodos;
    }
    return name.toText();
}

QString accountName(const AuditFilters &f)
{
    if (f.account == 0)
        return kTodas;
    // The result is not tested for null, so unlike the two lookups above this one adds no warning.
    return BuscaValor(QStringLiteral("Talvo_Fis.Conta_Contabil"), QStringLiteral("Descricao"), QStringLiteral("Conta"),
                      QString(), db::Value(f.account))
        .toText();
}

} // namespace

qint64 warehouseCompany(double warehouse)
{
    db::Query q(kAlias);
    q.setSql(QStringList{QStringLiteral(" SELECT A.CODIGO_EMPRESA "), QStringLiteral("   FROM talvo_mat.almoxarifado A "),
                         QStringLiteral("  WHERE A.CODIGO_ALMOXARIFADO = :codigo_almoxarifado ")});
    q.paramByName(QStringLiteral("codigo_almoxarifado")).setAsFloat(warehouse);
    q.open();
    return q.eof() ? 0 : q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger();
}

QStringList statementEmpresas(Engine engine)
{
    // SQLite builds by hand what to_char(..., '09') gives in PostgreSQL, sign position included: 1
    // becomes " 01" and -5 becomes "-05".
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

FilterEcho filterEcho(const AuditFilters &f, QStringList *warnings)
{
    QStringList messages;
    FilterEcho echo;
    echo.empresa = companyText(f.company);
    echo.almoxarifado = codeText(f.warehouse) + QStringLiteral(" - ") + warehouseName(f, messages);
    // Shows the product code as it was typed, not reformatted by codeText().
    echo.produto = f.product + QStringLiteral(" - ") + productName(f, messages);
    echo.contaEstoque = codeText(f.account) + QStringLiteral(" - ") + accountName(f);
    const QString &dates = db::FormatSettings::module().shortDateFormat;
    echo.periodo = f.from.toString(dates) + QStringLiteral(" a ") + f.to.toString(dates);
    // Replaces the caller's list instead of appending to it; if the company lookup throws, the
    // list is left untouched.
    if (warnings)
        *warnings = messages;
    return echo;
}

} // namespace audit
