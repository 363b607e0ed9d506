#pragma once
// Small database routines shared by several windows. Each call runs one statement on a
// query of its own over the module's database (alias "Data_Base") and keeps nothing
// between calls; over the host's connection they see the host's session (its current
// company, its user).
#include <QImage>
#include <QString>
#include <optional>
#include <platform/db/Value.h>

namespace db {
class Query;
}

// Takes over the host's connection parameters: the rows of talvo.talvo_session whose
// name begins with "*BDE*", in n_value order, as lines "NAME=VALUE" (every "*BDE*"
// removed from the name), each ended by CR LF; an empty text for no rows. The rows are
// deleted; the module commits nothing of its own.
QString LeParametrosSessao();

// The company's name with the letters a to z in upper case (accented letters as they
// are); "" for a code that does not exist; "<Todas>" for a code of 0 or less.
QString NomeEmpresa(double empresa);

// The current company's logo, read as a BMP file image; none when the company has no
// logo or on any failure (the error is not reported).
std::optional<QImage> LogotipoEmpresa();

// The database user of the session.
QString UsuarioAtual();

// The value of column `Campo` of the row of table `Tabela` whose `CampoChave` equals
// `Valor` (bound as text, converted with the module's format settings), optionally
// narrowed by `Condicao`; Null when no row matches or the column is null. Table,
// columns and condition are statement text and come only from the calling code.
db::Value BuscaValor(const QString &Tabela, const QString &Campo, const QString &CampoChave, const QString &Condicao,
                     const db::Value &Valor);
// The statement and parameter of BuscaValor, set on `Query`.
void MontaBuscaValor(db::Query &Query, const QString &Tabela, const QString &Campo, const QString &CampoChave,
                     const QString &Condicao, const db::Value &Valor);

// The current company of the session as an integer; 0 when the session has none.
db::Value EmpresaAtual();

// The database server's date and time (days since 30/12/1899), to the second.
double DataHoraServidor();
