#pragma once
#include <QFont>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace report {

// Text measurement at the fixed layout resolution (see Units.h), independent of the
// screen. Fonts are used without hinting so that advances scale linearly to any device.
namespace metrics {

// The paint device that defines the layout resolution (an image at kLayoutDpi).
QPaintDevice *layoutDevice();
// A copy of `font` prepared for layout and rendering (no hinting).
QFont layoutFont(const QFont &font);

double textWidth(const QFont &font, const QString &text);   // layout units
double lineHeight(const QFont &font);                       // layout units
// Breaks `text` into lines no wider than `width` (layout units), at word boundaries
// where possible; explicit line breaks are kept.
QStringList wrapText(const QFont &font, const QString &text, double width);
// The longest head (alignLeft) or tail (otherwise) of `text` that fits in `width`.
QString fitText(const QFont &font, const QString &text, double width, bool keepHead);

} // namespace metrics
} // namespace report
