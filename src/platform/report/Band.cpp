/*
 * Sets up bands and groups, and finds a band's elements by name, remembering each answer for the
 * next row.
 */
#include "Band.h"

namespace report {

Band::Band(Report *report, BandKind kind, const QString &name, Group *group)
    : m_report(report), m_kind(kind), m_name(name), m_group(group)
{
}

Element *Band::find(const QString &name) const
{
    if (const auto known = m_found.constFind(name); known != m_found.constEnd())
        return *known;
    Element *found = nullptr;
    for (const auto &e : m_elements)   // handlers mostly spell names as they were given
        if (e->name() == name) {
            found = e.get();
            break;
        }
    // Runs only without an exact match: with "Total" and "total" in one band each spelling finds
    // its own element, while "TOTAL" finds the one added first.
    for (size_t i = 0; !found && i < m_elements.size(); ++i)
        if (m_elements[i]->name().compare(name, Qt::CaseInsensitive) == 0)
            found = m_elements[i].get();
    // Misses are stored too, as nullptr; add() empties the cache, so an element added later is
    // still found.
    if (m_found.size() < 4096)   // bounded, whatever the callers ask
        m_found.insert(name, found);
    return found;
}

Group::Group(Report *report, const QString &name, const QString &breakField)
    : m_name(name),
      m_breakField(breakField),
      m_header(report, BandKind::GroupHeader, name + QLatin1String("Header"), this),
      m_footer(report, BandKind::GroupFooter, name + QLatin1String("Footer"), this)
{
}

} // namespace report
