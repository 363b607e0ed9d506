#pragma once
#include "Page.h"
#include <QString>
#include <QStringList>

namespace report {

// Pages as text, one primitive a line, for tests and diagnostics. Positions are in
// millimetres from the sheet's top-left corner, rounded to 0.1 mm:
//   <page> text <x> <y> <w>x<h> "<text>"
//   <page> line <x1> <y1> <x2> <y2>
//   <page> rect <x> <y> <w>x<h>          (also "roundrect", "ellipse")
//   <page> image <x> <y> <w>x<h>
//   <page> outline <level> <y> "<text>"
QStringList dumpPage(const Page &page);

// Collects the dump of every page it receives.
class TextDumpSink : public PageSink {
public:
    void page(Page &&page) override;
    const QStringList &lines() const { return m_lines; }
    int pageCount() const { return m_pages; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    QStringList m_lines;
    int m_pages = 0;
};

} // namespace report
