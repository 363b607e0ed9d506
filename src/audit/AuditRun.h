#pragma once
// The one run of the stock audit, shared by the stock audit window and every command of
// the command line. A request (the kind of report, the filters, the reconciliation's
// options) becomes a run that
//  - checks the company once: it must exist (by its code) and be one the session's user
//    may see, which the database decides (talvo.permissao_empresa);
//  - looks the warehouse, product and account up once, through the table the window's
//    exit checks use (FilterLookups.h), and gives every layout the echo of the filters
//    from those look-ups;
//  - makes the company the session's current one (whose logo heads the pages), unless the
//    host's session owns that choice (the window);
//  - binds the statement of its kind and feeds it to an output (a RunSink: CSV, workbook,
//    PDF, fingerprint), which reads the rows and says how many it wrote.
// The window keeps its own preview and printer path over bind(); the exit codes and the
// messages of the command line stay in apps/.
#include "AuditReportLayouts.h"
#include "AuditStatements.h"
#include "db/OutputFingerprint.h"

#include <QStringList>
#include <functional>

namespace db {
class Query;
}

namespace audit {

struct RunRequest {
    ReportKind kind = ReportKind::Sintetico;
    AuditFilters filters;
    ReconciliationOptions reconciliation;   // the kind Conciliacao only
    // The stock audit window's run: the host's session keeps its current company, the echo
    // comes from the window's fields and labels (their exit checks looked the codes up),
    // and codes that were not found are bound as they are, since those checks only inform.
    bool fromWindow = false;
};

// How far an output got ("1234 linhas", "56 páginas"), called now and then.
using RunProgress = std::function<void(const QString &)>;

// What an output wrote.
struct RunResult {
    qint64 rows = 0;   // rows of the statement written (or fingerprinted)
    int pages = 0;     // pages of a printed report
    // The reconciliation's counts of material/warehouse pairs (read from its first row).
    qint64 pairsChecked = 0;
    qint64 pairsWithFindings = 0;          // with a finding that needs action
    qint64 pairsOnlyExplained = 0;         // with explanations only
};

class AuditRun;

// An output of a run. open() comes before the statement runs, so that a refused output
// costs no statement; write() reads the open query from its first row and finishes the
// output (a file replaces its target only when complete).
class RunSink {
public:
    virtual ~RunSink() = default;
    virtual void open(const AuditRun &) {}
    virtual void write(const AuditRun &run, db::Query &rows, const RunProgress &progress, RunResult &result) = 0;
    // The reconciliation's PDF counts every pair in its summary: it reads the pairs
    // without findings too, and shows them only when asked.
    virtual bool readsEveryPair() const { return false; }
};

class AuditRun {
public:
    explicit AuditRun(const RunRequest &request);

    const RunRequest &request() const { return m_request; }
    ReportKind kind() const { return m_request.kind; }
    const AuditFilters &filters() const { return m_request.filters; }

    // The company rule, then (outside the window) the session's company and the look-ups
    // of the filters. Throws db::Error with "Empresa não encontrada: N" or "A empresa N não
    // está entre as empresas permitidas ao usuário.".
    void check();
    // The messages of the filter codes the look-ups refused (unknown warehouse, product or
    // account; a warehouse of another company), after check(). Empty for the window.
    const QStringList &problems() const { return m_problems; }
    // The header's filter echo (after check()).
    const FilterEcho &echo() const { return m_echo; }

    // The filters as an output's fingerprint names them.
    QString filtersText() const;
    // The database, as outputs name it (engine and name, never a password; on a hot
    // standby also the replica and its replay lag as noteSnapshot() found them).
    QString databaseText() const;

    // Asks the database, just before the run's statement is opened, whether it is a hot
    // standby and how far its replay lags: the echo (FilterEcho::replica) and
    // databaseText() say it from then on. feed() calls it; a caller that opens the
    // statement itself (the window) calls it first.
    void noteSnapshot();

    // Gives `query` the statement of the run's kind for its database's engine and binds the
    // filters by name; its rows refuse a figure that is not a finite number (FigureCheck.h)
    // and arrive rounded (db::Query::setRoundedFigures). The caller (or a report) opens it.
    void bind(db::Query &query, bool everyPair = false) const;

    // Checks the run (when check() was not called), opens `sink`, runs the statement
    // streaming its rows and hands them to the sink. Throws db::Error, io::Error,
    // report::Error or xlsx::Error; nothing is left half written.
    RunResult feed(RunSink &sink, const RunProgress &progress = {});

private:
    RunRequest m_request;
    bool m_checked = false;
    QStringList m_problems;
    FilterEcho m_echo;
    bool m_snapshotNoted = false;
    db::StandbyState m_standby;
};

// The companies the session's user may see, by code, with the list's text: the code as
// two digits after the blank the sign takes, " - ", the company name (" 01 - NAME").
// Columns codigo_empresa and razao_social.
QStringList statementEmpresas(Engine engine);

// The period as the header echoes it: both dates in the module's short date format, " a ".
QString periodText(const QDate &from, const QDate &to);

} // namespace audit
