#pragma once
// Copying a workbook's package (a zip file) part by part, with one part's text changed on
// the way: the other parts are copied as they are stored, without unpacking them.
#include <QByteArray>
#include <QString>
#include <functional>

namespace xlsx {

// Copies the package in the file open as `from` into the empty file open as `to` (both
// descriptors stay the caller's, read and written from their start whatever their offset),
// passing the part named `partName` through `edit`. Throws Error naming `target` (the file
// the user asked for) when a part cannot be read or written; `to` may then hold part of
// the package.
void copyPackageEditingPart(int from, int to, const QString &target, const char *partName,
                            const std::function<QByteArray(const QByteArray &)> &edit);

} // namespace xlsx
