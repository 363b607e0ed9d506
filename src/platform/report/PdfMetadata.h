#pragma once
// The metadata packet (XMP) of a PDF file: its title and the document properties a report
// carries (see Report::documentProperties), readable with any PDF reader's document
// properties or `pdfinfo -meta`.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace report {

using DocumentProperties = QList<QPair<QString, QString>>;

// dc:title, and dc:description with one "name: value" line per property; each property
// also as an element of its own in the "auditoria" namespace (name reduced to letters and
// digits: "SHA-256 das linhas" becomes auditoria:SHA256daslinhas).
QByteArray xmpMetadata(const QString &title, const DocumentProperties &properties);

// A property's name as a key of its own (letters and digits: "SHA256daslinhas"), in the
// metadata's "auditoria" namespace and in the document information dictionary.
QString propertyKey(const QString &name);

} // namespace report
