#pragma once
// What the search dialogs do to a statement: the search condition between the two marker
// lines, the ordering after the second, and the comparison of a column with the typed
// word. The word never enters the statement's text: it travels as a bound parameter.
//
// The texts are the same on every engine. Two things make that work:
// - the caller's statement is read as a subquery with an alias (PostgreSQL requires one);
// - comparisons use only upper, lower, CAST and LIKE ... ESCAPE '', which the SQLite
//   connections of the ERP stand-in provide with PostgreSQL's meaning (every letter
//   folded, LIKE case-sensitive, no escape character).
#include <QString>
#include <QStringList>
#include <platform/db/Value.h>

namespace search {

inline const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");
// The parameter that carries the typed word.
inline const QString kWordParameter = QStringLiteral("ValorPesquisa");

// The case modes of the comparison (the three radio buttons of the search panel).
enum class CaseMode { Upper, Lower, Exact };

// A name between double quotes, a double quote inside it doubled.
QString quotedName(const QString &name);

// Index of the last line that holds `marker`; -1 when none does.
int lastLineHolding(const QStringList &lines, const QString &marker);

// Puts the condition line in place: the lines from the last WHERE marker line up to
// (not including) the last ORDER BY marker line give way to the WHERE marker line and
// `condition`. Throws std::runtime_error when the statement lacks a marker line or has
// them in the wrong order.
void replaceCondition(QStringList &lines, const QString &condition);

// Puts the ordering in place: the last ORDER BY marker line and every line after it give
// way to the marker line and `ordering`.
void replaceOrdering(QStringList &lines, const QString &ordering);

// The ordering line by a column: "ORDER BY " and the column's name in double quotes.
QString orderingLine(const QString &column);

// The typed word without leading and trailing blanks and control characters.
QString trimmedWord(const QString &word);

// The word in the case of the mode, every letter converted one for one, accented ones
// too, as the database converts the column it is compared with ("Mi&núsculas": "Açougue"
// -> "açougue"); "&Idêntico" leaves it as typed.
QString wordInCase(const QString &word, CaseMode mode);

// The predicate of the comparison for an operator name of the operator lists ("Contendo",
// "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>") and the value it binds to
// `ValorPesquisa`, formed from `valor` by the same operator. An empty value of a plain
// comparison binds null: the ERP's database takes the empty text for null, so "=" with
// nothing typed finds no row on every engine. Throws std::invalid_argument for another
// operator name.
struct Predicate {
    QString text;
    db::Value value;
};
Predicate predicate(const QString &operador, const QString &valor);

// Whether the operator compares with LIKE.
bool isLikeOperator(const QString &operador);

// The column side of the comparison: the column (by its name in the result, quoted) as
// text inside Upper(...) or Lower(...), or alone in "&Idêntico" mode (as text for a LIKE,
// as it is for a plain comparison, so that numbers compare as numbers).
QString columnExpression(const QString &column, CaseMode mode, const QString &operador);

// The condition line "WHERE <column expression> <predicate>" and the value to bind.
struct Condition {
    QString line;
    db::Value value;
};
Condition condition(const QString &column, CaseMode mode, const QString &operador, const QString &word);

// The operator lists of the dialogs, in their order.
QStringList operatorsStartingWithIniciado();
QStringList operatorsStartingWithContendo();

} // namespace search
