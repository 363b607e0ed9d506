#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace i18n {

class Translation;

// The language switch of the translated windows. Languages are numbered from 1 in
// the order "Portuguese", "Spanish", "English". Setting the active language passes
// it on to every translation component linked to the dispatcher, at once.
//
// Dispatchers are found by name, so that a window can link its translation
// component to the shared one ("siLangDispatcher_Main") without holding the object
// that owns it.
class Dispatcher {
public:
    enum Language { Portuguese = 1, Spanish = 2, English = 3 };

    explicit Dispatcher(const QString &name);
    ~Dispatcher();
    Dispatcher(const Dispatcher &) = delete;
    Dispatcher &operator=(const Dispatcher &) = delete;

    // The living dispatcher of that name; nullptr when there is none.
    static Dispatcher *find(const QString &name);

    const QString &name() const { return m_name; }
    static const QStringList &languages();

    int activeLanguage() const { return m_active; }
    // Stores the language and switches every linked component to it. A number outside
    // 1..3 is kept as given; components then leave their texts as they are.
    void setActiveLanguage(int language);
    // Told each time the active language is set (Qt's own texts follow it).
    std::function<void(int language)> languageChanged;

    // Called by Translation::setDispatcher; the component is switched to the active language.
    void link(Translation *component);
    void unlink(Translation *component);
    int linkedCount() const { return int(m_components.size()); }

private:
    QString m_name;
    int m_active = Portuguese;
    std::vector<Translation *> m_components;
};

} // namespace i18n
