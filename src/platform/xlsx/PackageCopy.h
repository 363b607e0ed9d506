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

// How copyPackage writes a part anew: `write` gets the part's stored text (read whole: the
// parts so edited are small) and writes the new text through `out`, in as many pieces as
// it likes (a sheet's rows from their file), packed at `level` (zlib's levels).
struct PartEdit {
    using Out = std::function<void(const char *data, qsizetype size)>;
    std::function<void(const QByteArray &stored, const Out &out)> write;
    int level = -1;       // zlib's default
    bool large = false;   // the new text may pass 4 GiB
};

// Copies the package as copyPackageEditingPart does; a part for which `editOf` gives an
// edit (one with `write`) is written anew through it, every other one copied as stored.
// Throws Error as copyPackageEditingPart; `write` may throw too.
void copyPackage(int from, int to, const QString &target, const std::function<PartEdit(const char *name)> &editOf);

} // namespace xlsx
