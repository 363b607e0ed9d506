#include "TextMetrics.h"
#include "Units.h"
#include <QFontMetricsF>
#include <deque>
#include <QImage>
#include <QTextLayout>

namespace report::metrics {

QPaintDevice *layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QFont layoutFont(const QFont &font)
{
    QFont f(font);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

// Metrics by font. A report uses a handful of fonts, and an element's font compares
// equal at once (shared data), so a short list searched in order is the fastest lookup.
const QFontMetricsF &fontMetrics(const QFont &font)
{
    static std::deque<std::pair<QFont, QFontMetricsF>> cache;   // references stay valid
    for (const auto &[f, fm] : cache)
        if (f == font)
            return fm;
    const QFont f = layoutFont(font);
    cache.emplace_back(font, QFontMetricsF(f, layoutDevice()));
    return cache.back().second;
}

} // namespace

double textWidth(const QFont &font, const QString &text)
{
    return fontMetrics(font).horizontalAdvance(text);
}

double lineHeight(const QFont &font)
{
    return fontMetrics(font).height();
}

QStringList wrapText(const QFont &font, const QString &text, double width)
{
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &paragraph : normalized.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, layoutFont(font), layoutDevice());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(QLatin1Char(' ')))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

QString fitText(const QFont &font, const QString &text, double width, bool keepHead)
{
    const QFontMetricsF &fm = fontMetrics(font);
    if (fm.horizontalAdvance(text) <= width)
        return text;
    // Binary search on the number of characters kept.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        const QString part = keepHead ? text.left(mid) : text.right(mid);
        if (fm.horizontalAdvance(part) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return keepHead ? text.left(lo) : text.right(lo);
}

} // namespace report::metrics
