/*
 * Loads Qt's catalogue for the module's language and brings it to Qt's windows in one of two ways.
 * Installed in the application, it is used by Qt's own lookups; otherwise localize() attaches a
 * WindowLocalizer to a window, which replaces the texts widget by widget through
 * QtTexts::translate(). setLanguage() has to come first, because localize() does nothing without a
 * loaded catalogue. A QtTexts must outlive the localizers, which hold a reference to it.
 */
#include "QtTexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTranslator>
#include <QWidget>

namespace i18n {

namespace {

QtTexts *s_active = nullptr;

// The catalogue of each language in Qt's translations folder; English is Qt's own.
QString catalogueOf(int language)
{
    switch (language) {
    case 1: return QStringLiteral("qtbase_pt_BR");
    case 2: return QStringLiteral("qtbase_es");
    default: return {};
    }
}

// The contexts of Qt's windows the module opens (the print dialog's parts, its page set-up,
// its questions, the standard buttons), tried after the classes of the widget and its parents.
const char *const kContexts[] = {
    "QPrintDialog",  "QPrintSettingsOutput", "QPrintPropertiesWidget", "QPageSetupWidget", "QPrintPropertiesDialog",
    "QPrintWidget",  "QUnixPrintWidget",     "QPageSetupDialog",       "QPlatformTheme",   "QDialogButtonBox",
    "QMessageBox",   "QCalendarWidget",      "QFileDialog",            "QPrinter",         "QPrintPreviewDialog",
};

// Qt's texts that carry a value (a file name) where the translation can only be matched as
// a pattern.
const struct {
    const char *context;
    const char *source;
} kPatterns[] = {
    {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?"},
    {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name."},
    {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name."},
};

// Rewrites the texts of one window and watches it for later changes. The window is its QObject
// parent and destroys it.
class WindowLocalizer : public QObject {
public:
    WindowLocalizer(const QtTexts &texts, QWidget *window) : QObject(window), m_texts(texts)
    {
        setObjectName(QStringLiteral("QtTextsLocalizer"));
        translateTree(window);
    }

protected:
    // Sits on the window and on the widgets found in it, so a child polished at any depth is
    // noticed, including a dialog opened later with one of them as parent. Events are passed on,
    // not consumed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            translateTree(static_cast<QWidget *>(watched));   // what the window set up as it opened
        } else if (event->type() == QEvent::ChildPolished) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child && child->isWidgetType())
                translateTree(static_cast<QWidget *>(child));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void translateTree(QWidget *root)
    {
        translateWidget(root);
        for (QWidget *w : root->findChildren<QWidget *>())
            translateWidget(w);
    }

    // Looks the text up under the class names of the widget and its ancestors, then under
    // kContexts, then as a pattern; the first hit wins. Without a hit the text comes back
    // unchanged.
    QString tr(QWidget *w, const QString &text) const
    {
        if (text.trimmed().isEmpty())
            return text;
        // Base classes are tried too, stopping before QWidget, so a subclass of QPrintDialog is
        // also looked up as "QPrintDialog".
        for (QObject *o = w; o; o = o->parent())
            for (const QMetaObject *m = o->metaObject(); m && m != &QWidget::staticMetaObject; m = m->superClass())
                if (QString t = m_texts.translate(m->className(), text); !t.isEmpty())
                    return t;
        for (const char *context : kContexts)
            if (QString t = m_texts.translate(context, text); !t.isEmpty())
                return t;
        // The source becomes a regular expression that captures the value: for "a.pdf already
        // exists." and its question, "(.*)" catches "a.pdf", which then replaces %1 in the
        // translation. The fixed parts are escaped, since their dots and question marks would
        // otherwise act as operators.
        for (const auto &p : kPatterns) {
            const QString source = QString::fromUtf8(p.source);
            const QStringList parts = source.split(QStringLiteral("%1"));
            QStringList escaped;
            for (const QString &part : parts)
                escaped << QRegularExpression::escape(part);
            const QString pattern = escaped.join(QStringLiteral("(.*)"));
            const QRegularExpressionMatch match =
                QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'), QRegularExpression::DotMatchesEverythingOption)
                    .match(text);
            if (!match.hasMatch())
                continue;
            if (const QString t = m_texts.translate(p.context, source); !t.isEmpty())
                return t.arg(match.captured(1));
        }
        return text;
    }

    // Can run many times for one widget; m_watched keeps the filter and the click connection from
    // being added twice.
    void translateWidget(QWidget *w)
    {
        if (!m_watched.contains(w)) {
            m_watched.append(w);
            w->installEventFilter(this);
            // A button that names what it does next ("Options >>" / "Options <<") is
            // renamed by its click.
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                connect(button, &QAbstractButton::clicked, this, [this, button] {
                    // Queued so that the click's direct handlers can set the new caption first.
                    // The QPointer covers a button destroyed before the call runs.
                    QMetaObject::invokeMethod(this, [this, button = QPointer<QAbstractButton>(button)] {
                        if (button)
                            translateWidget(button);
                    }, Qt::QueuedConnection);
                });
        }
        if (w->isWindow())
            w->setWindowTitle(tr(w, w->windowTitle()));
        if (!w->toolTip().isEmpty())
            w->setToolTip(tr(w, w->toolTip()));
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            box->setText(tr(w, box->text()));
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            button->setText(tr(w, button->text()));
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->textFormat() != Qt::RichText && !Qt::mightBeRichText(label->text()))
                label->setText(tr(w, label->text()));
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            group->setTitle(tr(w, group->title()));
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                combo->setItemText(i, tr(w, combo->itemText(i)));
        } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabText(i, tr(w, tabs->tabText(i)));
        }
    }

