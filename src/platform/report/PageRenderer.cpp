/*
 * Paints a page's primitives in list order, so later ones cover earlier ones, through a visitor
 * with one overload per kind. Coordinates go through the painter's transform untouched, while font
 * sizes are corrected first because points also depend on the device's resolution. pageImage()
 * sets up such a painter on an image and hands it to renderPage().
 */
#include "PageRenderer.h"
#include "Page.h"
#include "TextMetrics.h"
#include "Units.h"
#include <QPaintDevice>
#include <QPainter>

namespace report {

double deviceScale(double dpi)
{
    return dpi / kLayoutDpi;
}

namespace {

struct Drawer {
    QPainter &p;
    double fontScale;   // point sizes are resolved at the device's resolution
    mutable std::vector<std::pair<QFont, QFont>> fonts;   // layout font -> device font

    const QFont &deviceFont(const QFont &font) const
    {
        for (const auto &[layout, device] : fonts)
            if (layout == font)
                return device;
        QFont device = metrics::layoutFont(font);
        // On a device of twice kLayoutDpi the factor is 0.5: a 10 pt font is set as 5 pt, and the
        // transform's scale of 2 brings it back to 10.
        if (fontScale != 1)
            device.setPointSizeF(font.pointSizeF() * fontScale);
        fonts.emplace_back(font, device);
        // The reference holds until another font is added; setFont() copies it at once.
        return fonts.back().second;
    }

    void operator()(const TextRun &t) const
    {
        if (t.background.isValid())
            p.fillRect(t.rect, t.background);
        p.setFont(deviceFont(t.font));
        p.setPen(t.color);
        p.drawText(t.rect, int(t.alignment | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip), t.text);
    }
    void operator()(const LineItem &l) const
    {
        p.setPen(QPen(l.color, l.width, l.style, Qt::FlatCap));
        p.drawLine(l.line);
    }
    void operator()(const ShapeItem &s) const
    {
        // A pen of width 0 would still draw a one-pixel outline, hence NoPen.
        if (s.penWidth > 0)
            p.setPen(QPen(s.penColor, s.penWidth, s.penStyle, Qt::SquareCap, Qt::MiterJoin));
        else
            p.setPen(Qt::NoPen);
        p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
        switch (s.type) {
        case ShapeItem::Type::Rectangle: p.drawRect(s.rect); break;
        case ShapeItem::Type::RoundedRectangle: p.drawRoundedRect(s.rect, s.radius, s.radius); break;
        case ShapeItem::Type::Ellipse: p.drawEllipse(s.rect); break;
        }
        p.setBrush(Qt::NoBrush);
    }
    void operator()(const ImageItem &i) const
    {
        p.drawImage(i.rect, i.image, i.source);
    }
};

} // namespace

void renderPage(QPainter &painter, const Page &page)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const Drawer drawer{painter, double(kLayoutDpi) / painter.device()->logicalDpiY(), {}};
    for (const Primitive &item : page.items)
        std::visit(drawer, item);
    painter.restore();
}

} // namespace report

namespace report {

QImage pageImage(const Page &page, double scale, const QColor &paper, qreal devicePixelRatio)
{
    // A tiny thumbnail keeps at least one pixel each way: 4 units at scale 0.1 round to 0 and
    // become 1.
    const QSize size(std::max(1, qRound(page.size.width() * scale)), std::max(1, qRound(page.size.height() * scale)));
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // Must precede the painter: 100 logical pixels at ratio 2 are 200 real ones, and the painter
    // then still works in the 100.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(paper);
    QPainter painter(&image);
    painter.scale(scale, scale);
    renderPage(painter, page);
    return image;
}

} // namespace report
