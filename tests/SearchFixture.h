#pragma once
// What the search dialogs' suites share: the ERP stand-in with a known set of warehouses
// on SQLite and (when the test server is set) on PostgreSQL, the module's database over a
// host connection to one of them, and a way to act on a modal window while it is up (the
// record of the errors that reach the application is the window suites' ErrorRecorder).
#include "ErpFixture.h"
#include "support/WindowSuite.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QDialog;
class QTestData;

namespace db {
class Database;
}
namespace ui {
class Application;
class DBGrid;
}

namespace searchtest {

// The fixture's warehouses of company 1 (code, name, active), in code order. Company 2
// has one more, "Sala de Cortes" (code 11). Company 1 has the trade name "Modelo",
// company 2 none.
struct Warehouse {
    int code;
    const char *name;
    int active;
};
const std::vector<Warehouse> &warehouses();

// The warehouse lookup of the stock audit window, for company 1.
QString warehouseStatement();

class Engines {
public:
    Engines();
    ~Engines();

    bool available(const QString &driver) const { return m_databases.count(driver) > 0; }
    // A connection of its own to the engine's database (changes behind the module's back).
    erptest::HostConnection &admin(const QString &driver);
    // Makes the module's database "Data_Base" work over a new host connection to `driver`.
    void attachModule(const QString &driver);
    void detachModule();
    qint64 count(const QString &driver, const QString &table);

private:
    std::map<QString, std::unique_ptr<erptest::ErpDatabase>> m_databases;
    std::map<QString, std::unique_ptr<erptest::HostConnection>> m_admins;
    std::unique_ptr<erptest::HostConnection> m_host;
    std::unique_ptr<db::Database> m_module;
};

// Adds the column "driver" and one row per engine (named after it).
void addEngineRows();
// The engines of the suites' data rows, SQLite first.
const QStringList &engineDrivers();
// A data row named "<engine>: <name>", its "driver" column filled in; the caller adds the
// other columns.
QTestData &addEngineRow(const QString &driver, const char *name);

// The whole numbers in `column` of the grid's rows, in row order.
QList<int> gridCodes(ui::DBGrid *grid, int column = 0);
// A click on the title of `column`, as the user does it.
void clickTitle(ui::DBGrid *grid, int column);

// Runs `step` once `form` is up as a modal window (Open then returns when the window
// closes). A step that leaves the window open gets it cancelled, and `leftOpen` (when
// given) is set.
void whenShown(QDialog *form, std::function<void()> step, bool *leftOpen = nullptr);

} // namespace searchtest

#define REQUIRE_ENGINE(engines, driver)                                                                                \
    if (!(engines).available(driver))                                                                                  \
        QSKIP("AUDITORIA_PG_CONNINFO não definido");

// The engine of the data row: the row skips without its server, else the module's database
// works over a new host connection to it.
#define ATTACH_ENGINE(engines, driver)                                                                                 \
    REQUIRE_ENGINE(engines, driver)                                                                                    \
    (engines).attachModule(driver)
