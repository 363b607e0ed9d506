/*
 * Reads translations from a text with one [section] per language and answers Qt's translation
 * lookups from them. loadFromText() fills m_languages, setLanguageIndex() picks one, and
 * activate() installs a FileTranslator that calls back into lookup(). The order matters: loading
 * switches the translator off and clears the choice, and activate() does nothing while no language
 * is chosen. The translator refers to the localizer, so the destructor takes it out of the
 * application.
 */
#include "ToolkitLocalizer.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QTranslator>

namespace i18n {

namespace {

const QChar kSep(0x1f);

// Builds the key both for storing and for lookup. Without a disambiguation it has two parts, which
// is the general entry lookup() falls back to.
QString entryKey(const QString &context, const QString &source, const QString &disambiguation)
{
    QString key = context + kSep + source;
    if (!disambiguation.isEmpty())
        key += kSep + disambiguation;
    return key;
}

// Splits `text` at unescaped occurrences of `sep` and resolves the escapes
// \\ \= \| \n \t in the parts.
QStringList splitUnescaped(const QString &text, QChar sep, int maxParts)
{
    // With '|' and a limit of 3, "a|b\|c|d" gives "a", "b|c" and "d". Separators past the limit
    // stay in the last part, and so does a lone backslash at the end. The list has at least one
    // part, even for an empty text.
    QStringList parts;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar e = text.at(++i);
            if (e == QLatin1Char('n'))
                current += QLatin1Char('\n');
            else if (e == QLatin1Char('t'))
                current += QLatin1Char('\t');
            else
                current += e;
        } else if (c == sep && parts.size() + 1 < maxParts) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

// The position of the first `c` not preceded by a backslash escape; -1 when none.
int firstUnescaped(const QString &text, QChar c)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\'))
            ++i;
        else if (text.at(i) == c)
            return i;
    }
    return -1;
}

// The translator installed into the application while the localizer is active.
class FileTranslator final : public QTranslator {
public:
    explicit FileTranslator(const ToolkitLocalizer &localizer) : m_localizer(localizer) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int) const override
    {
        // A null string makes Qt go on to the next translator and in the end to the source text.
        if (!m_localizer.inScope())
            return {};
        return m_localizer.lookup(QString::fromUtf8(context), QString::fromUtf8(sourceText),
                                  QString::fromUtf8(disambiguation));
    }
    // QTranslator calls itself empty when no catalogue file is loaded into it, which is the case
    // here.
    bool isEmpty() const override { return false; }

private:
    const ToolkitLocalizer &m_localizer;
};

} // namespace

ToolkitLocalizer::ToolkitLocalizer() = default;

ToolkitLocalizer::~ToolkitLocalizer()
{
    deactivate();
}

QString ToolkitLocalizer::fileName()
{
    return QStringLiteral("traducaodevexpress.ini");
}

QString ToolkitLocalizer::defaultPath()
{
    // The module runs inside the host's process: its executable is the host's.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString folder = !exe.isEmpty() ? QFileInfo(exe).absolutePath()
                                          : QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(fileName());
}

bool ToolkitLocalizer::loadAndActivate(const QString &path)
{
    // A missing file is no error, but one that exists and cannot be opened or read throws from
    // loadFromFile().
    if (!QFileInfo::exists(path))
        return false;
    loadFromFile(path);
    // Counted from 0, so this is the second section; with just one section setLanguageIndex()
    // settles on that.
    setLanguageIndex(1);
    activate();
    return true;
}

void ToolkitLocalizer::loadFromFile(const QString &path)
{
    deactivate();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LocalizerError(
            QStringLiteral("Não foi possível abrir o arquivo de tradução \"%1\": %2")
                .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw LocalizerError(QStringLiteral("Não foi possível ler o arquivo de tradução \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    loadFromText(decode(bytes));
}

void ToolkitLocalizer::loadFromText(const QString &text)
{
    deactivate();
    m_languages.clear();
    m_index = -1;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_languages.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        if (m_languages.empty())
            continue;   // entries before the first language belong to none
        // The first bare '=' ends the key, so one inside the source is written "\=": in
        // "Dlg|A\=B=C" the source is "A=B" and the value "C".
        const int eq = firstUnescaped(line, QLatin1Char('='));
        if (eq < 0)
            continue;
        QStringList keyParts = splitUnescaped(line.left(eq).trimmed(), QLatin1Char('|'), 3);
        for (QString &part : keyParts)
            part = part.trimmed();
        if (keyParts.size() < 2 || keyParts.at(0).isEmpty() || keyParts.at(1).isEmpty())
            continue;
        // With a limit of 1 nothing is split; only the escapes are resolved.
        const QString value = splitUnescaped(line.mid(eq + 1).trimmed(), QChar(), 1).constFirst();
        // A key repeated within a section replaces the earlier value.
        m_languages.back().texts.insert(
            entryKey(keyParts.at(0), keyParts.at(1), keyParts.value(2)), value);
    }
}

QStringList ToolkitLocalizer::languages() const
{
    QStringList names;
    for (const Language &l : m_languages)
        names << l.name;
    return names;
}

// An index out of range moves to the nearest language. While active, the change counts from the
// next lookup, since FileTranslator reads through the localizer.
void ToolkitLocalizer::setLanguageIndex(int index)
{
    const int count = int(m_languages.size());
    m_index = count == 0 ? -1 : qBound(0, index, count - 1);
}

void ToolkitLocalizer::activate()
{
    if (m_translator || m_index < 0)
        return;
    m_translator = std::make_unique<FileTranslator>(*this);
    QCoreApplication::installTranslator(m_translator.get());
}

void ToolkitLocalizer::deactivate()
{
    if (!m_translator)
        return;
    // Must come before reset(), or the application would keep a pointer to a destroyed translator.
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

QString ToolkitLocalizer::lookup(const QString &context, const QString &source,
                                 const QString &disambiguation) const
{
    if (m_index < 0)
        return {};
    const auto &texts = m_languages.at(std::size_t(m_index)).texts;
    // An entry with the same disambiguation wins over the general one.
    if (!disambiguation.isEmpty()) {
        const auto it = texts.constFind(entryKey(context, source, disambiguation));
        if (it != texts.constEnd())
            return *it;
    }
    return texts.value(entryKey(context, source, {}));
}

} // namespace i18n
