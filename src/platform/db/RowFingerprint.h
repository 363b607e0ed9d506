#pragma once
// A fingerprint of the rows of an output, in output order: the SHA-256 of the rows written
// as CSV lines (cells as csvCell gives them, joined by commas, each line ended by "\n";
// no header line). Two outputs of the same rows have the same fingerprint whatever their
// format, and the fingerprint of a CSV file can be checked with any SHA-256 tool:
//   tail -n +2 file.csv | sha256sum
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

struct evp_md_ctx_st;

namespace db {

class Query;
class Value;

// A value as one CSV cell: numbers with a full stop, rounded as every output rounds them
// (Figure.h: eight decimals, at most fifteen significant digits, so that both engines'
// sums print the same), no trailing zeros; dates as YYYY-MM-DD (with the time when it is not
// midnight), texts quoted when they hold a comma, a quote or a line break; Null is empty.
QString csvCell(const Value &v);
// A CSV cell of a text (a column name): quoted as above.
QString csvText(const QString &text);

class RowFingerprint {
public:
    RowFingerprint();

    // Adds the current row of the query.
    void addRow(const Query &q);
    // Adds the first `columns` fields of the current row (an output of fewer columns).
    void addRow(const Query &q, int columns);
    // Adds a row of values (a report's data pipeline).
    void addRow(const std::vector<Value> &row);

    // The last row added as it was hashed: its CSV line in UTF-8, ended by "\n" (what a
    // CSV writer writes, so that the line is encoded once).
    const QByteArray &lastLine() const { return m_lastLine; }
    qint64 rows() const { return m_rows; }
    // Lower-case hexadecimal SHA-256 of the rows added so far.
    QString sha256() const;

private:
    // Ends m_lastLine, the row's cells just written, and hashes it.
    void addLastLine();

    // SHA-256 by the system's crypto library: several times faster than Qt's own hash,
    // which would cost about as much as writing a year of analytic rows.
    struct HashDeleter {
        void operator()(evp_md_ctx_st *ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, HashDeleter> m_hash;
    QByteArray m_lastLine;
    qint64 m_rows = 0;
};

} // namespace db
