/*
 * Turns finished pages into lines of text, one for each outline entry and each text, line, shape
 * or image, starting with the page number and giving measures in millimetres. The sink appends the
 * lines of each page as it arrives.
 */
#include "TextDump.h"
#include "Units.h"

namespace report {

namespace {

QString mm(double units)
{
    // Rounds to whole tenths first: 12.34 mm becomes 123, then "12.3", and -0.04 mm becomes 0,
    // then "0.0".
    const double v = qRound(unitsToMm(units) * 10) / 10.0;
    return QString::number(v == 0 ? 0.0 : v, 'f', 1);   // no "-0.0"
}

QString size(const QRectF &r)
{
    return mm(r.width()) + QLatin1Char('x') + mm(r.height());
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QStringList dumpPage(const Page &page)
{
    QStringList lines;
    const QString n = QString::number(page.number);
    // Outline entries come before the page's items, which keep their own order.
    for (const OutlineEntry &e : page.outline)
        lines << QStringList{n, QStringLiteral("outline"), QString::number(e.level), mm(e.top), quoted(e.text)}.join(QLatin1Char(' '));
    for (const Primitive &p : page.items) {
        if (const auto *t = std::get_if<TextRun>(&p)) {
            lines << QStringList{n, QStringLiteral("text"), mm(t->rect.x()), mm(t->rect.y()), size(t->rect), quoted(t->text)}.join(QLatin1Char(' '));
        } else if (const auto *l = std::get_if<LineItem>(&p)) {
            // A line is given by its two end points, which keep its direction, where the other
            // items have a corner and a size.
            lines << QStringList{n, QStringLiteral("line"), mm(l->line.x1()), mm(l->line.y1()), mm(l->line.x2()), mm(l->line.y2())}.join(QLatin1Char(' '));
        } else if (const auto *s = std::get_if<ShapeItem>(&p)) {
            const QString kind = s->type == ShapeItem::Type::Rectangle ? QStringLiteral("rect")
                               : s->type == ShapeItem::Type::RoundedRectangle ? QStringLiteral("roundrect")
                                                                                : QStringLiteral("ellipse");
            lines << QStringList{n, kind, mm(s->rect.x()), mm(s->rect.y()), size(s->rect)}.join(QLatin1Char(' '));
        } else if (const auto *i = std::get_if<ImageItem>(&p)) {
            lines << QStringList{n, QStringLiteral("image"), mm(i->rect.x()), mm(i->rect.y()), size(i->rect)}.join(QLatin1Char(' '));
        }
    }
    return lines;
}

void TextDumpSink::page(Page &&page)
{
    // Counted apart from the lines, since a page with no outline entries or items adds none.
    ++m_pages;
    m_lines << dumpPage(page);
}

} // namespace report
