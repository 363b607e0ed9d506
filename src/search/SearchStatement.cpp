/*
 * Edits the lines of a search statement and builds the condition that compares a column with the
 * typed word. condition trims the word, converts its case, and joins columnExpression and
 * predicate into one WHERE line plus the value to bind. replaceCondition and replaceOrdering then
 * put such lines at the marker comments, which they write back so that the statement can be edited
 * again.
 */
#include "SearchStatement.h"

#include <stdexcept>

namespace search {

namespace {

// The name after the colon repeats kWordParameter, so the two must change together.
const QString kLikePredicate = QStringLiteral("LIKE :ValorPesquisa ESCAPE ''");

// Maps code point by code point, because QString::toUpper may lengthen a text ("ß" becomes "SS")
// while QChar::toUpper leaves "ß" alone. Going through UCS-4 keeps surrogate pairs whole.
QString inCase(const QString &text, bool upper)
{
    QString out;
    out.reserve(text.size());
    for (char32_t cp : text.toUcs4()) {
        const char32_t mapped = upper ? QChar::toUpper(cp) : QChar::toLower(cp);
        out += QString::fromUcs4(&mapped, 1);
    }
    return out;
}

} // namespace

QString quotedName(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

int lastLineHolding(const QStringList &lines, const QString &marker)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines.at(i).contains(marker))
            return i;
    return -1;
}

void replaceCondition(QStringList &lines, const QString &condition)
{
    const int where = lastLineHolding(lines, kWhereMarker);
    const int orderBy = lastLineHolding(lines, kOrderByMarker);
    // Both markers are checked before the first change, so a throw leaves the lines as they were.
    if (where < 0 || orderBy < 0 || orderBy < where)
        throw std::runtime_error("A instrução da pesquisa não tem as linhas de marcação da cláusula WHERE e da "
                                 "cláusula ORDER BY, nesta ordem.");
    lines.erase(lines.begin() + where, lines.begin() + orderBy);
    // Both inserts use the same index, so the marker, inserted second, ends up above the
    // condition. With where = 3 the marker lands on 3, the condition on 4 and the ORDER BY marker
    // on 5.
    lines.insert(where, condition);
    lines.insert(where, kWhereMarker);
}

void replaceOrdering(QStringList &lines, const QString &ordering)
{
    // Without a marker nothing is removed, and the marker and ordering are appended at the end.
    const int orderBy = lastLineHolding(lines, kOrderByMarker);
    if (orderBy >= 0)
        lines.erase(lines.begin() + orderBy, lines.end());
    lines << kOrderByMarker << ordering;
}

QString orderingLine(const QString &column)
{
    return QStringLiteral("ORDER BY ") + quotedName(column);
}

QString trimmedWord(const QString &word)
{
    qsizetype begin = 0;
    // Only code units up to 32 are cut, and only at the ends: " a b " gives "a b", while a
    // no-break space (160) stays. A word of blanks alone gives an empty text.
    qsizetype end = word.size();
    while (begin < end && word.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && word.at(end - 1).unicode() <= 32)
        --end;
    return word.mid(begin, end - begin);
}

QString wordInCase(const QString &word, CaseMode mode)
{
    switch (mode) {
    case CaseMode::Upper: return inCase(word, true);
    case CaseMode::Lower: return inCase(word, false);
    case CaseMode::Exact: break;
    }
    return word;
}

bool isLikeOperator(const QString &operador)
{
    return operador == QLatin1String("Contendo") || operador == QLatin1String("Iniciado") ||
           operador == QLatin1String("Finalizado");
}

// The wildcards go into the bound value, not into the SQL. For "ana", "Contendo" binds "%ana%",
// "Iniciado" "ana%" and "Finalizado" "%ana". An empty word binds just percent signs there, and so
// matches any text that is not null.
Predicate predicate(const QString &operador, const QString &valor)
{
    const QString percent = QStringLiteral("%");
    if (operador == QLatin1String("Contendo"))
        return {kLikePredicate, db::Value(percent + valor + percent)};
    if (operador == QLatin1String("Iniciado"))
        return {kLikePredicate, db::Value(valor + percent)};
    if (operador == QLatin1String("Finalizado"))
        return {kLikePredicate, db::Value(percent + valor)};
    static const QStringList plain{QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                   QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    // The operator becomes part of the SQL text below, so only these exact spellings get through.
    if (!plain.contains(operador))
        throw std::invalid_argument(
            QStringLiteral("Operador de pesquisa desconhecido: \"%1\".").arg(operador).toStdString());
    return {operador + QStringLiteral(" :ValorPesquisa"), valor.isEmpty() ? db::Value() : db::Value(valor)};
}

QString columnExpression(const QString &column, CaseMode mode, const QString &operador)
{
    const QString asText = QStringLiteral("CAST(%1 AS VARCHAR)").arg(quotedName(column));
    switch (mode) {
    case CaseMode::Upper: return QStringLiteral("Upper(%1)").arg(asText);
    case CaseMode::Lower: return QStringLiteral("Lower(%1)").arg(asText);
    case CaseMode::Exact: break;
    }
    return isLikeOperator(operador) ? asText : quotedName(column);
}

Condition condition(const QString &column, CaseMode mode, const QString &operador, const QString &word)
{
    // The mode must reach both sides of the comparison. Column Nome, Upper, "Iniciado" and " ana "
    // give WHERE Upper(CAST("Nome" AS VARCHAR)) LIKE ... with "ANA%" bound.
    const Predicate p = predicate(operador, wordInCase(trimmedWord(word), mode));
    return {QStringLiteral("WHERE ") + columnExpression(column, mode, operador) + QLatin1Char(' ') + p.text, p.value};
}

QStringList operatorsStartingWithIniciado()
{
    // These spellings are also the keys that predicate and isLikeOperator compare with, so a
    // changed text must change there too.
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QStringList operatorsStartingWithContendo()
{
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

} // namespace search
