#include "FormatSettings.h"
#include <QLocale>

namespace db {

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
    const QLocale system = QLocale::system();
    const QString decimal = system.decimalPoint();
    const QString group = system.groupSeparator();
    if (!decimal.isEmpty())
        decimalSeparator = decimal.at(0);
    thousandSeparator = group.isEmpty() ? QChar() : group.at(0);
}

} // namespace db
