/*
 * Holds a window's texts in three languages and, when a language is set, writes that language's
 * column into the target properties and the standard texts.
 */
#include "Translation.h"
#include "Dispatcher.h"
#include <QVariant>

namespace i18n {

Translation::Translation(const QString &name) : m_name(name) {}

Translation::~Translation()
{
    // Unlinks first, so the dispatcher is not left with a pointer to a destroyed object.
    setDispatcher(nullptr);
}

void Translation::add(QObject *target, const char *property, const Texts &texts)
{
    m_items.push_back({target, QByteArray(property), texts});
}

void Translation::addStandardText(StandardText id, const Texts &texts)
{
    m_standard.push_back({id, texts});
}

void Translation::setDispatcher(Dispatcher *dispatcher)
{
    if (m_dispatcher == dispatcher)
        return;
    if (m_dispatcher)
        m_dispatcher->unlink(this);
    m_dispatcher = dispatcher;
    if (m_dispatcher)
        m_dispatcher->link(this);
}

void Translation::setLanguage(int language)
{
    m_language = language;
    if (language < 1 || language > 3)
        return;
    // Languages count from 1, columns from 0: language 3 reads texts[2], the English one.
    const std::size_t column = std::size_t(language - 1);
    for (const Item &item : m_items) {
        // The QPointer turns null once its target is destroyed; such items are skipped.
        if (item.target)
            item.target->setProperty(item.property.constData(), item.texts[column]);
    }
    for (const Standard &s : m_standard)
        setStandardText(s.id, s.texts[column]);
}

} // namespace i18n
