#pragma once
#include "StandardTexts.h"
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <vector>

namespace i18n {

class Dispatcher;

// The three texts of one item, in dispatcher order: Portuguese, Spanish, English.
using Texts = std::array<QString, 3>;

// The translation component of a window: a table of items, each a property of an
// object of the window (caption, hint, ...) with its three texts, plus optionally the
// standard message-box captions and button texts. Switching the language writes the
// texts of that language into the properties (and the standard texts).
class Translation {
public:
    explicit Translation(const QString &name = {});
    ~Translation();
    Translation(const Translation &) = delete;
    Translation &operator=(const Translation &) = delete;

    const QString &name() const { return m_name; }

    // `property` is a Qt property of `target` holding a text ("windowTitle", "text", "toolTip").
    void add(QObject *target, const char *property, const Texts &texts);
    void addStandardText(StandardText id, const Texts &texts);
    int itemCount() const { return int(m_items.size() + m_standard.size()); }

    // Links to `dispatcher` (unlinking from a previous one) and takes its active language;
    // nullptr only unlinks.
    void setDispatcher(Dispatcher *dispatcher);
    Dispatcher *dispatcher() const { return m_dispatcher; }

    int language() const { return m_language; }
    // Applies the texts of `language` (1..3). Another number is remembered and changes nothing.
    void setLanguage(int language);

private:
    struct Item {
        QPointer<QObject> target;
        QByteArray property;
        Texts texts;
    };
    struct Standard {
        StandardText id;
        Texts texts;
    };

    QString m_name;
    std::vector<Item> m_items;
    std::vector<Standard> m_standard;
    Dispatcher *m_dispatcher = nullptr;
    int m_language = 1;
};

} // namespace i18n
