// A host program with Qt of its own: its QApplication, a window, a translator, signal
// handlers, and a timer that uses its database connection every 50 ms. It opens the
// stock audit window non-modally, runs the analytic report of March 2026 from it as a
// user would, closes the preview and the window, and checks that the module left its
// things alone. Run by tst_foreign_hosts.
//
//   qt_host LIBRARY (sqlite FOLDER | postgres CONNINFO) COMPANY [exit-with-window | destroyed-window]
//
// Prints "executando" (flushed) right before the run starts. Exit status 0 when every
// check held, 1 with the failures on standard output; with exit-with-window it calls
// exit(4) while the window is open, without LibExit; with destroyed-window (on X11, needs
// xdotool) another program destroys the host's X window and then the module's: the
// module closes its own window and leaves the host's to the host.
#include "../../apps/auditoria-host/HostDatabase.h"
#include "../../apps/auditoria-host/ModuleLibrary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QProcess>
#include <QLabel>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <vector>

using namespace host_program;

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ};

void hostHandler(int) {}

std::vector<void (*)(int)> dispositions()
{
    std::vector<void (*)(int)> out;
    for (int sig : kSignals) {
        struct sigaction current;
        sigaction(sig, nullptr, &current);
        out.push_back(current.sa_handler);
    }
    return out;
}

// The host's own texts, and its own word for one of Qt's.
class HostTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "Hospede") == 0 && qstrcmp(source, "Host window") == 0)
            return QStringLiteral("Janela do hospedeiro");
        if (qstrcmp(context, "QLineEdit") == 0 && qstrcmp(source, "&Undo") == 0)
            return QStringLiteral("&Desfazer do hospedeiro");
        return {};
    }
    bool isEmpty() const override { return false; }
};

QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

std::vector<std::string> g_failures;

// On SQLite the stand-in's cost routine made slow (60 ms a call, for the first 40 calls),
// so that the module's statement runs long enough for the host's timer to come due
// during it. The host's own function on its own connection, as a database routine.
int g_slowCalls = 0;
void slowCost(sqlite3_context *context, int, sqlite3_value **)
{
    if (++g_slowCalls <= 40)
        QThread::msleep(60);
    sqlite3_result_double(context, 0.0);
}

