/*
 * Turns a band's visible elements into drawing primitives, then places them on a page or divides
 * them between two. layoutBand() works relative to the band's top and leaves page-dependent texts
 * as empty runs, which pageTexts refers to by index. placeOn() fills those in, shifts everything
 * to its position and moves it into the page. splitAt() cuts a laid out band in two and renumbers
 * the indexes to match. Because placeOn() empties the band, any split has to come before it.
 */
#include "BandLayout.h"
#include "Band.h"
#include "DataPipeline.h"
#include "DisplayFormat.h"
#include "Error.h"
#include "TextMetrics.h"
#include "Units.h"
#include <algorithm>
#include <cmath>

namespace report {

namespace {

void translateItem(Primitive &p, double dy)
{
    // Lines hold a QLineF and the other primitives a rectangle, so the member to shift is chosen
    // at compile time for each alternative.
    std::visit([dy](auto &item) {
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, LineItem>)
            item.line.translate(0, dy);
        else
            item.rect.translate(0, dy);
    }, p);
}

// The text's box: the designed one, or with auto-size the text's width anchored by the
// alignment.
// `box` made `width` wide, anchored as the element is aligned.
QRectF anchoredBox(const TextElement &e, const QRectF &box, double width)
{
    // For a box from 10 to 30 and a width of 30, right alignment gives 0 to 30, centring 5 to 35
    // and left alignment 10 to 40.
    QRectF r = box;
    if (e.alignment() & Qt::AlignRight)
        r.setLeft(box.right() - width);
    else if (e.alignment() & Qt::AlignHCenter)
        r = QRectF(box.center().x() - width / 2, box.top(), width, box.height());
    else
        r.setWidth(width);
    return r;
}

QRectF textBox(const TextElement &e, const QRectF &box, const QString &text)
{
    return e.autoSize() ? anchoredBox(e, box, e.face().width(text)) : box;
}

// A number never loses a digit: a box narrower than it grows away from its alignment edge.
QRectF wholeNumberBox(const TextElement &e, const QRectF &box, const QString &text)
{
    const double width = e.face().width(text);
    return width <= box.width() ? box : anchoredBox(e, box, width);
}

TextRun makeRun(const TextElement &e, const QRectF &rect, const QString &text)
{
    return TextRun{rect, text, e.font(), e.textColor(), e.background(), e.alignment(), &e.face(),
                   e.kind() != ElementKind::SystemVariable};
}

// A number too wide for the fixed box of a shrink-to-fit element (less its margin), in the
// largest size of the font (in quarter points) at which it fits, its baseline where the
// designed size has it.
TextRun shrunkRun(const TextElement &e, const QRectF &box, const QString &text)
{
    metrics::FontFace &designed = e.face();
    const double room = std::max(0.0, box.width() - mmToUnits(e.shrinkMargin()));
    const double width = designed.width(text);
    TextRun run = makeRun(e, box, text);
    if (width <= room || width <= 0)
        return run;
    constexpr double kStep = 0.25;
    // A first guess by proportion, rounded down to a quarter point: 10 points, a room of 50 and a
    // text 70 wide give 7.14, so 7.0. Text width need not scale exactly with the font size, so the
    // loop measures each size and steps down until the text fits.
    double points = std::floor(e.font().pointSizeF() * room / width / kStep) * kStep;
    for (; points > kStep; points -= kStep) {
        run.font.setPointSizeF(points);
        if (metrics::fontFace(run.font).width(text) <= room)
            break;
    }
    // When no size above a quarter point fits, the quarter point is used without measuring it,
    // since a font size has to stay above zero.
    run.font.setPointSizeF(std::max(points, kStep));
    run.face = &metrics::fontFace(run.font);
    run.rect.translate(0, designed.ascent() - run.face->ascent());
    return run;
}

// A single-line text element.
void addText(LaidOutBand &out, const TextElement &e, const QRectF &box, QString text, bool isNumber)
{
    const QRectF rect = textBox(e, box, text);
    if (isNumber && e.shrinkToFit() && !e.autoSize()) {
        out.items.emplace_back(shrunkRun(e, rect, text));
        return;
    }
    // Only ordinary text in a fixed box is shortened. An auto-size box already has the text's
    // width, and a number with digits missing would read as another value.
    if (!e.autoSize() && !isNumber)
        text = e.face().fit(text, rect.width(), !(e.alignment() & Qt::AlignRight));
    // An empty text still produces a run when it has a background, because the coloured box must
    // show.
    if (text.isEmpty() && !e.background().isValid())
        return;
    out.items.emplace_back(makeRun(e, rect, text));
}

// A memo; returns its height.
double addMemo(LaidOutBand &out, const MemoElement &e, const QRectF &box, const QString &text, bool fixedHeight)
{
    QStringList lines = text.isEmpty() ? QStringList() : e.face().wrap(text, box.width());
    const double lineHeight = e.face().lineHeight();
    double height = box.height();
    if (e.stretch() && !fixedHeight) {
        height = std::max(height, lines.size() * lineHeight);
    } else {
        // One line is kept even when the box is lower than a line. The 1e-6 absorbs rounding: a
        // box meant for three lines may divide to 2.9999999, which would otherwise lose the third.
        const int fitting = std::max(1, int(std::floor(box.height() / lineHeight + 1e-6)));
        if (lines.size() > fitting)
            lines = lines.mid(0, fitting);
    }
    // One fill behind the whole memo also covers empty lines and the space under the last one; the
    // text runs below therefore carry no background of their own.
    if (e.background().isValid()) {
        ShapeItem fill;
        fill.rect = QRectF(box.left(), box.top(), box.width(), height);
        fill.fill = e.background();
        out.items.emplace_back(fill);
    }
    for (int i = 0; i < lines.size(); ++i) {
        // An empty line yields no run but still counts in i, so the lines after it keep their
        // distance.
        if (lines.at(i).isEmpty())
            continue;
        const QRectF rect(box.left(), box.top() + i * lineHeight, box.width(), lineHeight);
        out.items.emplace_back(TextRun{rect, lines.at(i), e.font(), e.textColor(), QColor(), e.alignment(), &e.face()});
    }
    return height;
}

void addLine(LaidOutBand &out, const Line &e, const QRectF &box)
{
    if (e.penWidth() <= 0 || e.penStyle() == Qt::NoPen)
        return;
    // The line is moved inwards by half its width so that the stroke stays inside the box: a pen 2
    // wide at the top of a box starting at 10 is centred on 11 and covers 10 to 12.
    const double w = pointsToUnits(e.penWidth());
    QLineF line;
    switch (e.position()) {
    case Line::Position::Top: line = QLineF(box.left(), box.top() + w / 2, box.right(), box.top() + w / 2); break;
    case Line::Position::Bottom: line = QLineF(box.left(), box.bottom() - w / 2, box.right(), box.bottom() - w / 2); break;
    case Line::Position::Left: line = QLineF(box.left() + w / 2, box.top(), box.left() + w / 2, box.bottom()); break;
    case Line::Position::Right: line = QLineF(box.right() - w / 2, box.top(), box.right() - w / 2, box.bottom()); break;
    }
    out.items.emplace_back(LineItem{line, w, e.penColor(), e.penStyle()});
}

void addShape(LaidOutBand &out, const Shape &e, const QRectF &box)
{
    ShapeItem s;
    // The cast needs both enumerations to give the same number to the same shape; a value added to
    // one must be added to the other at the same place.
    s.type = ShapeItem::Type(int(e.type()));
    s.penWidth = e.penStyle() == Qt::NoPen ? 0 : pointsToUnits(e.penWidth());
    // Inset by half the pen on each side, so that the outer edge of the outline falls on the box.
    // Without a pen the width is 0 and the fill takes the whole box.
    s.rect = box.adjusted(s.penWidth / 2, s.penWidth / 2, -s.penWidth / 2, -s.penWidth / 2);
    s.radius = mmToUnits(e.cornerRadius());
    s.penColor = e.penColor();
    s.penStyle = e.penStyle();
    s.fill = e.fillColor();
    if (s.penWidth > 0 || s.fill.isValid())
        out.items.emplace_back(s);
}

void addImage(LaidOutBand &out, const Image &e, const QRectF &box)
{
    const QImage &image = e.picture();
    if (image.isNull())
        return;
    const QRectF full(QPointF(0, 0), QSizeF(image.size()));
    QSizeF size;
    switch (e.fit()) {
    case Image::Fit::Stretch:
        out.items.emplace_back(ImageItem{box, image, full});
        return;
    case Image::Fit::KeepAspectRatio: {
        // The smaller ratio makes both sides fit: 200 x 100 pixels in a box of 50 x 50 give 0.25
        // and 0.5, so the picture becomes 50 x 25.
        const double scale = std::min(box.width() / image.width(), box.height() / image.height());
        size = QSizeF(image.width() * scale, image.height() * scale);
        break;
    }
    case Image::Fit::OriginalSize: {
        // A picture that states no resolution is taken as 96 dots per inch, so 96 pixels come out
        // 25.4 mm wide.
        const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
        size = QSizeF(mmToUnits(image.width() / dpmX * 1000), mmToUnits(image.height() / dpmY * 1000));
        break;
    }
    }
    QRectF target(box.topLeft(), size);
    if (e.center())
        target.moveCenter(box.center());
    const QRectF visible = target.intersected(box);
    if (visible.isEmpty())
        return;
    // Pixels per unit of the target, to turn the visible part back into picture coordinates. A
    // picture 100 pixels wide drawn 50 wide, of which the left 30 lie in the box, has a factor of
    // 2 and uses the pixels from 0 to 60.
    const double sx = image.width() / target.width();
    const double sy = image.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    out.items.emplace_back(ImageItem{visible, image, source});
}

DataPipeline *pipelineOf(DataPipeline *own, const LayoutContext &context, const QString &elementName)
{
    // The element's own pipeline goes before that of the context; with neither, the layout ends in
    // an error that names the element.
    DataPipeline *p = own ? own : context.pipeline;
    if (!p)
        throw Error(QStringLiteral("O elemento \"%1\" lê um campo, mas o relatório não tem pipeline de dados.")
                        .arg(elementName));
    return p;
}

} // namespace

