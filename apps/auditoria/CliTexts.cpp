#include "CliTexts.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdio>

namespace auditoria {

namespace {

// The option parser's own texts (QCommandLineParser's translation context).
class ParserTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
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
        return {};
    }
};

void libraryMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg && type != QtCriticalMsg && qEnvironmentVariableIsEmpty("AUDITORIA_QT_MESSAGES"))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

void quietLibraryMessages()
{
    qInstallMessageHandler(libraryMessage);
}

void installParserTexts(QCoreApplication &app)
{
    QCoreApplication::installTranslator(new ParserTexts(&app));
}

} // namespace auditoria
