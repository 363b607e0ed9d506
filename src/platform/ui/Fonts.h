#pragma once
#include <QFont>
#include <QString>

namespace ui {

// The font a window layout asks for by family and point size. "MS Sans Serif",
// which Debian does not carry, becomes DejaVu Sans.
QFont layoutFont(const QString &family, int points, bool bold = false);
QFont msSansSerif(int points, bool bold = false);

} // namespace ui