void check(bool ok, const std::string &what)
{
    if (!ok)
        g_failures.push_back(what);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::cout << "uso: qt_host BIBLIOTECA (sqlite PASTA | postgres CONNINFO) EMPRESA [exit-with-window]" << std::endl;
        return 10;
    }
    const std::string engine = argv[2];
    const long long company = std::atoll(argv[4]);
    const std::string variant = argc > 5 ? argv[5] : "";
    const bool exitWithWindow = variant == "exit-with-window";

    for (int sig : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM}) signal(sig, hostHandler);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    const auto signalsBefore = dispositions();

    QApplication app(argc, argv);
    HostTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QWidget hostWindow;
    hostWindow.setWindowTitle(QCoreApplication::translate("Hospede", "Host window"));
    hostWindow.resize(300, 200);
    hostWindow.show();
    QApplication::setActiveWindow(&hostWindow);

    std::unique_ptr<HostDatabase> database =
        engine == "sqlite" ? HostDatabase::openSqlite(argv[3]) : HostDatabase::openPostgres(argv[3]);
    database->setCompany(company);
    const AuditoriaHostHandle handle = database->handle();

    // Every 50 ms the host uses the same connection; a tick that finds a statement of the
    // module running there counts against the module.
    int ticks = 0, ticksDuringStatement = 0, hostQueriesFailed = 0;
    QTimer hostTimer;
    QObject::connect(&hostTimer, &QTimer::timeout, [&] {
        ++ticks;
        if (engine == "sqlite") {
            auto *db = static_cast<sqlite3 *>(handle.connection);
            for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
                if (sqlite3_stmt_busy(s)) {
                    ++ticksDuringStatement;
                    return;
                }
            if (sqlite3_exec(db, "SELECT 1", nullptr, nullptr, nullptr) != SQLITE_OK) ++hostQueriesFailed;
        } else {
            auto *conn = static_cast<PGconn *>(handle.connection);
            if (PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
                ++ticksDuringStatement;
                return;
            }
            PGresult *r = PQexec(conn, "SELECT 1");
            if (PQresultStatus(r) != PGRES_TUPLES_OK) ++hostQueriesFailed;
            PQclear(r);
        }
    });
    hostTimer.start(50);

    // The user at the module's windows: closes the preview once its pages are laid out. A
    // timer the module counts as its own (the mark of db::CancellableWork::markOwn), as the
    // module's windows answer their user while a run goes on.
    QTimer user;
    user.setProperty("auditoria_own", true);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (QWidget *preview = topLevel(QStringLiteral("F_Preview")); preview && preview->isVisible()) {
            auto *status = preview->findChild<QLabel *>(QStringLiteral("L_Status"));
            if (status && status->text().startsWith(QStringLiteral("Página")) &&
                !status->text().contains(QStringLiteral("contando"))) {
                std::cout << "visualização: " << status->text().toStdString() << std::endl;
                preview->close();
            }
        }
    });
    user.start(20);

    auto *module = new ModuleLibrary(argv[1]);   // never unloaded, as most hosts do
    auto rows = database->connectionParameters();
    rows.push_back({"LANGUAGE", "1"});
    rows.push_back({"DEFAULT COMPANY", std::to_string(company)});
    database->writeSessionRows(rows);
    module->dbSync(handle);
    if (engine == "sqlite")   // after DBSync, which registers the stand-in's routines again
        sqlite3_create_function_v2(static_cast<sqlite3 *>(handle.connection), "talvo_mat_custo_medio", 3, SQLITE_UTF8,
                                   nullptr, slowCost, nullptr, nullptr, nullptr);
    module->exFRAuditoriaEstoque(false);

    QWidget *window = topLevel(QStringLiteral("F_RAuditoriaEstoque"));
    if (!window) {
        std::cout << "falha: a janela do módulo não abriu" << std::endl;
        return 1;
    }
    if (exitWithWindow) {
        QTimer::singleShot(100, [] { std::exit(4); });
        return app.exec();
    }
    if (variant == "destroyed-window") {
        const auto destroyNative = [&app](QWidget *w) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowclose"), QString::number(w->winId())});
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 1000) app.processEvents(QEventLoop::AllEvents, 50);
        };
        destroyNative(&hostWindow);
        check(hostWindow.isVisible(), "o módulo fechou a janela do hospedeiro destruída por outro programa");
        check(window->isVisible(), "a janela do módulo fechou sem motivo");
        destroyNative(window);
        check(!window->isVisible(), "a janela do módulo destruída por outro programa ficou aberta");
        module->libExit();
        std::cout << "janelas destruídas" << std::endl;
        for (const auto &f : g_failures) std::cout << "falha: " << f << std::endl;
        return g_failures.empty() ? 0 : 1;
    }
    // The window's show handler (today's dates, the session's company) runs first.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 300) app.processEvents(QEventLoop::AllEvents, 50);
    // The period fields are masked text fields (dd/mm/aaaa).
    window->findChild<QLineEdit *>(QStringLiteral("cxDataInicial"))->setText(QStringLiteral("01/03/2026"));
    window->findChild<QLineEdit *>(QStringLiteral("cxDataFinal"))->setText(QStringLiteral("31/03/2026"));
    window->findChild<QRadioButton *>(QStringLiteral("rbAnalitico"))->setChecked(true);
    auto *empresa = window->findChild<QComboBox *>(QStringLiteral("dbLookEmpresa"));
    empresa->setCurrentIndex(empresa->findData(company));

    QTimer::singleShot(0, [&] {
        std::cout << "executando" << std::endl;
        window->findChild<QAbstractButton *>(QStringLiteral("B_Visualiza"))->click();
        std::cout << "relatório concluído" << std::endl;
        window->findChild<QAbstractButton *>(QStringLiteral("B_Sair"))->click();
        // A few more ticks; exit, not quit, which would close the host's window.
        QTimer::singleShot(200, &app, [] { QCoreApplication::exit(0); });
    });
    app.exec();

    check(!window->isVisible(), "a janela do módulo continua aberta");
    check(hostWindow.isVisible(), "a janela do hospedeiro foi fechada");
    check(ticks > 0, "o temporizador do hospedeiro nunca rodou");
    check(ticksDuringStatement == 0, "o temporizador do hospedeiro rodou durante uma consulta do módulo");
    check(hostQueriesFailed == 0, "consultas do hospedeiro falharam");
    check(QCoreApplication::translate("Hospede", "Host window") == QStringLiteral("Janela do hospedeiro"),
          "o tradutor do hospedeiro mudou");
    QApplication::setActiveWindow(&hostWindow);
    check(QCoreApplication::translate("QLineEdit", "&Undo") == QStringLiteral("&Desfazer do hospedeiro"),
          "os textos do Qt do hospedeiro foram traduzidos pelo módulo");
    check(dispositions() == signalsBefore, "sinais do hospedeiro alterados");
    module->libExit();
    check(hostWindow.isVisible(), "LibExit fechou a janela do hospedeiro");

    std::cout << "rotina lenta: " << g_slowCalls << " chamadas" << std::endl;
    std::cout << "temporizador: " << ticks << " execuções, " << ticksDuringStatement << " durante consultas"
              << std::endl;
    for (const auto &f : g_failures) std::cout << "falha: " << f << std::endl;
    return g_failures.empty() ? 0 : 1;
}
