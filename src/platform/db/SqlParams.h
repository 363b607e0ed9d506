#pragma once
#include "Connection.h"
#include <QString>
#include <QStringList>

namespace db {

// A statement whose `:name` parameters were replaced by the driver's placeholders.
struct ParsedStatement {
    QString text;          // statement with placeholders
    QStringList names;     // distinct parameter names in placeholder order (as first written)
};

// Finds the `:name` parameters of `sql` (a name is letters, digits and '_', starting with
// either; names compare case-insensitively, one placeholder per name). String literals,
// quoted identifiers, comments and `::` casts are left alone.
ParsedStatement parseParameters(const QString &sql, PlaceholderStyle style);
// Only the distinct names, in order of first occurrence.
QStringList parameterNames(const QString &sql);

} // namespace db