    const QtTexts &m_texts;
    // A QPointer turns null when its widget dies, so a new widget at the same address is not taken
    // for a watched one.
    QList<QPointer<QWidget>> m_watched;
};

} // namespace

QtTexts::QtTexts(bool installInApplication) : m_installInApplication(installInApplication)
{
    s_active = this;
}

QtTexts::~QtTexts()
{
    if (m_installed)
        QCoreApplication::removeTranslator(m_translator.get());
    // A newer instance may have taken over and must stay active.
    if (s_active == this)
        s_active = nullptr;
}

QtTexts *QtTexts::active()
{
    return s_active;
}

bool QtTexts::setLanguage(int language)
{
    if (language < 1 || language > 3 || language == m_language)
        return language == m_language || (language >= 1 && language <= 3);
    // The application holds a bare pointer to the translator, so it is taken out before reset()
    // destroys it.
    if (m_installed)
        QCoreApplication::removeTranslator(m_translator.get());
    m_installed = false;
    m_translator.reset();
    // Set before the catalogue is loaded, so locale() follows the new language even when loading
    // fails.
    m_language = language;
    const QString catalogue = catalogueOf(language);
    if (catalogue.isEmpty())
        return true;   // English: Qt's own texts
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    m_translator = std::move(translator);
    if (m_installInApplication && QCoreApplication::instance())
        m_installed = QCoreApplication::installTranslator(m_translator.get());
    return true;
}

// Brazilian Portuguese also serves until a language is set.
QLocale QtTexts::locale() const
{
    switch (m_language) {
    case 2: return QLocale(QLocale::Spanish, QLocale::Spain);
    case 3: return QLocale(QLocale::English, QLocale::UnitedStates);
    default: return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

QString QtTexts::translate(const char *context, const QString &source) const
{
    if (!m_translator)
        return {};
    return m_translator->translate(context, source.toUtf8().constData());
}

void QtTexts::localize(QWidget *window) const
{
    if (!window || m_installed || !m_translator)
        return;
    // The object name given in the WindowLocalizer constructor marks a window that has one, so a
    // repeated call adds no second localizer.
    if (window->findChild<QObject *>(QStringLiteral("QtTextsLocalizer"), Qt::FindDirectChildrenOnly))
        return;
    new WindowLocalizer(*this, window);
}

} // namespace i18n
