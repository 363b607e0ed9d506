#pragma once
// The few places where the two database engines spell a thing differently, kept in one
// table beside the audit statements that use them.
#include "audit/AuditStatements.h"

#include <QString>

namespace audit::statements {

struct Dialect {
    Engine engine;

    bool pg() const { return engine == Engine::Postgres; }

    QString truncDay(const QString &x) const
    {
        return pg() ? QStringLiteral("date_trunc('day', %1)").arg(x)
                    : QStringLiteral("datetime(%1, 'start of day')").arg(x);
    }
    // A date-time as a number that orders and compares as the date-time does, for a grouping
    // by day and its windows: on SQLite its Julian day (a day text would be copied at every
    // step), on PostgreSQL the timestamp itself. dayNumberOfDay gives the start of its day,
    // fromDayNumber the date-time back.
    QString dayNumber(const QString &x) const { return pg() ? x : QStringLiteral("julianday(%1)").arg(x); }
    QString dayNumberOfDay(const QString &x) const
    {
        return pg() ? truncDay(x) : QStringLiteral("(cast(julianday(%1) + 0.5 as integer) - 0.5)").arg(x);
    }
    QString fromDayNumber(const QString &x) const { return pg() ? x : QStringLiteral("datetime(%1)").arg(x); }
    // The earlier of two date-times, neither of them null.
    QString earlier(const QString &a, const QString &b) const
    {
        return pg() ? QStringLiteral("least(%1, %2)").arg(a, b) : QStringLiteral("min(%1, %2)").arg(a, b);
    }
    QString truncMonth(const QString &x) const
    {
        return pg() ? QStringLiteral("date_trunc('month', %1)").arg(x)
                    : QStringLiteral("datetime(%1, 'start of month')").arg(x);
    }
    // Date parameters arrive as date-times at 00:00.
    QString date(const QString &param) const
    {
        return pg() ? QStringLiteral("cast(:%1 as timestamp)").arg(param) : QStringLiteral(":%1").arg(param);
    }
    QString dayBefore(const QString &param) const
    {
        return pg() ? QStringLiteral("(cast(:%1 as timestamp) - interval '1 day')").arg(param)
                    : QStringLiteral("datetime(:%1, '-1 day')").arg(param);
    }
    QString dayAfter(const QString &param) const
    {
        return pg() ? QStringLiteral("(cast(:%1 as timestamp) + interval '1 day')").arg(param)
                    : QStringLiteral("datetime(:%1, '+1 day')").arg(param);
    }
    // Codes (company, warehouse, account) are whole numbers; PostgreSQL compares them
    // as bigint so that the key indexes stay usable.
    QString code(const QString &param) const
    {
        return pg() ? QStringLiteral("cast(:%1 as bigint)").arg(param) : QStringLiteral(":%1").arg(param);
    }
    QString real(const QString &param) const
    {
        return pg() ? QStringLiteral("cast(:%1 as double precision)").arg(param) : QStringLiteral(":%1").arg(param);
    }
    QString text(const QString &param) const
    {
        return pg() ? QStringLiteral("cast(:%1 as varchar)").arg(param) : QStringLiteral(":%1").arg(param);
    }
    QString numberToText(const QString &x) const
    {
        return pg() ? QStringLiteral("cast(%1 as varchar)").arg(x) : QStringLiteral("cast(%1 as text)").arg(x);
    }
    QString textToNumber(const QString &x) const
    {
        return pg() ? QStringLiteral("cast(%1 as bigint)").arg(x) : QStringLiteral("cast(%1 as integer)").arg(x);
    }
    // Sums of weights and values. SQLite's sum drifts in the last digits over long runs of
    // binary floating-point values; its compensated sum stays at the rounded exact result.
    QString sum(const QString &x) const
    {
        return pg() ? QStringLiteral("sum(%1)").arg(x) : QStringLiteral("soma_compensada(%1)").arg(x);
    }
    // A quantity that is positive, or minus infinity: junk a source's "> 0" would drop
    // without a word, passed on for the run to refuse (audit/FigureCheck.h).
    QString positiveOrJunk(const QString &x) const
    {
        return QStringLiteral("(%1 > 0 or %1 = %2)").arg(x, pg() ? QStringLiteral("'-Infinity'") : QStringLiteral("-9e999"));
    }
    // The figure is infinite or not a number (SQLite stores no NaN: it reads as null).
    QString notFinite(const QString &x) const
    {
        return pg() ? QStringLiteral("(abs(%1) = 'Infinity' or %1 = 'NaN')").arg(x)
                    : QStringLiteral("abs(%1) = 9e999").arg(x);
    }
    // A number rounded to `decimals` as PostgreSQL rounds an exact decimal (SQLite: the
    // stand-in's arredonda, which its own round would give several times slower).
    QString round(const QString &x, int decimals) const
    {
        return QStringLiteral("%1(%2, %3)").arg(pg() ? QStringLiteral("round") : QStringLiteral("arredonda"), x).arg(decimals);
    }
    // Inner join in the written order. SQLite's planner, left to itself, drives some
    // sources from the unfiltered dimension tables and builds temporary indexes on the
    // movement tables; its CROSS JOIN keeps the order in which a statement is written.
    QString join() const { return pg() ? QStringLiteral("join") : QStringLiteral("cross join"); }
    QString custoMedio(const QString &material, const QString &date, const QString &company) const
    {
        return QStringLiteral("%1(%2, %3, %4)")
            .arg(pg() ? QStringLiteral("talvo_mat.custo_medio") : QStringLiteral("talvo_mat_custo_medio"),
                 material, date, company);
    }
    // Keeps a subquery from being merged into the query that reads it, so that each of its
    // rows is computed once: a routine called in one of its columns runs once per row, however
    // often the reader names the column.
    QString unmerged() const { return pg() ? QStringLiteral(" offset 0") : QStringLiteral(" limit -1 offset 0"); }
    // Keeps a subquery that drives a join planned on its own on SQLite, whose planner would
    // otherwise build a Bloom filter over the whole joined table (a pass over every row of
    // it) when it expects many outer rows. PostgreSQL plans the merged join as before.
    QString plannedAlone() const { return pg() ? QString() : QStringLiteral(" limit -1 offset 0"); }
    // Hands the rows of a subquery to a grouping by `keys` already in that order, on
    // PostgreSQL: its planner expects far fewer groups of movements by material, warehouse
    // and day than there are (39,000 for 903,000 at scale 50), plans a hash aggregate that
    // spills to disk and then sorts the groups again for the window that follows; sorted
    // first, the rows are grouped as they come and the window reads them in that order.
    // SQLite groups by sorting and would sort twice.
    QString orderedFor(const QString &keys) const { return pg() ? QStringLiteral(" order by %1").arg(keys) : QString(); }
    // The product codes of a material as one text, the principal product first, then by code.
    QString productList(const QString &material) const
    {
        return pg() ? QStringLiteral("(select string_agg(p.codigo_produto, ', ' order by p.principal desc, "
                                     "cast(p.codigo_produto as bigint)) from talvo_ven.produto p "
                                     "where p.codigo_material = %1)").arg(material)
                    : QStringLiteral("(select group_concat(codigo_produto, ', ') from (select p.codigo_produto "
                                     "from talvo_ven.produto p where p.codigo_material = %1 "
                                     "order by p.principal desc, cast(p.codigo_produto as integer)))").arg(material);
    }
    // The product parameter means "all products" when it is a number equal to 0: a text
    // made only of zeros (the product field holds digits only).
    QString allProducts() const
    {
        return pg() ? QStringLiteral("trim(cast(:p_codigo_produto as varchar)) ~ '^0+$'")
                    : QStringLiteral("(trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')");
    }
};

} // namespace audit::statements
