/*
 * Builds layout fonts, swapping one family name, matched without regard to case, and hinting sans
 * serif so that a missing family falls back to a similar face.
 */
#include "Fonts.h"

namespace ui {

QFont layoutFont(const QString &family, int points, bool bold)
{
    QString actual = family;
    if (family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        actual = QStringLiteral("DejaVu Sans");
    QFont font(actual, points);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    return font;
}

QFont msSansSerif(int points, bool bold)
{
    return layoutFont(QStringLiteral("MS Sans Serif"), points, bold);
}

} // namespace ui
