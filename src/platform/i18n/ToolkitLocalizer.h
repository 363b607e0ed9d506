#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QTranslator;

namespace i18n {

// A localisation file that exists but cannot be read.
class LocalizerError : public std::runtime_error {
public:
    explicit LocalizerError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Translates the toolkit's own texts (the line edit's context menu, the message-box and
// print-dialog buttons, ...) from the optional file "traducaodevexpress.ini" in the
// folder of the host's executable. The file holds one section per language; see
// docs/ui-platform.md for its format. Once active, the texts of the selected language
// reach Qt through an installed QTranslator.
class ToolkitLocalizer {
public:
    ToolkitLocalizer();
    ~ToolkitLocalizer();
    ToolkitLocalizer(const ToolkitLocalizer &) = delete;
    ToolkitLocalizer &operator=(const ToolkitLocalizer &) = delete;

    static QString fileName();      // "traducaodevexpress.ini"
    // The folder of the running program's executable (the host) followed by fileName().
    static QString defaultPath();

    // The load at start-up: when a file exists at `path`, loads it, selects language
    // index 1 (clamped to the languages present) and activates. Returns false, leaving
    // the localizer inactive, when there is no file. Throws LocalizerError when the
    // file exists but cannot be read; the localizer then stays inactive.
    bool loadAndActivate(const QString &path = defaultPath());

    // Replaces the languages with those of the file; throws LocalizerError when it cannot
    // be read. Deactivates first.
    void loadFromFile(const QString &path);
    void loadFromText(const QString &text);

    QStringList languages() const;
    // The selected language counted from 0; -1 when the file holds none.
    int languageIndex() const { return m_index; }
    // Clamped to the languages present: the last one when too high, -1 when there are none.
    void setLanguageIndex(int index);

    // Qt's translators serve the whole application. Inside a program that has texts of its
    // own (a Qt host), `inScope` tells when a text is asked for the module's windows: the
    // texts are given only then. Empty (the default): always.
    void setScope(std::function<bool()> inScope) { m_inScope = std::move(inScope); }
    bool inScope() const { return !m_inScope || m_inScope(); }

    // Installs the selected language's texts into the application (nothing when no
    // language is selected); deactivate() removes them.
    void activate();
    void deactivate();
    bool isActive() const { return m_translator != nullptr; }

    // The text for Qt's `source` in `context` in the selected language; empty when none.
    QString lookup(const QString &context, const QString &source,
                   const QString &disambiguation = {}) const;

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts;   // key: context '\x1f' source ['\x1f' disambiguation]
    };

    std::vector<Language> m_languages;
    int m_index = -1;
    std::unique_ptr<QTranslator> m_translator;
    std::function<bool()> m_inScope;
};

} // namespace i18n
