// auditoria-host: a stand-in for the ERP program that hosts the stock audit module. It
// follows the host's protocol step by step (see docs/host-interface.md) and says on
// standard output what each step did. It is a Qt program: the module shares its
// application object, and its event loop serves a non-modal stock audit window.
#include "HostDatabase.h"
#include "ModuleLibrary.h"
#include "Options.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

using namespace host_program;

namespace {

void say(const std::string &line)
{
    std::cout << line << std::endl;
}

// The module's windows need a display; without one they are drawn off screen.
void offscreenWithoutDisplay()
{
    const auto unset = [](const char *name) {
        const char *v = std::getenv(name);
        return !v || !*v;
    };
    if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        say("Sem tela gráfica: janelas do módulo fora da tela (QT_QPA_PLATFORM=offscreen).");
    }
}

// A non-modal window lives on the host's event loop: it runs until the last window of
// the module is closed. False when no window was left open.
bool runUntilWindowsClosed()
{
    bool open = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        open = open || w->isVisible();
    if (!open)
        return false;
    say("Janela do módulo aberta; o programa continua até que ela seja fechada.");
    QApplication::exec();
    return true;
}

// A DBSync that failed may not have consumed the parameter rows: the host takes back what
// it wrote, so that no later session reads them.
void removeLeftRows(HostDatabase &database)
{
    try {
        if (const long long n = database.deleteSessionRows(); n > 0)
            say("DBSync falhou; linhas de parâmetros removidas da sessão: " + std::to_string(n) + ".");
    } catch (const std::exception &e) {
        std::cerr << "auditoria-host: não foi possível remover as linhas de parâmetros da sessão: " << e.what()
                  << std::endl;
    }
}

// Hands the connection to the module and opens the report; false when a call failed.
bool useModule(ModuleLibrary &module, HostDatabase &database, const Options &options)
{
    try {
        const AuditoriaHostHandle handle = database.handle();
        try {
            module.dbSync(handle);
        } catch (...) {
            removeLeftRows(database);
            throw;
        }
        say("DBSync concluído: conexão e parâmetros entregues ao módulo.");
        if (!options.report) {
            say("Relatório não aberto (--no-report).");
        } else if (module.exportsStockAudit()) {
            module.exFRAuditoriaEstoque(options.modal);
            say(std::string("Ex_F_RAuditoriaEstoque concluído (") + (options.modal ? "modal" : "não modal") + ").");
            if (!options.modal && runUntilWindowsClosed())
                say("As janelas do módulo foram fechadas.");
        } else {
            say("A biblioteca não exporta Ex_F_RAuditoriaEstoque: relatório não aberto.");
        }
        return true;
    } catch (const std::exception &e) {
        std::cerr << "auditoria-host: o módulo falhou: " << e.what() << std::endl;
        return false;
    }
}

int run(const Options &options)
{
    auto database = options.sqliteFolder.empty() ? HostDatabase::openPostgres(options.postgresConninfo)
                                                 : HostDatabase::openSqlite(options.sqliteFolder);
    say("Conectado: " + database->description() + ".");
    database->setCompany(options.company);
    say("Empresa atual da sessão: " + std::to_string(options.company) + ".");

    const std::string path = options.library.empty() ? defaultLibraryPath() : options.library;
    offscreenWithoutDisplay();
    // The host's application object, created before the library loads: the module then
    // uses it instead of creating its own.
    int argc = 1;
    char name[] = "auditoria-host";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    ModuleLibrary module(path);
    say("Biblioteca carregada: " + path + ".");

    auto rows = database->connectionParameters();
    rows.push_back({"LANGUAGE", std::to_string(options.language)});
    rows.push_back({"DEFAULT COMPANY", std::to_string(options.company)});
    database->writeSessionRows(rows);
    say("Linhas de parâmetros gravadas na sessão: " + std::to_string(rows.size()) + ".");

    const bool ok = useModule(module, *database, options);
    module.libExit();
    module.close();
    say("LibExit concluído; biblioteca descarregada.");
    say("Linhas de parâmetros restantes na sessão: " + std::to_string(database->countSessionRows()) + ".");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::invalid_argument &e) {
        std::cerr << "auditoria-host: " << e.what() << "\nUse auditoria-host --help para ver as opções." << std::endl;
        return 2;
    }
    if (options.help) {
        std::cout << helpText();
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception &e) {
        std::cerr << "auditoria-host: " << e.what() << std::endl;
        return 1;
    }
}
