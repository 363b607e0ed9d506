/*
 * Runs small lookups on the alias Data_Base: session parameters, company, user, a keyed column
 * value and the server clock. Where the two engines need different SQL, a helper holds both texts,
 * SQLite first and PostgreSQL second, and the text is picked by the engine behind the alias. Each
 * routine that opens a result builds its own query, so nothing carries over from one call to the
 * next. LeParametrosSessao is the only one that changes data: it deletes the rows it reads, so a
 * second call finds only rows written since.
 */
#include "U_TALVO.h"

#include "EngineSql.h"

#include <platform/db/Query.h>

namespace {

const QString kAlias = QStringLiteral("Data_Base");
const QString kMarker = QStringLiteral("*BDE*");

// SQLite's LIKE ignores case; the marker must match as written.
const data::EngineSql &sqlParametrosSessao()
{
    // SQLite sorts nulls first in ascending order and PostgreSQL last, so "nulls last" gives both
    // engines the same line order.
    static const data::EngineSql sql{
        {QStringLiteral("select * from talvo.talvo_session where substr(name, 1, 5) = '*BDE*' order by n_value nulls last")},
        {QStringLiteral("select * from talvo.talvo_session where name like '*BDE*%' order by n_value")},
    };
    return sql;
}

const data::EngineSql &sqlApagaParametrosSessao()
{
    // The filter must stay the same as in sqlParametrosSessao, or rows would be deleted unread or
    // left behind.
    static const data::EngineSql sql{
        {QStringLiteral("delete from talvo.talvo_session where substr(name, 1, 5) = '*BDE*'")},
        {QStringLiteral("delete from talvo.talvo_session where name like '*BDE*%'")},
    };
    return sql;
}

const data::EngineSql &sqlLogotipoEmpresa()
{
    static const data::EngineSql sql{
        {QStringLiteral("SELECT LOGOTIPO FROM TALVO_FIS.EMPRESA"),
         QStringLiteral(" WHERE CODIGO_EMPRESA = talvo_pkg_talvo_get_empresa()")},
        {QStringLiteral("SELECT LOGOTIPO FROM TALVO_FIS.EMPRESA"),
         QStringLiteral(" WHERE CODIGO_EMPRESA = talvo.pkg_talvo_get_empresa()")},
    };
    return sql;
}

// The session user, as the database names it (PostgreSQL folds unquoted names to lower case).
const data::EngineSql &sqlUsuarioAtual()
{
    static const data::EngineSql sql{
        {QStringLiteral("select talvo_user() \"USER\" from dual")},
        {QStringLiteral("select upper(session_user::text) \"USER\" from dual")},
    };
    return sql;
}

const data::EngineSql &sqlEmpresaAtual()
{
    // SQLite has no schema-qualified function names, hence the underscore where PostgreSQL has
    // "talvo.".
    static const data::EngineSql sql{
        {QStringLiteral("select talvo_pkg_talvo_get_empresa() EMPRESA from dual")},
        {QStringLiteral("select talvo.pkg_talvo_get_empresa() EMPRESA from dual")},
    };
    return sql;
}

// The wall-clock time of the server when the statement runs (not when its transaction began).
const data::EngineSql &sqlDataHoraServidor()
{
    // SQLite's datetime() gives whole seconds; date_trunc drops the fraction so that PostgreSQL
    // does too.
    static const data::EngineSql sql{
        {QStringLiteral("SELECT datetime('now', 'localtime') \"Data\" FROM DUAL")},
        {QStringLiteral("SELECT date_trunc('second', clock_timestamp()::timestamp) \"Data\" FROM DUAL")},
    };
    return sql;
}

// Only a to z are shifted, so "São João" becomes "SãO JOãO"; QString::toUpper would change the
// accented letters as well.
QString upperAsciiLetters(QString text)
{
    for (QChar &c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

} // namespace

QString LeParametrosSessao()
{
    db::Query q(QStringLiteral("data_base"));
    const data::Engine engine = data::engineOf(q.databaseName());
    q.setSql(sqlParametrosSessao().lines(engine));
    q.open();
    QString text;
    // A row named "*BDE*USER NAME" with c_value "ANA" adds the line "USER NAME=ANA".
    for (; !q.eof(); q.next()) {
        QString name = q.fieldByName(QStringLiteral("name")).asString();
        name.remove(kMarker, Qt::CaseSensitive);
        text += name + QLatin1Char('=') + q.fieldByName(QStringLiteral("c_value")).asString() + QStringLiteral("\r\n");
    }
    // The same query object now takes the delete, so every row must already be copied into text.
    q.setSql(sqlApagaParametrosSessao().lines(engine));
    q.execSQL();
    return text;
}

QString NomeEmpresa(double empresa)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    db::Query q(kAlias);
    q.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from TALVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.open();
    const QString nome = q.eof() ? QString() : q.fieldByName(QStringLiteral("NOME")).asString();
    return upperAsciiLetters(nome);
}

std::optional<QImage> LogotipoEmpresa()
{
    // The try spans the query's construction and opening too, so a database error also ends as no
    // logo.
    try {
        db::Query q(kAlias);
        q.setSql(sqlLogotipoEmpresa().linesFor(kAlias));
        q.open();
        if (q.eof() || q.fieldByName(QStringLiteral("LOGOTIPO")).isNull())
            return std::nullopt;
        QImage bitmap;
        // Naming the format stops Qt from detecting others: a PNG in the column counts as no logo.
        if (!bitmap.loadFromData(q.fieldByName(QStringLiteral("LOGOTIPO")).asBytes(), "BMP"))
            return std::nullopt;
        return bitmap;
    } catch (...) {
        // A report prints without the logo rather than not at all.
        return std::nullopt;
    }
}

QString UsuarioAtual()
{
    db::Query q(kAlias);
    q.setSql(sqlUsuarioAtual().linesFor(kAlias));
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

// With Campo NOME, Tabela T, CampoChave ID and Condicao "A = 1 OR B = 2" the text is "SELECT NOME
// FROM T WHERE ID = :1" and "AND (A = 1 OR B = 2)". Without the parentheses the OR would let in
// rows with another key.
void MontaBuscaValor(db::Query &Query, const QString &Tabela, const QString &Campo, const QString &CampoChave,
                     const QString &Condicao, const db::Value &Valor)
{
    Query.clearSql();
    Query.addLine(QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM ") + Tabela + QStringLiteral(" WHERE ") +
                  CampoChave + QStringLiteral(" = :1"));
    if (!Condicao.isEmpty())
        Query.addLine(QStringLiteral("AND (") + Condicao + QLatin1Char(')'));
    // The key as text. An empty text is no key at all (it matches no row on every
    // engine, as it does on the ERP's own database), so it goes as Null.
    const QString key = Valor.toText();
    if (key.isEmpty())
        Query.paramByName(QStringLiteral("1")).clear();
    else
        Query.paramByName(QStringLiteral("1")).setAsString(key);
}

db::Value BuscaValor(const QString &Tabela, const QString &Campo, const QString &CampoChave, const QString &Condicao,
                     const db::Value &Valor)
{
    db::Query q(QStringLiteral("data_base"));
    MontaBuscaValor(q, Tabela, Campo, CampoChave, Condicao, Valor);
    q.open();
    // A missing row and a null column both come back as Null, so the caller cannot tell them
    // apart; when several rows match, the first one fetched counts.
    if (q.eof())
        return db::Value();
    return q.field(0).value();
}

db::Value EmpresaAtual()
{
    db::Query q(kAlias);
    q.setSql(sqlEmpresaAtual().linesFor(kAlias));
    q.open();
    return db::Value(int(q.fieldByName(QStringLiteral("EMPRESA")).asInteger()));
}

double DataHoraServidor()
{
    db::Query q(kAlias);
    q.setSql(sqlDataHoraServidor().linesFor(kAlias));
    q.open();
    // The whole part counts days and the fraction is the time of day: 31/12/1899 12:00 is 1.5.
    return db::toDays(q.fieldByName(QStringLiteral("Data")).asDateTime());
}
