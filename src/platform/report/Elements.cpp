/*
 * Gives text elements their font, passed through metrics::layoutFont, and the layout face that
 * goes with it, looked up on first use and kept until the font changes.
 */
#include "Elements.h"
#include "TextMetrics.h"

namespace report {

TextElement::TextElement(ElementKind kind, Band *band, const QString &name)
    : Element(kind, band, name)
{
    m_font = metrics::layoutFont(QFont(QStringLiteral("Arial")));
    m_font.setPointSizeF(10);
}

void TextElement::setFont(const QFont &font)
{
    // Forgets the old font's face, so that the next face() call looks up the new one.
    m_face = nullptr;
    m_font = metrics::layoutFont(font);
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        m_font.setPointSizeF(font.pixelSize());   // 72 pixels per inch: one pixel, one point
}

metrics::FontFace &TextElement::face() const
{
    if (!m_face)
        m_face = &metrics::fontFace(m_font);
    return *m_face;
}

void TextElement::setFont(const QString &family, double points, bool bold, bool italic)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    setFont(f);
}

} // namespace report
