/*
 * Turns a filter's code into a label, or into a message that refuses it, with the texts and column
 * names kept in one table. lookUp answers a code of 0 without a query, hands products to
 * lookUpProduct and reads the other names through BuscaValor; a warehouse may then need a second
 * query for its company. A result starts as not found, and found is set only on the paths that
 * accept the code, so callers can rely on it after an early return.
 */
#include "FilterLookups.h"

#include <data/U_TALVO.h>
#include <db/Query.h>

#include <QRegularExpression>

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

// Each FilterField needs its row in kLookups: a field without one runs into Q_UNREACHABLE, which
// is undefined behaviour.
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

LookupResult lookUpProduct(const QString &typed)
{
    const FilterLookup &l = filterLookup(FilterField::Produto);
    LookupResult r;
    // An emptied field means all products, as the window's run reads it.
    const QString text = typed.trimmed().isEmpty() ? QStringLiteral("0") : typed.trimmed();
    // Eighteen digits at most keep the conversion below from overflowing its 64 bits.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
    if (!digits.match(text).hasMatch()) {
        r.label = l.notFoundText;
        r.problem = l.notFound;
        return r;
    }
    // Going through a number drops leading zeros: "09003" gives "9003", and "000" gives "0", which
    // means all products.
    const QString number = QString::number(text.toULongLong());
    if (number == QLatin1String("0")) {
        r.all = true;
        r.found = true;
        r.label = l.allText;
        return r;
    }
    // The code as typed, else as the number, else any code that reads as the number.
    db::Query q(kAlias);
    // For a typed "09003", digitado is "09003" and numero is "9003"; the ltrim test also finds a
    // stored "0009003". The ordering puts the best match in the first row, which the code below
    // relies on.
    q.setSql(QStringList{QStringLiteral("select p.codigo_produto, p.descricao"),
                         QStringLiteral("  from talvo_ven.produto p"),
                         QStringLiteral(" where p.codigo_produto in (:digitado, :numero) or ltrim(p.codigo_produto, '0') = :numero"),
                         QStringLiteral(" order by case p.codigo_produto when :digitado then 0 when :numero then 1 else 2 end,"),
                         QStringLiteral("          p.codigo_produto")});
    q.paramByName(QStringLiteral("digitado")).setAsString(text);
    q.paramByName(QStringLiteral("numero")).setAsString(number);
    q.open();
    r.label = l.notFoundText;
    if (q.eof()) {
        r.problem = l.notFound;
        return r;
    }
    const QString first = q.fieldByName(QStringLiteral("codigo_produto")).asString();
    const QString name = q.fieldByName(QStringLiteral("descricao")).asString();
    QStringList codes{first};
    for (q.next(); !q.eof(); q.next()) codes << q.fieldByName(QStringLiteral("codigo_produto")).asString();
    // An exact match sorts first, so a first row that is neither text means only zero-padded
    // variants matched. With "009003" and "09003" stored, typing 9003 is refused, while typing
    // "09003" picks that product.
    if (first != text && first != number && codes.size() > 1) {
        r.problem = QStringLiteral("Há mais de um produto com o código %1 (%2): informe o código como está cadastrado.")
                        .arg(number, codes.join(QStringLiteral(", ")));
        return r;
    }
    r.found = true;
    r.label = name;
    r.storedCode = first;
    return r;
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
    // Format 'f' with no decimals avoids an exponent, which the digits test would reject. A
    // negative code keeps its minus sign and so ends as not found.
    if (field == FilterField::Produto)
        return lookUpProduct(QString::number(code, 'f', 0));
    const db::Value name = BuscaValor(l.table, l.nameColumn, l.keyColumn, QString(), db::Value(code));
    if (name.isNull()) {
        r.label = l.notFoundText;
        r.problem = l.notFound;
        return r;
    }
    r.label = name.toText();
    // A company of 0 skips this check. On a mismatch the name already placed in the label is
    // overwritten, so a refused warehouse doesn't show its name.
    if (field == FilterField::Almoxarifado && company != 0 && warehouseCompany(code) != company) {
        r.label = l.notFoundText;
        r.problem = QStringLiteral("Almoxarifado não pertence à Empresa!");
        return r;
    }
    r.found = true;
    return r;
}

} // namespace audit
