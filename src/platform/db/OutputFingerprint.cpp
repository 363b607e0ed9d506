#include "OutputFingerprint.h"
#include "Database.h"
#include "Query.h"
#include "RowFingerprint.h"

#include <QFileInfo>
#include <QStringList>

namespace db {

QList<QPair<QString, QString>> OutputFingerprint::properties() const
{
    return {{QStringLiteral("Filtros"), filters},
            {QStringLiteral("Banco de dados"), database},
            {QStringLiteral("Gerado em"), time.toString(Qt::ISODate)},
            {QStringLiteral("Linhas"), QString::number(rows)},
            {QStringLiteral("SHA-256 das linhas"), sha256}};
}

QString OutputFingerprint::text() const
{
    QString out;
    for (const auto &[name, value] : properties())
        out += name + QStringLiteral(": ") + value + QLatin1Char('\n');
    return out;
}

OutputFingerprint makeFingerprint(const QString &filters, const QString &database, const RowFingerprint &rows)
{
    OutputFingerprint f;
    f.filters = filters;
    f.database = database;
    f.time = QDateTime::currentDateTimeUtc();
    f.time.setTime(QTime(f.time.time().hour(), f.time.time().minute(), f.time.time().second()));
    f.rows = rows.rows();
    f.sha256 = rows.sha256();
    return f;
}

void fingerprintRows(Query &q, RowFingerprint &rows, const std::function<void(qint64)> &progress)
{
    for (; !q.eof(); q.next()) {
        rows.addRow(q);
        if (rows.rows() % 10000 == 0 && progress) progress(rows.rows());
    }
}

QString describeDatabase(const QString &alias)
{
    Query q(alias);
    if (Database::byAlias(alias).driver().trimmed().compare(QLatin1String("POSTGRES"), Qt::CaseInsensitive) == 0) {
        q.setSql(QStringLiteral("select current_database()"));
        q.open();
        return QStringLiteral("PostgreSQL ") + q.field(0).asString();
    }
    // The ERP's SQLite database is a folder of files, one per schema.
    q.setSql(QStringLiteral("select file from pragma_database_list where file <> '' order by seq"));
    q.open();
    return QStringLiteral("SQLite ") + (q.eof() ? QStringLiteral("(em memória)")
                                                : QFileInfo(q.field(0).asString()).absolutePath());
}

QString describeParameters(Query &q)
{
    QStringList items;
    for (int i = 0; i < q.paramCount(); ++i)
        items << q.param(i).name() + QLatin1Char('=') + csvCell(q.param(i).value());
    return items.join(QLatin1Char(' '));
}

} // namespace db