// Callers pass only what the type needs: layoutBand() gives zeros for the page values, placeOn()
// an empty date. This relies on dependsOnPage() being true for each type that reads pageNumber or
// pageCount.
QString systemVariableText(const SystemVariable &v, int pageNumber, int pageCount, const QDateTime &printDateTime)
{
    using T = SystemVariable::Type;
    const QString format = v.displayFormat();
    switch (v.type()) {
    case T::PageNumber: return QString::number(pageNumber);
    case T::PageNumberDesc: return QStringLiteral("Página %1").arg(pageNumber);
    case T::PageSetDesc: return QStringLiteral("Página %1 de %2").arg(pageNumber).arg(pageCount);
    case T::PageCount: return QString::number(pageCount);
    case T::PrintDateTime:
        return formatDateTime(printDateTime, format.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : format);
    case T::PrintDate:
        return formatDateTime(printDateTime, format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : format);
    case T::PrintTime:
        return formatDateTime(printDateTime, format.isEmpty() ? QStringLiteral("hh:nn:ss") : format);
    }
    return QString();
}

LaidOutBand layoutBand(const Band &band, const LayoutContext &context, bool fixedHeight)
{
    LaidOutBand out;
    out.items.reserve(band.elements().size());
    const double designHeight = mmToUnits(band.height());
    double growth = 0;
    // Elements collected here are added after the loop, so they follow the other items in the list
    // whatever their order in the band.
    std::vector<std::pair<const GraphicElement *, QRectF>> stretching;

    for (const auto &ptr : band.elements()) {
        const Element &e = *ptr;
        if (!e.visible())
            continue;
        // The left offset is applied here for good, while the vertical position stays relative to
        // the band; placeOn() adds only the latter.
        QRectF box = mmToUnits(e.geometry());
        box.translate(context.left, 0);
        switch (e.kind()) {
        case ElementKind::Label: {
            const auto &label = static_cast<const Label &>(e);
            addText(out, label, box, label.text(), false);
            break;
        }
        case ElementKind::DBText: {
            const auto &t = static_cast<const DBText &>(e);
            DataPipeline *p = pipelineOf(t.pipeline(), context, t.name());
            const db::Value &value = p->value(t.field());
            // A number shown through a date or time format counts as ordinary text: it may be
            // shortened to its box and is not shrunk.
            const bool isNumber = (value.type() == db::FieldType::Integer || value.type() == db::FieldType::Float)
                                  && !isDateTimeFormat(t.displayFormat());
            addText(out, t, box, formatValue(value, t.displayFormat(), *context.formats), isNumber);
            break;
        }
        case ElementKind::SystemVariable: {
            const auto &v = static_cast<const SystemVariable &>(e);
            // The index is taken before the run is appended, so it is the run's own position.
            // Items must not be inserted or removed before it afterwards unless the index is
            // corrected, as splitAt() does.
            if (v.dependsOnPage()) {
                // Placeholder now; the text is set when the band is placed on its page.
                out.pageTexts.push_back({out.items.size(), &v, box});
                out.items.emplace_back(makeRun(v, box, QString()));
            } else {
                addText(out, v, box, systemVariableText(v, 0, 0, context.printDateTime), false);
            }
            break;
        }
        case ElementKind::Memo:
        case ElementKind::DBMemo: {
            const auto &m = static_cast<const MemoElement &>(e);
            QString text;
            if (e.kind() == ElementKind::Memo) {
                text = static_cast<const Memo &>(e).text();
            } else {
                const auto &dm = static_cast<const DBMemo &>(e);
                text = pipelineOf(dm.pipeline(), context, dm.name())->value(dm.field()).toText();
            }
            const double height = addMemo(out, m, box, text, fixedHeight);
            // The band grows by the largest single increase, not by the sum: memos that need 4 and
            // 10 more make it 10 taller. Elements below a memo are not moved down.
            growth = std::max(growth, height - box.height());
            break;
        }
        case ElementKind::Line:
        case ElementKind::Shape: {
            const auto &g = static_cast<const GraphicElement &>(e);
            if (g.stretchWithBand())
                stretching.emplace_back(&g, box);   // drawn once the band's growth is known
            else if (e.kind() == ElementKind::Line)
                addLine(out, static_cast<const Line &>(e), box);
            else
                addShape(out, static_cast<const Shape &>(e), box);
            break;
        }
        case ElementKind::Image:
            addImage(out, static_cast<const Image &>(e), box);
            break;
        }
    }
    for (const auto &[g, designBox] : stretching) {
        // Only the lower edge moves, by as much as the band's own, so the distance to the bottom
        // of the band stays as designed.
        const QRectF box = designBox.adjusted(0, 0, 0, growth);
        if (g->kind() == ElementKind::Line)
            addLine(out, static_cast<const Line &>(*g), box);
        else
            addShape(out, static_cast<const Shape &>(*g), box);
    }
    out.height = designHeight + growth;
    return out;
}

