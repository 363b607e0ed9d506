/*
 * Settles which locale the module's figures follow and keeps the separators read from it. locale()
 * works the choice out afresh at each call, while the shared instance from module() holds copies
 * of the separators, so setLocaleName() must store the name first and reload them after.
 */
#include "FormatSettings.h"

namespace db {

namespace {

QString &chosenName()
{
    static QString name;
    return name;
}

// The plant's locale stands in for a locale that is no locale.
QLocale plantLocaleFor(const QLocale &locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::Portuguese, QLocale::Brazil) : locale;
}

} // namespace

FormatSettings &FormatSettings::module()
{
    static FormatSettings settings = [] {
        FormatSettings s;
        s.loadFromSystemLocale();
        return s;
    }();
    return settings;
}

void FormatSettings::loadFromSystemLocale()
{
    const QLocale l = locale();
    const QString decimal = l.decimalPoint();
    const QString group = l.groupSeparator();
    // A locale without a decimal point keeps the separator already set; one without a group
    // separator gets a null QChar.
    if (!decimal.isEmpty())
        decimalSeparator = decimal.at(0);
    thousandSeparator = group.isEmpty() ? QChar() : group.at(0);
}

bool FormatSettings::isLocaleName(const QString &name)
{
    // QLocale falls back to C for names it does not know.
    const QString base = name.section(QLatin1Char('.'), 0, 0);
    // C and POSIX are tested by name because the fallback would make them look unknown.
    // "pt_BR.UTF-8" is judged as "pt_BR".
    return base == QLatin1String("C") || base == QLatin1String("POSIX") || QLocale(base).language() != QLocale::C;
}

QLocale FormatSettings::locale()
{
    if (!chosenName().isEmpty())
        return QLocale(chosenName().section(QLatin1Char('.'), 0, 0));
    const QString env = qEnvironmentVariable("AUDITORIA_LOCALE");
    if (!env.isEmpty() && isLocaleName(env))
        return QLocale(env.section(QLatin1Char('.'), 0, 0));
    return plantLocaleFor(QLocale::system());
}

bool FormatSettings::setLocaleName(const QString &name)
{
    if (!name.isEmpty() && !isLocaleName(name))
        return false;
    chosenName() = name;
    module().loadFromSystemLocale();
    return true;
}

} // namespace db
