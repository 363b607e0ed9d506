#pragma once
#include <QChar>
#include <QString>

namespace db {

// The module's own number and date format settings. The short date format is
// fixed at load ("dd/mm/yyyy"); the separators come from the user's locale.
struct FormatSettings {
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longTimeFormat = QStringLiteral("HH:mm:ss");
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');

    // The module-wide instance (read from the system locale on first use).
    static FormatSettings &module();
    // Re-reads the separators from the system locale; keeps the date format.
    void loadFromSystemLocale();
};

} // namespace db