void LaidOutBand::placeOn(Page &page, double top, int pageNumber, int pageCount)
{
    // This has to come before the items are shifted and moved out: pt.box is relative to the band,
    // as the runs still are, and pt.item counts in the complete list.
    for (const PageText &pt : pageTexts) {
        auto &run = std::get<TextRun>(items[pt.item]);
        const SystemVariable &v = *pt.variable;
        QString text = systemVariableText(v, pageNumber, pageCount, QDateTime());
        run.rect = textBox(v, pt.box, text);
        if (v.isNumber())
            run.rect = wholeNumberBox(v, run.rect, text);
        else if (!v.autoSize())
            text = v.face().fit(text, run.rect.width(), !(v.alignment() & Qt::AlignRight));
        run.text = text;
    }
    for (Primitive &p : items) {
        // A placeholder whose text came out empty is dropped here, by the same rule addText()
        // applies to the other texts.
        if (const auto *run = std::get_if<TextRun>(&p); run && run->text.isEmpty() && !run->background.isValid())
            continue;
        translateItem(p, top);
        page.items.push_back(std::move(p));
    }
    for (OutlineEntry &entry : outline) {
        // Until now an entry's top was relative to the band; its page is known only once the band
        // is placed.
        entry.page = pageNumber;
        entry.top += top;
        page.outline.push_back(std::move(entry));
    }
    // The moved items and the indexes into them go together, so a second call would add nothing to
    // a page.
    items.clear();
    pageTexts.clear();
    outline.clear();
}

