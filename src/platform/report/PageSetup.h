#pragma once
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

namespace report {

// Paper, orientation and margins of a report, in millimetres.
struct PageSetup {
    enum class Paper { A4, Letter };
    Paper paper = Paper::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{6.35, 6.35, 6.35, 6.35};   // left, top, right, bottom

    QPageSize pageSize() const;
    QSizeF paperSizeMm() const;       // width × height as oriented
    QSizeF printableSizeMm() const;   // inside the margins
    QPageLayout pageLayout() const;   // with zero margins: pages are drawn on the whole sheet
};

} // namespace report
