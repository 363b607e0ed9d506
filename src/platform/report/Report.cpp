/*
 * Holds a report's bands and groups, finds them by kind or name, and runs its generation. Ordinary
 * bands and groups live in separate lists, which allBands joins for the name lookups and for the
 * search for page-count variables. To generate, it calls beforePrint, runs a counting Generator
 * first when two passes are needed, then runs the one whose pages reach the sink, and finally
 * calls afterPrint. The pass and page numbers kept meanwhile are state for handlers.
 */
#include "Report.h"
#include "DataPipeline.h"
#include "Error.h"
#include "Generator.h"
#include "Viewer.h"

namespace report {

Report::Report(const QString &name) : m_name(name)
{
    m_bands.push_back(std::make_unique<Band>(this, BandKind::Detail, QStringLiteral("Detail")));
    m_detail = m_bands.back().get();
}

Report::~Report()
{
    // Detached while the members still exist, so that the viewer isn't left showing a destroyed
    // report.
    if (m_viewer)
        m_viewer->setReport(nullptr);
}

Band &Report::addBand(BandKind kind, const QString &name, double heightMm)
{
    // Group bands are not in m_bands, so band(kind) below could not find an existing one.
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter)
        throw Error(QStringLiteral("Bandas de grupo pertencem ao grupo: use addGroup."));
    Band *existing = band(kind);
    if (!existing) {
        m_bands.push_back(std::make_unique<Band>(this, kind, name));
        existing = m_bands.back().get();
    }
    existing->setName(name);
    existing->setHeight(heightMm);
    return *existing;
}

Band *Report::band(BandKind kind) const
{
    for (const auto &b : m_bands)
        if (b->kind() == kind)
            return b.get();
    return nullptr;
}

Group &Report::addGroup(const QString &name, const QString &breakField)
{
    m_groups.push_back(std::make_unique<Group>(this, name, breakField));
    return *m_groups.back();
}

std::vector<Band *> Report::allBands() const
{
    std::vector<Band *> bands;
    for (const auto &b : m_bands)
        bands.push_back(b.get());
    // Group bands come last, so in a lookup an ordinary band wins over a group band of the same
    // name.
    for (const auto &g : m_groups) {
        bands.push_back(&g->header());
        bands.push_back(&g->footer());
    }
    return bands;
}

Element *Report::findElement(const QString &name) const
{
    for (Band *b : allBands())
        if (Element *e = b->find(name))
            return e;
    return nullptr;
}

Band *Report::findBand(const QString &name) const
{
    const std::vector<Band *> bands = allBands();
    for (Band *b : bands)   // handlers mostly spell names as they were given
        if (b->name() == name)
            return b;
    // Reached only when no band has the exact spelling: with bands "total" and "Total", asking for
    // "Total" gives the second, not the first.
    for (Band *b : bands)
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

bool Report::usesTwoPasses() const
{
    if (m_passes == 2)
        return true;
    for (Band *b : allBands())
        for (const auto &e : b->elements())
            if (e->kind() == ElementKind::SystemVariable && static_cast<const SystemVariable &>(*e).needsPageCount())
                return true;
    return false;
}

void Report::setDeviceType(const QString &name)
{
    if (name.compare(QLatin1String("Screen"), Qt::CaseInsensitive) == 0)
        m_deviceType = DeviceType::Screen;
    else if (name.compare(QLatin1String("Printer"), Qt::CaseInsensitive) == 0)
        m_deviceType = DeviceType::Printer;
    else if (name.compare(QLatin1String("PDFFile"), Qt::CaseInsensitive) == 0)
        m_deviceType = DeviceType::PdfFile;
    else
        throw Error(QStringLiteral("Dispositivo de impressão desconhecido: \"%1\".").arg(name));
}

void Report::generate(PageSink &sink)
{
    // Clears the state on an exception too; afterPrint still sees it, because the destructor runs
    // after it.
    struct Reset {
        Report &r;
        ~Reset() { r.m_pass = 0; r.m_pageNumber = 0; r.m_pageCount = 0; }
    } reset{*this};

    // Taken once, before either pass.
    m_printDateTime = QDateTime::currentDateTime();
    m_pageCount = 0;
    // Comes before usesTwoPasses, so a page-count variable added by this handler still brings the
    // counting pass.
    if (beforePrint)
        beforePrint(*this);
    if (usesTwoPasses()) {
        // The counting pass: its pages are only counted, and the sink told.
        struct Counting : PageSink {
            PageSink &target;
            explicit Counting(PageSink &t) : target(t) {}
            void page(Page &&p) override { target.counted(p.number); }
        } counting(sink);
        m_pass = 1;
        m_pageCount = Generator(*this, 0, &counting).run();
        m_pass = 2;
    } else {
        m_pass = 1;
    }
    // The sink's begin follows the counting pass, so its counted calls arrive earlier. If the run
    // throws, end and afterPrint are skipped.
    sink.begin();
    Generator(*this, m_pageCount, &sink).run();
    sink.end();
    if (afterPrint)
        afterPrint(*this);
}

} // namespace report
