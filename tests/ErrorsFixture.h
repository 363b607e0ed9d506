#pragma once
// What the suites of the error window and of the accounting inconsistency report share:
// the module started and attached to a host's connection the way the host does it, real
// failures raised from a guarded window handler, and the modal windows that open while
// a failure is handled.
#include "ErpFixture.h"
#include "support/WindowSuite.h"

#include <QString>
#include <functional>

class QWidget;

namespace errtest {

using erptest::kPostgres;
using erptest::kSqlite;

// Starts the module (start-up) and releases it (LibExit and unload) when it goes.
class Module {
public:
    Module();
    ~Module();
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;
    // DBSync over `host`: the module then works in the host's session and errors reach F_Erro.
    void attach(const erptest::HostConnection &host);
};

// PostgreSQL: turns `host` into a session of an ordinary ERP user (the role `auditor`,
// member of talvo_user), for which the per-session tables keep other sessions' rows
// out of sight (a superuser sees every row). Does nothing on SQLite.
void becomeErpUser(erptest::HostConnection &host);

// Runs `work` as the click handler of a module window's button, clicked by the user:
// what it throws goes through the guard to the application's error handler.
void clickRaising(const std::function<void()> &work);

// Runs `trigger`; each modal window that opens meanwhile (a window reused for a new
// showing counts again) is handed, once shown, to `onModal`, which must close it.
// Returns how many modal showings there were.
int withModals(const std::function<void()> &trigger, const std::function<void(QWidget *)> &onModal);

// "select talvo_fis_pkg_..." or "call talvo_fis.pkg_..." of the failed-posting simulator
// (company, key, kind, document, description); it records an inconsistency of the
// session and fails with "CTB_ONLINE".
QString contabilizaDocumentoSql(const QString &driver);

} // namespace errtest
