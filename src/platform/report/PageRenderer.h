#pragma once

#include <QColor>
#include <QImage>

class QPainter;

namespace report {

struct Page;

// Draws a page. The painter's transform must map layout units (Units.h) to its device;
// font sizes are adapted to the device's resolution so that text keeps its size in
// points under that transform.
void renderPage(QPainter &painter, const Page &page);

// Scale from layout units to the pixels of a device of `dpi` dots per inch.
double deviceScale(double dpi);

// The page as an image of `scale` pixels per layout unit (times `devicePixelRatio`) on
// paper of colour `paper`: the viewer's page, or a thumbnail.
QImage pageImage(const Page &page, double scale, const QColor &paper, qreal devicePixelRatio = 1);

} // namespace report
