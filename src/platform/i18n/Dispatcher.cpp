/*
 * Passes a language number from a dispatcher to the translation components linked to it, and finds
 * dispatchers by name through one process-wide registry. Linking applies the current language at
 * once, so linking and setting the language may come in either order.
 */
#include "Dispatcher.h"
#include "Translation.h"
#include <QHash>
#include <algorithm>

namespace i18n {

namespace {

QHash<QString, Dispatcher *> &registry()
{
    static QHash<QString, Dispatcher *> byName;
    return byName;
}

} // namespace

Dispatcher::Dispatcher(const QString &name) : m_name(name)
{
    registry().insert(name, this);
}

Dispatcher::~Dispatcher()
{
    // Components outlive a dispatcher only as unlinked components.
    const auto components = m_components;
    // Loops over a copy, so that an unlink() during the call cannot disturb it.
    for (Translation *t : components)
        t->setDispatcher(nullptr);
    // A later dispatcher of the same name takes over the entry, which must then stay.
    if (registry().value(m_name) == this)
        registry().remove(m_name);
}

Dispatcher *Dispatcher::find(const QString &name)
{
    return registry().value(name, nullptr);
}

const QStringList &Dispatcher::languages()
{
    static const QStringList names{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                                   QStringLiteral("English")};
    return names;
}

void Dispatcher::setActiveLanguage(int language)
{
    m_active = language;
    const auto components = m_components;   // a component may unlink while switching
    for (Translation *t : components)
        t->setLanguage(language);
    if (languageChanged)
        languageChanged(language);
}

void Dispatcher::link(Translation *component)
{
    if (std::find(m_components.begin(), m_components.end(), component) == m_components.end())
        m_components.push_back(component);
    // Also done for a component linked before, which stays in the list once.
    component->setLanguage(m_active);
}

void Dispatcher::unlink(Translation *component)
{
    m_components.erase(std::remove(m_components.begin(), m_components.end(), component),
                       m_components.end());
}

} // namespace i18n
