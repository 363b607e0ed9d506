#pragma once
#include <QChar>
#include <QLocale>
#include <QString>

namespace db {

// The module's own number and date format settings. The short date format is
// fixed at load ("dd/mm/yyyy"); the separators come from the module's locale.
struct FormatSettings {
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longTimeFormat = QStringLiteral("HH:mm:ss");
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');

    // The module-wide instance (read from the module's locale on first use).
    static FormatSettings &module();
    // Re-reads the separators from the module's locale; keeps the date format.
    void loadFromSystemLocale();

    // The locale the module's figures, day and month names follow, the same in the
    // window, the preview, every report and the command line's messages:
    //  1. the one chosen with setLocaleName() (the command line's --locale, the [format]
    //     locale setting), when it names one;
    //  2. otherwise AUDITORIA_LOCALE, when set;
    //  3. otherwise the user's (LC_ALL, LC_NUMERIC, LANG) — and the plant's, Brazilian
    //     Portuguese, when that is C, POSIX or C.UTF-8 (a scheduled job, a service, a bare
    //     session), so that figures never print "15,721.05" beside dd/mm/yyyy dates.
    static QLocale locale();
    // Chooses the module's locale by name ("pt_BR", "en_US"; empty: back to the rule
    // above) and re-reads the module's separators. Returns false, changing nothing, for a
    // name that is not a locale.
    static bool setLocaleName(const QString &name);
    // Whether `name` names a locale ("C" and "POSIX" do).
    static bool isLocaleName(const QString &name);
};

} // namespace db