LaidOutBand LaidOutBand::splitAt(double cut)
{
    // Never cut through a line of text: move the cut up to the top of any line crossing it.
    double textCut = cut;
    // With a cut at 50 and lines at 36 to 48 and 48 to 60, the second one crosses it and the cut
    // moves up to 48.
    for (const Primitive &p : items)
        if (const auto *run = std::get_if<TextRun>(&p); run && run->rect.top() < textCut && run->rect.bottom() > cut)
            textCut = std::min(textCut, run->rect.top());
    // A line that starts at the very top of the band would leave nothing above the cut. The cut
    // then stays where it was asked for, and that line is kept whole in the upper piece.
    if (textCut > 0)
        cut = textCut;

    LaidOutBand rest;
    // Both heights use the moved cut, so they still add up to the former height: 80 cut at 48
    // gives 48 and 32.
    rest.height = height - cut;
    height = cut;
    std::vector<Primitive> kept;
    // Kept items count 0, 1, 2 and those of the rest -2, -3, -4. The -1 stays for lines and for
    // shapes and pictures cut in two, which page texts do not refer to.
    std::vector<long> newIndex(items.size(), -1);   // >= 0: kept index; <= -2: rest index
    for (size_t i = 0; i < items.size(); ++i) {
        Primitive &p = items[i];
        if (auto *line = std::get_if<LineItem>(&p)) {
            const double y1 = std::min(line->line.y1(), line->line.y2());
            const double y2 = std::max(line->line.y1(), line->line.y2());
            if (y2 <= cut) {
                kept.push_back(p);
            } else if (y1 >= cut) {
                line->line.translate(0, -cut);
                rest.items.push_back(p);
            } else {
                // A vertical rule (or slanted line) crossing the cut: one piece on each side.
                const QLineF l = line->line.y1() <= line->line.y2() ? line->line : QLineF(line->line.p2(), line->line.p1());
                // The end points are ordered downwards and lie on either side of the cut, so the
                // divisor is above zero. A rule from 10 to 60 cut at 30 gives 0.4, the pieces
                // being 20 and 30 high.
                const double t = (cut - l.y1()) / (l.y2() - l.y1());
                const QPointF mid = l.pointAt(t);
                LineItem upper = *line, lower = *line;
                upper.line = QLineF(l.p1(), mid);
                lower.line = QLineF(mid, l.p2()).translated(0, -cut);
                kept.emplace_back(upper);
                rest.items.emplace_back(lower);
            }
            continue;
        }
        // Lines were dealt with above; their branch is there because the visitor must compile for
        // every alternative.
        QRectF rect = std::visit([](const auto &item) {
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, LineItem>)
                return QRectF();
            else
                return item.rect;
        }, p);
        // Text is never halved: a run that starts above the cut stays in the upper piece even when
        // it reaches below it.
        if (rect.bottom() <= cut || (std::holds_alternative<TextRun>(p) && rect.top() < cut)) {
            newIndex[i] = long(kept.size());
            kept.push_back(p);
        } else if (rect.top() >= cut) {
            translateItem(p, -cut);
            newIndex[i] = -2 - long(rest.items.size());
            rest.items.push_back(p);
        } else if (auto *shape = std::get_if<ShapeItem>(&p)) {
            // Both pieces copy the type, pen, radius and fill, so each is a complete shape of its
            // own height and not a clipped part of the larger one.
            ShapeItem upper = *shape, lower = *shape;
            upper.rect.setBottom(cut);
            lower.rect.setTop(cut);
            lower.rect.translate(0, -cut);
            kept.emplace_back(upper);
            rest.items.emplace_back(lower);
        } else if (auto *image = std::get_if<ImageItem>(&p)) {
            // Source rows per unit of height. A picture 40 high that shows 80 rows, cut 10 below
            // its top, leaves 20 rows above; the lower piece starts at row 20 and has the other
            // 60.
            const double sy = image->source.height() / image->rect.height();
            ImageItem upper = *image, lower = *image;
            upper.rect.setBottom(cut);
            upper.source.setHeight((cut - image->rect.top()) * sy);
            lower.rect.setTop(cut);
            lower.rect.translate(0, -cut);
            lower.source.setTop(image->source.top() + upper.source.height());
            kept.emplace_back(upper);
            rest.items.emplace_back(lower);
        }
    }
    std::vector<PageText> keptTexts;
    for (const PageText &pt : pageTexts) {
        const long index = newIndex[pt.item];
        if (index >= 0) {
            keptTexts.push_back({size_t(index), pt.variable, pt.box});
        } else if (index <= -2) {
            // The box moves up with its run, because placeOn() works out the run's rectangle from
            // the box again and would otherwise undo the shift.
            rest.pageTexts.push_back({size_t(-2 - index), pt.variable, pt.box.translated(0, -cut)});
        }
    }
    items = std::move(kept);
    pageTexts = std::move(keptTexts);
    // The outline entries stay with the upper piece, so a band divided between pages is listed
    // once, where it begins.
    return rest;
}

} // namespace report
