#include "Library.h"

#include "HostHandle.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStringList>
#include <data/U_Datamodule_Library.h>
#include <audit/U_RAuditoriaEstoque.h>
#include <data/U_TALVO.h>
#include <errors/U_Erro.h>
#include <framework/U_Preview.h>
#include <platform/db/CancellableWork.h>
#include <platform/db/FormatSettings.h>
#include <platform/ui/Application.h>
#include <platform/ui/QtMessages.h>
#include <search/C_PesquisaGlobal.h>
#include <search/C_PesquisaGlobal2.h>
#include <search/C_PesquisaGlobal5.h>
#include <search/C_PesquisaGlobal5Report.h>
#include <QPointer>
#include <memory>
#include <stdexcept>
#include <utility>

namespace host {

namespace {

enum class State { NotStarted, Started, Released };

// The module's state: plain values, set by start-up and by the entry points.
ui::Application *g_application = nullptr;
State g_state = State::NotStarted;

// Entry-point calls in progress. The host's code can run inside one (a modal window's
// event loop serves the host's windows and timers too); an entry point it calls from
// there would work over the connection and the windows the running call is using.
int g_callsRunning = 0;

// Marks an entry point's call as running; refuses the call when another one, or a
// statement of the module (a report window's run), is in progress.
class EntryCall {
public:
    explicit EntryCall(const char *name)
    {
        if (g_callsRunning > 0 || db::CancellableWork::active())
            throw std::runtime_error(std::string("Chamada a ") + name +
                                     " recusada: o módulo ainda está executando outra chamada ou uma consulta. "
                                     "Tente novamente quando ela terminar.");
        ++g_callsRunning;
    }
    ~EntryCall() { --g_callsRunning; }
    EntryCall(const EntryCall &) = delete;
    EntryCall &operator=(const EntryCall &) = delete;

private:
    ui::QtMessagesSilenced m_silence;   // nothing of Qt's on the host's standard error
};

QString &startUpFailure()
{
    static QString message;
    return message;
}

// The data module of a started module, whether or not its settings could be read.
TDataModule_Library &startedDataModule()
{
    if (g_state == State::Released)
        throw std::runtime_error("O módulo já foi liberado (LibExit); carregue a biblioteca novamente para usá-lo.");
    if (g_state == State::NotStarted || !DataModule_Library) {
        const QString reason = startUpFailure();
        throw std::runtime_error(reason.isEmpty() ? std::string("O módulo não foi iniciado.")
                                                  : ("O módulo não foi iniciado: " + reason).toStdString());
    }
    return *DataModule_Library;
}

TDataModule_Library &dataModule()
{
    TDataModule_Library &dm = startedDataModule();
    dm.raiseSettingsError();   // the module cannot work with settings it could not read
    return dm;
}

// The parameter text as a list: one item per line; a final line break ends the last
// line rather than starting an empty one.
QStringList parameterLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// Empties a module-wide reference first, then destroys the window it held.
template <class T>
void releaseShared(T *&reference)
{
    if (T *form = std::exchange(reference, nullptr))
        form->release();
}

// Makes Translate of the error window the application's error handler, replacing the
// handler installed before. Should the window be gone, errors get the plain box.
void installTranslate()
{
    QPointer<TF_Erro> erro = F_Erro;
    g_application->setErrorHandler([erro](QObject *sender, const std::exception &error) {
        if (erro)
            erro->Translate(sender, error);
        else
            ui::Application::showDefaultError(QString::fromUtf8(error.what()));
    });
}

} // namespace

int languageOf(const QString &value)
{
    bool ok = false;
    const int language = value.toInt(&ok);
    return ok ? language : 1;
}

void startUp()
{
    if (g_application)
        throw std::logic_error("the module has already started");
    auto application = std::make_unique<ui::Application>();
    // The shared windows come first, then the data module; LibExit destroys them in
    // the same order. The references are filled once everything exists.
    auto *pesquisaGlobal = application->createForm<TF_PesquisaGlobal>();
    auto *pesquisaGlobal2 = application->createForm<TF_PesquisaGlobal2>();
    auto *pesquisaGlobal5 = application->createForm<TF_PesquisaGlobal5>();
    auto *pesquisaGlobal5Report = application->createForm<TF_PesquisaGlobal5Report>();
    auto *erro = application->createForm<TF_Erro>();
    auto *dataModule = new TDataModule_Library();
    application->adoptComponent(dataModule);
    F_PesquisaGlobal = pesquisaGlobal;
    F_PesquisaGlobal2 = pesquisaGlobal2;
    F_PesquisaGlobal5 = pesquisaGlobal5;
    F_PesquisaGlobal5Report = pesquisaGlobal5Report;
    F_Erro = erro;
    DataModule_Library = dataModule;

    db::FormatSettings &format = db::FormatSettings::module();
    format.loadFromSystemLocale();
    format.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    // Report windows show their reports in the preview window.
    installPreviewHook();

    g_application = application.release();
    g_state = State::Started;
    startUpFailure().clear();
}

void load() noexcept
{
    const ui::QtMessagesSilenced silence;
    try {
        startUp();
    } catch (const std::exception &e) {
        startUpFailure() = QString::fromUtf8(e.what());
    } catch (...) {
        startUpFailure() = QStringLiteral("erro desconhecido");
    }
}

void unload() noexcept
{
    const ui::QtMessagesSilenced silence;
    F_PesquisaGlobal = nullptr;
    F_PesquisaGlobal2 = nullptr;
    F_PesquisaGlobal5 = nullptr;
    F_PesquisaGlobal5Report = nullptr;
    F_Erro = nullptr;
    try {
        delete std::exchange(g_application, nullptr);
    } catch (...) {
        // Nothing is left to report to while the library goes.
    }
    DataModule_Library = nullptr;
    g_state = State::NotStarted;
}

void DBSync(std::uintptr_t handle)
{
    const EntryCall call("DBSync");
    // Settings that could not be read fail the call only once the host's parameter rows
    // are consumed: on SQLite they are shared by every session, and left behind they would
    // hand a stale LANGUAGE to the next one.
    TDataModule_Library &dm = startedDataModule();
    g_application->handle();
    installTranslate();

    db::Database &database = dm.Database1;
    database.closeDatasets();
    database.close();

    // From here the module works in the host's session: its role, its settings and its
    // current company apply.
    const HostConnection host = readHostHandle(handle);
    const QString previousDriver = database.driver();
    database.setDriver(host.driver);
    try {
        database.attach(host.connection);
    } catch (...) {
        database.setDriver(previousDriver);
        throw;
    }

    const QString params = LeParametrosSessao();
    // The parameter list can only change while the database is inactive.
    database.detach();
    database.setParams(parameterLines(params));
    database.attach(host.connection);
    dm.raiseSettingsError();

    dm.siLangDispatcher_Main.setActiveLanguage(languageOf(database.paramValue(QStringLiteral("LANGUAGE"))));
}

void Ex_F_RAuditoriaEstoque(bool modal)
{
    const EntryCall call("Ex_F_RAuditoriaEstoque");
    dataModule();
    auto *window = g_application->createForm<TF_RAuditoriaEstoque>();
    F_RAuditoriaEstoque = window;
    window->Executa(modal);
}

void LibExit()
{
    const EntryCall call("LibExit");
    if (g_state != State::Started)
        return;
    // A stock audit window left open works over the data module, which goes now: the
    // windows go first.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *auditoria = qobject_cast<TF_RAuditoriaEstoque *>(window))
            auditoria->release();
    // The error window goes with the shared windows: no later error may reach it, so
    // errors from now on get the plain message box.
    g_application->clearErrorHandler();
    releaseShared(F_PesquisaGlobal);
    releaseShared(F_PesquisaGlobal2);
    releaseShared(F_PesquisaGlobal5);
    releaseShared(F_PesquisaGlobal5Report);
    releaseShared(F_Erro);
    delete std::exchange(DataModule_Library, nullptr);
    g_state = State::Released;
}

} // namespace host
