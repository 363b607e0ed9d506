#include "OutputFingerprint.h"

#include <QFileInfo>

#include "db/Database.h"
#include "db/Query.h"
#include "db/RowFingerprint.h"

namespace audit {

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

QString describeFilters(const AuditFilters &f, bool synthetic)
{
    const auto code = [](double c) { return QString::number(c, 'f', 0); };
    return QStringLiteral("empresa=%1 período=%2..%3 almoxarifado=%4 produto=%5 conta=%6 tipo=%7")
        .arg(code(f.company), f.from.toString(Qt::ISODate), f.to.toString(Qt::ISODate), code(f.warehouse), f.product,
             code(f.account), synthetic ? QStringLiteral("sintético") : QStringLiteral("analítico"));
}

OutputFingerprint makeFingerprint(const QString &filters, const QString &database, const db::RowFingerprint &rows)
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

void fingerprintRows(db::Query &q, db::RowFingerprint &rows, const std::function<void(qint64)> &progress)
{
    for (; !q.eof(); q.next()) {
        rows.addRow(q);
        if (rows.rows() % 10000 == 0 && progress) progress(rows.rows());
    }
}

QString describeDatabase(const QString &alias)
{
    db::Query q(alias);
    if (engineOfDriver(db::Database::byAlias(alias).driver()) == Engine::Postgres) {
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

} // namespace audit
