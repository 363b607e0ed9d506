// auditoria: command-line tool of the stock audit module (demo database, and more).
#include "CliTexts.h"
#include "Commands.h"

#include "io/Error.h"
#include "io/StandardDescriptors.h"
#include "io/TempFileCleanup.h"
#include "io/TemporaryFolder.h"
#include "report/PdfDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <iterator>
#include <memory>

namespace {

using auditoria::Command;

const Command kCommands[] = {
    {"demo-db", "cria um banco de dados de demonstração do ERP (SQLite ou PostgreSQL)", false,
     auditoria::runDemoDb},
    {"report", "executa o relatório de auditoria de estoque (CSV, PDF, planilha ou impressão digital)", true,
     auditoria::runReport},
    {"reconcile", "concilia o estoque dos movimentos com o saldo registrado (CSV, PDF ou planilha)", true,
     auditoria::runReconcile},
};

const Command *findCommand(const char *name)
{
    for (const Command &c : kCommands)
        if (qstrcmp(c.name, name) == 0) return &c;
    return nullptr;
}

void printUsage(FILE *to)
{
    QTextStream out(to);
    out << "Uso: auditoria COMANDO [opções]\n\nComandos:\n";
    for (const Command &c : kCommands)
        out << "  " << QString::fromUtf8(c.name).leftJustified(12) << QString::fromUtf8(c.summary) << "\n";
    out << "\n\"auditoria COMANDO --help\" mostra as opções, as saídas e os códigos de saída de um comando.\n"
           "\"auditoria --version\" mostra a versão.\n";
}

void printVersion()
{
    const int pq = PQlibVersion();
    QTextStream(stdout) << "auditoria " << AUDITORIA_VERSION << " (Qt " << qVersion() << ", SQLite "
                        << sqlite3_libversion() << ", libpq " << pq / 10000 << "." << pq % 10000 << ")\n";
}

} // namespace

int main(int argc, char **argv)
{
    io::handleSignals();
    io::reserveStandardDescriptors();
    auditoria::quietLibraryMessages();
    // Names are handed to the system as UTF-8: a byte that is not would come out as
    // another name (U+FFFD), so such an argument is refused instead.
    for (int i = 1; i < argc; ++i) {
        if (io::isUtf8(argv[i])) continue;
        QTextStream(stderr) << "O argumento " << i << " não é um texto UTF-8 válido (\""
                            << QString::fromUtf8(argv[i]) << "\"): renomeie o arquivo ou a pasta com um nome "
                            << "UTF-8 e execute de novo." << Qt::endl;
        return auditoria::kExitUsage;
    }
    if (argc < 2) {
        printUsage(stderr);
        return auditoria::kExitUsage;
    }
    const QByteArray first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        printUsage(stdout);
        return auditoria::kExitOk;
    }
    if (first == "--version" || first == "-V") {
        printVersion();
        return auditoria::kExitOk;
    }
    const Command *command = findCommand(argv[1]);
    if (!command) {
        QTextStream(stderr) << "Comando desconhecido: " << QString::fromLocal8Bit(argv[1]) << "\n\n";
        printUsage(stderr);
        return auditoria::kExitUsage;
    }

    // A command that draws runs without a display unless the caller chose a platform.
    if (command->needsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without XDG_RUNTIME_DIR Qt's platform makes TMPDIR/runtime-USER and leaves it behind:
    // the run gets a private one instead, which goes with it (and a later run removes one a
    // killed run left). Where none can be made, Qt makes its own as before.
    std::unique_ptr<io::TemporaryFolder> runtimeFolder;
    if (command->needsGui && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        try {
            runtimeFolder = std::make_unique<io::TemporaryFolder>(QDir::tempPath(), QStringLiteral("auditoria-runtime"));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder->path()));
        } catch (const io::Error &) {
        }
    }
    std::unique_ptr<QCoreApplication> app;
    if (command->needsGui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("auditoria"));
    auditoria::installParserTexts(*app);
    // PDF pages are packed on threads of their own while the next ones are laid out
    // (AUDITORIA_PDF_THREADS sets how many; 0 packs them on the layout's thread).
    bool threadsSet = false;
    const int threads = qEnvironmentVariableIntValue("AUDITORIA_PDF_THREADS", &threadsSet);
    report::setPdfEncodingThreads(threadsSet ? threads : qBound(0, QThread::idealThreadCount() - 1, 2));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeAt(1);   // the command name; the parser expects the program first
    return command->run(arguments);
}
