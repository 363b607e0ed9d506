#include "Band.h"

namespace report {

Band::Band(Report *report, BandKind kind, const QString &name, Group *group)
    : m_report(report), m_kind(kind), m_name(name), m_group(group)
{
}

Element *Band::find(const QString &name) const
{
    for (const auto &e : m_elements)   // handlers mostly spell names as they were given
        if (e->name() == name)
            return e.get();
    for (const auto &e : m_elements)
        if (e->name().compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

Group::Group(Report *report, const QString &name, const QString &breakField)
    : m_name(name),
      m_breakField(breakField),
      m_header(report, BandKind::GroupHeader, name + QLatin1String("Header"), this),
      m_footer(report, BandKind::GroupFooter, name + QLatin1String("Footer"), this)
{
}

} // namespace report
