/*
 * Builds the XMP packet of a PDF from its title and its name and value pairs. xmpMetadata() walks
 * the pairs once, collecting the description lines and the separate elements, then fills both into
 * one template; propertyKey() makes a name fit for an element.
 */
#include "PdfMetadata.h"

namespace report {

QString propertyKey(const QString &name)
{
    QString out;
    for (const QChar c : name) {
        // A digit is dropped while the key is still empty, since an XML name cannot begin with
        // one: "2 lotes 3" becomes "lotes3".
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c.isDigit() && !out.isEmpty()))
            out += c;
    }
    return out.isEmpty() ? QStringLiteral("propriedade") : out;
}

namespace {

QString alt(const QString &text)
{
    return QStringLiteral("<rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt>").arg(text.toHtmlEscaped());
}

} // namespace

QByteArray xmpMetadata(const QString &title, const DocumentProperties &properties)
{
    QString description;
    QString elements;
    for (const auto &[name, value] : properties) {
        // Left unescaped here because alt() escapes the finished description; escaping twice would
        // show the entities.
        description += name + QStringLiteral(": ") + value + QLatin1Char('\n');
        const QString e = QStringLiteral("auditoria:") + propertyKey(name);
        elements += QStringLiteral("   <%1>%2</%1>\n").arg(e, value.toHtmlEscaped());
    }
    // One arg() call fills the four places together, so a "%2" inside the title stays as text.
    const QString xmp =
        QStringLiteral("<?xpacket begin=\"%4\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                       "    xmlns:auditoria=\"urn:auditoria-estoque:propriedades:1\">\n"
                       "   <dc:title>%1</dc:title>\n"
                       "   <dc:description>%2</dc:description>\n"
                       "%3"
                       "  </rdf:Description>\n"
                       " </rdf:RDF>\n"
                       "</x:xmpmeta>\n"
                       "<?xpacket end=\"w\"?>")
            .arg(alt(title), alt(description.trimmed()), elements, QString(QChar(0xFEFF)));
    return xmp.toUtf8();
}

} // namespace report
