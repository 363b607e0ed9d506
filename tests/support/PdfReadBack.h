#pragma once
// A written PDF file's metadata read back with pdfinfo, as a PDF reader shows it.
#include <QString>

namespace testsupport {

// The metadata packet (XMP) as `pdfinfo -meta` prints it; throws std::runtime_error when
// pdfinfo cannot read the file.
QString pdfMetadata(const QString &path);

// The number of pages pdfinfo counts; throws std::runtime_error when it cannot read the file.
int pdfPageCount(const QString &path);

// The text of one document property of the packet, by its element name in the
// "auditoria" namespace ("SHA256daslinhas", "Linhas", "Filtros", "Bancodedados",
// "Geradoem"); empty when the file has none.
QString pdfProperty(const QString &path, const QString &element);

// A key of the document information dictionary as `pdfinfo -custom` prints it (the same
// names: "SHA256daslinhas", "Linhas"); empty when the file has none.
QString pdfInformation(const QString &path, const QString &key);

} // namespace testsupport
