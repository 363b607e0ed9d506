#include "FilterLookups.h"

#include <data/U_TALVO.h>
#include <db/Query.h>

namespace audit {

namespace {

const QString kAlias = QStringLiteral("Data_Base");
const QString kTodos = QStringLiteral("< Todos >");

const FilterLookup kLookups[] = {
    {FilterField::Almoxarifado, QStringLiteral("talvo_mat.almoxarifado"), QStringLiteral("nome"),
     QStringLiteral("CODIGO_ALMOXARIFADO"), kTodos, kTodos, QStringLiteral("Almoxarifado não encontrado!"), true},
    {FilterField::Produto, QStringLiteral("talvo_ven.produto"), QStringLiteral("descricao"),
     QStringLiteral("codigo_produto"), kTodos, kTodos, QStringLiteral("O produto informado não foi encontrado!"), true},
    // The window's label of an unknown account is left empty, without a message.
    {FilterField::Conta, QStringLiteral("Talvo_Fis.Conta_Contabil"), QStringLiteral("Descricao"),
     QStringLiteral("Conta"), QStringLiteral("< Todas >"), QString(), QStringLiteral("Conta estoque não encontrada!"),
     false},
};

} // namespace

const FilterLookup &filterLookup(FilterField field)
{
    for (const FilterLookup &l : kLookups)
        if (l.field == field) return l;
    Q_UNREACHABLE();
}

qint64 warehouseCompany(double warehouse)
{
    db::Query q(kAlias);
    q.setSql(QStringList{QStringLiteral(" SELECT A.CODIGO_EMPRESA "), QStringLiteral("   FROM talvo_mat.almoxarifado A "),
                         QStringLiteral("  WHERE A.CODIGO_ALMOXARIFADO = :codigo_almoxarifado ")});
    q.paramByName(QStringLiteral("codigo_almoxarifado")).setAsFloat(warehouse);
    q.open();
    return q.eof() ? 0 : q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger();
}

LookupResult lookUp(FilterField field, double code, qint64 company)
{
    const FilterLookup &l = filterLookup(field);
    LookupResult r;
    if (code == 0) {
        r.all = true;
        r.found = true;
        r.label = l.allText;
        return r;
    }
    const db::Value name = BuscaValor(l.table, l.nameColumn, l.keyColumn, QString(), db::Value(code));
    if (name.isNull()) {
        r.label = l.notFoundText;
        r.problem = l.notFound;
        return r;
    }
    r.label = name.toText();
    if (field == FilterField::Almoxarifado && company != 0 && warehouseCompany(code) != company) {
        r.label = l.notFoundText;
        r.problem = QStringLiteral("Almoxarifado não pertence à Empresa!");
        return r;
    }
    r.found = true;
    return r;
}

} // namespace audit
