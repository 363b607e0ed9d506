/*
 * Turns the chosen paper, orientation and margins into sizes in millimetres; the sheet is turned
 * for landscape first, and the margins then come off the turned sheet.
 */
#include "PageSetup.h"

namespace report {

QPageSize PageSetup::pageSize() const
{
    return QPageSize(paper == Paper::A4 ? QPageSize::A4 : QPageSize::Letter);
}

QSizeF PageSetup::paperSizeMm() const
{
    const QSizeF portrait = pageSize().size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

QSizeF PageSetup::printableSizeMm() const
{
    const QSizeF paperSize = paperSizeMm();
    // Portrait A4 with 6.35 mm margins leaves 197.3 × 284.3 mm.
    return QSizeF(paperSize.width() - margins.left() - margins.right(),
                  paperSize.height() - margins.top() - margins.bottom());
}

QPageLayout PageSetup::pageLayout() const
{
    return QPageLayout(pageSize(), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace report
