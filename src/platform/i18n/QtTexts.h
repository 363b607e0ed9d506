#pragma once
#include <QLocale>
#include <QObject>
#include <QString>
#include <memory>

class QTranslator;
class QWidget;

namespace i18n {

// Qt's own texts in the module's windows (the print dialog and the questions it asks,
// the calendar of a date field) in the module's language, from Qt's translations
// (qtbase_pt_BR.qm, qtbase_es.qm in Qt's translations folder; English is Qt's own text).
// The module is a guest in its process: where it created the QApplication itself it
// installs the catalogue into it; where the host owns the application nothing is
// installed, and each Qt window the module opens is translated through localize().
class QtTexts {
public:
    // `installInApplication`: the module owns the application.
    explicit QtTexts(bool installInApplication);
    ~QtTexts();
    QtTexts(const QtTexts &) = delete;
    QtTexts &operator=(const QtTexts &) = delete;

    // The living instance (the data module's); nullptr when there is none.
    static QtTexts *active();

    // 1 Portuguese, 2 Spanish, 3 English (the module's language switch); any other number
    // keeps the language there is. Returns false when Qt's translation for it is missing
    // (Qt's English texts then show).
    bool setLanguage(int language);
    int language() const { return m_language; }
    // Dates, month and day names of the language (pt_BR, es_ES, en_US).
    QLocale locale() const;
    bool installedInApplication() const { return m_installed; }

    // The translation of Qt's `source` in `context`; empty when there is none.
    QString translate(const char *context, const QString &source) const;
    // Translates the Qt texts of `window` and its children (captions, labels, buttons,
    // tabs, list entries, hints) and of the windows it opens over itself later (a
    // question); nothing when the catalogue is installed in the application.
    void localize(QWidget *window) const;

private:
    bool m_installInApplication;
    bool m_installed = false;
    int m_language = 0;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace i18n
