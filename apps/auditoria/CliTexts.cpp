/*
 * Makes a command's messages Portuguese and brief: a translator supplies the option parser's
 * texts, a message handler drops Qt's minor messages, and a scan of the arguments finds repeated
 * options and missing values. The scan asks the parser what each option holds, so the arguments
 * must have been parsed before it runs.
 */
#include "CliTexts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTranslator>

#include <cstdio>

namespace auditoria {

namespace {

// The option parser's own texts (QCommandLineParser's translation context).
class ParserTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // A QTranslator without a loaded file calls itself empty; this one keeps its texts in code.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QCommandLineParser") != 0) return {};
        static const struct {
            const char *source;
            const char *text;
        } kTexts[] = {
            {"Unknown option '%1'.", "Opção desconhecida: '%1'."},
            {"Unknown options: %1.", "Opções desconhecidas: %1."},
            {"Missing value after '%1'.", "Falta o valor depois de '%1'."},
            {"Unexpected value after '%1'.", "Valor inesperado depois de '%1'."},
            {"Usage: %1", "Uso: %1"},
            {"Options:", "Opções:"},
            {"Arguments:", "Argumentos:"},
            {"[options]", "[opções]"},
            {"Displays help on commandline options.", "Mostra esta ajuda."},
            {"Displays version information.", "Mostra a versão."},
        };
        for (const auto &t : kTexts)
            if (qstrcmp(sourceText, t.source) == 0) return QString::fromUtf8(t.text);
        // A null string means no translation, so a text missing from the table can still appear in
        // its source form.
        return {};
    }
};

// "--pdf", "-h": a word the parser would read as an option ("-" alone is standard
// output, "-5" a number).
bool looksLikeOption(const QString &word)
{
    static const QRegularExpression option(QStringLiteral("^(--[^-]|-[A-Za-z])"));
    return option.match(word).hasMatch();
}

void libraryMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Critical and fatal messages always pass; the rest need AUDITORIA_QT_MESSAGES to be
    // non-empty.
    if (type != QtFatalMsg && type != QtCriticalMsg && qEnvironmentVariableIsEmpty("AUDITORIA_QT_MESSAGES"))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

void quietLibraryMessages()
{
    qInstallMessageHandler(libraryMessage);
}

QString optionProblem(const QCommandLineParser &parser, const QStringList &arguments)
{
    QStringList seen;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        if (word == QLatin1String("--")) break;   // what follows are arguments
        if (!looksLikeOption(word)) continue;
        // "--pdf=a.pdf" gives spelled "--pdf" and name "pdf".
        const QString spelled = word.section(QLatin1Char('='), 0, 0);
        const QString name = spelled.mid(spelled.startsWith(QLatin1String("--")) ? 2 : 1);
        // The seen list catches a repeated spelling, even of a flag without values; the parser's
        // list joins all names of an option, so it also catches a short and a long name used
        // together.
        if (seen.contains(name) || parser.values(name).size() > 1)
            return QStringLiteral("A opção %1 foi informada mais de uma vez: informe-a uma vez só.").arg(spelled);
        seen << name;
        const bool takesValue = !parser.values(name).isEmpty();
        if (!takesValue || word.contains(QLatin1Char('='))) continue;
        // Steps over the value so that it is not scanned as an option; past the end, value() gives
        // an empty string. In "--pdf --csv" the second word is reported as another option.
        const QString value = arguments.value(++i);
        if (looksLikeOption(value))
            return QStringLiteral("Falta o valor de %1: \"%2\" é outra opção.")
                .arg(spelled, value);
    }
    return {};
}

void installParserTexts(QCoreApplication &app)
{
    // The application is the parent and deletes the translator.
    QCoreApplication::installTranslator(new ParserTexts(&app));
}

} // namespace auditoria
