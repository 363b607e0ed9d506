#pragma once
#include "Page.h"
#include <QDateTime>
#include <vector>

namespace db {
struct FormatSettings;
}

namespace report {

class Band;
class DataPipeline;
class SystemVariable;

// What band layout needs to know of the generation.
struct LayoutContext {
    double left = 0;                  // printable area's left edge, layout units
    DataPipeline *pipeline = nullptr; // the report's pipeline
    const db::FormatSettings *formats = nullptr;
    QDateTime printDateTime;
};

// One printing of a band, laid out but not yet placed on a page: primitives with their
// y relative to the band's top. Texts of page-number variables are filled when the band
// is placed (placeOn), because a band laid out ahead (a group kept together) may land on
// a later page.
struct LaidOutBand {
    double height = 0;   // layout units
    std::vector<Primitive> items;
    struct PageText {
        size_t item;
        const SystemVariable *variable;
        QRectF box;      // the variable's designed box (y relative to the band)
    };
    std::vector<PageText> pageTexts;
    std::vector<OutlineEntry> outline;   // page and top filled on placement

    // Moves the items onto `page` at `top`, filling page-number texts.
    void placeOn(Page &page, double top, int pageNumber, int pageCount);
    // Splits the band at `cut` (relative y): the part above stays, the rest is returned
    // with its y starting at 0. Text lines are never cut: the cut moves up to the top of
    // a line that crosses it. Lines and shapes crossing it are cut in two.
    LaidOutBand splitAt(double cut);
};

// Lays out one printing of `band` with the data's current row. Invisible elements are
// skipped; stretching memos make the band grow unless `fixedHeight`.
LaidOutBand layoutBand(const Band &band, const LayoutContext &context, bool fixedHeight);

// Text of a system variable for a page.
QString systemVariableText(const SystemVariable &variable, int pageNumber, int pageCount,
                           const QDateTime &printDateTime);

} // namespace report
