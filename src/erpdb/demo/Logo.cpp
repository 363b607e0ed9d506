/*
 * Renders a company's logo in memory and returns it as the bytes of a BMP file. The emblem, a
 * white animal on a coloured disc, fills the left 60 pixels; initials, tagline and a coloured bar
 * start at x = 64. Text comes from the glyph table, so no font is loaded. Emblem coordinates are
 * fixed pixels that assume the 200 x 60 canvas.
 */
#include "Logo.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace erpdb::demo {

namespace {

// 5 x 7 capitals, one row per byte, the leftmost pixel in bit 4.
const unsigned char kGlyphs[26][7] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},
};

// Draws capitals A-Z (anything else is a blank) with square pixels of `size`.
void drawText(QPainter &p, const char *text, int x, int y, int size, const QColor &color)
{
    // The step sits in the loop header so that a skipped character still moves the pen. A cell is
    // 5 columns plus 1 empty one: at size 2 each character takes 12 pixels. A multi-byte UTF-8
    // letter leaves one blank per byte.
    for (; *text; ++text, x += 6 * size) {
        if (*text < 'A' || *text > 'Z')
            continue;
        const unsigned char *glyph = kGlyphs[*text - 'A'];
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph[row] & (0x10 >> col))
                    p.fillRect(x + col * size, y + row * size, size, size, color);
    }
}

// Shapes are painted back to front, so the order of calls matters: later white or coloured fills
// cover earlier ones. Any emblem other than 0 and 1 is drawn as the hen.
void drawEmblem(QPainter &p, int emblem, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(4, 4, 52, 52));
    p.setBrush(Qt::white);
    if (emblem == 0) {
        // A bull's head: face and two horns.
        QPainterPath horns;
        horns.moveTo(12, 18);
        horns.quadTo(16, 30, 26, 26);
        horns.lineTo(34, 26);
        horns.quadTo(44, 30, 48, 18);
        horns.quadTo(44, 34, 34, 32);
        horns.lineTo(26, 32);
        horns.quadTo(16, 34, 12, 18);
        p.drawPath(horns);
        p.drawRoundedRect(QRectF(22, 26, 16, 22), 6, 6);
        p.setBrush(color);
        p.drawEllipse(QRectF(25, 41, 3, 3));
        p.drawEllipse(QRectF(32, 41, 3, 3));
    } else if (emblem == 1) {
        // A pig's face: head, ears and snout.
        p.drawEllipse(QRectF(14, 16, 32, 30));
        QPolygonF left, right;
        left << QPointF(16, 12) << QPointF(24, 18) << QPointF(15, 24);
        right << QPointF(44, 12) << QPointF(36, 18) << QPointF(45, 24);
        p.drawPolygon(left);
        p.drawPolygon(right);
        p.setBrush(color);
        p.drawEllipse(QRectF(22, 30, 16, 11));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(25, 33, 3, 5));
        p.drawEllipse(QRectF(32, 33, 3, 5));
    } else {
        // A hen: body and comb.
        p.drawEllipse(QRectF(14, 22, 32, 24));
        p.drawEllipse(QRectF(30, 14, 14, 14));
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QRectF(33, 9, 8, 7));
    }
}

const char *tagline(int emblem)
{
    static const char *const lines[] = {"CARNES BOVINAS", "ALIMENTOS", "AVES"};
    // Values wrap here but not in drawEmblem, so picture and words agree only for emblems 0 to 2.
    return lines[emblem % 3];
}

} // namespace

std::string companyLogoBmp(const Company &company)
{
    if (company.initials.empty())
        return {};
    QImage image(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the background must be filled before drawing.
    image.fill(Qt::white);
    // fromRgb ignores the alpha byte, so a plain 0xRRGGBB value gives an opaque colour.
    const QColor color = QColor::fromRgb(company.color);
    {
        // The inner scope ends the painter before the image is encoded below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawEmblem(p, company.emblem, color);
        // The curves of the emblem need smoothing; the pixel font is made of whole squares and
        // stays crisp without it.
        p.setRenderHint(QPainter::Antialiasing, false);
        drawText(p, company.initials.c_str(), 64, 10, 2, color);
        drawText(p, tagline(company.emblem), 64, 32, 1, QColor(70, 70, 70));
        p.fillRect(64, 46, 130, 4, color);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // The length is passed explicitly because BMP data contains zero bytes, which would cut a C
    // string short.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace erpdb::demo
