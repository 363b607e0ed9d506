#pragma once
#include <QRectF>

namespace report {

// Pages are laid out in one fixed unit for every device: a hundredth of a millimetre
// (2540 units per inch). Text is measured at that resolution, so pages break the same
// on screen, paper and PDF.
inline constexpr int kLayoutDpi = 2540;
inline constexpr double kUnitsPerMm = 100.0;

inline constexpr double mmToUnits(double mm) { return mm * kUnitsPerMm; }
inline constexpr double unitsToMm(double units) { return units / kUnitsPerMm; }
inline constexpr double pointsToUnits(double pt) { return pt * kLayoutDpi / 72.0; }

inline QRectF mmToUnits(const QRectF &mm)
{
    return QRectF(mmToUnits(mm.x()), mmToUnits(mm.y()), mmToUnits(mm.width()), mmToUnits(mm.height()));
}

} // namespace report
